// The restaurant till, its table and waiter dialogs and the line editor as the cashier sees them
// at 1366 px, at 1200 px (the last width of the narrow panel shares) and at 799 px (two columns
// of tables), over long table, waiter and dish names, a served table, the dollar rate and the
// loyalty points: nothing lies outside the part its parent shows, no field is squeezed, no text is
// cut, every icon paints, and a dialog fits the window. The pictures go to ZOLT_CAPTURES when set.
#include "defauts_disposition.h"
#include "outils_impression.h"
#include "outils_restaurant.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisserestodesktop.h"
#include "ventes/modify_product_dialog.h"
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStyle>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

struct VueDeCaisse {
    const char* nom;
    // What is done or opened once the till has loaded: the widget to check.
    std::function<QWidget*(RestaurantManagementScreen* e, Fenetre& f)> ouvrirPar = {};
};

class DispositionsCaisseResto : public AvecRestaurant {
protected:
    // The dialog of that name once it is shown.
    static QWidget* dialogueAffiche(const QString& nom)
    {
        return attendreQue([&] { return dialogue<QDialog>(nom) != nullptr; }) ? dialogue<QDialog>(nom) : nullptr;
    }
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        auto& p = prefs();
        p.setString("secteur", "RESTAURANT");
        p.setString("role", "Admin");
        p.setString("taux", "2850");
        p.setString("fidelite_client", "oui");
        p.setString("nomsuccursale", "Chez Kasa — Gombe boulevard du 30 Juin");
        p.setString("nom", "Marie-Claire Kabongo");
        categorie("CUISINE", "4");
        for (int i = 1; i <= 9; ++i)
            bdd().insert("tbl", {{"nom_tbl", QString("Terrasse côté jardin %1").arg(i)}, {"iu", QString("T%1").arg(i)},
                                 {"serveur", i == 9 ? "no" : "Jean-Baptiste Mukendi"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        bdd().insert("serveurs", {{"nom", "Jean-Baptiste Mukendi wa Kalala"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        bdd().insert("serveurs", {{"nom", "Marie"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        for (int i = 1; i <= 8; ++i)
            bdd().insert("produits", {{"id", i}, {"produit", QString("Brochettes de chèvre grillées sauce pili-pili %1").arg(i)},
                                      {"barcode", QString("100%1").arg(i)}, {"nature", i == 8 ? "Service" : "Plat"}, {"pa", 4000}, {"pv", 125000.5 * i},
                                      {"qte", 1234.5}, {"tva", 16}, {"devise", i == 7 ? "USD" : "FC"}, {"id_categorie", "4"}, {"idm", "M1"},
                                      {"id_suc", "S1"}, {"status", "0"}});
        bdd().insert("clients", {{"client", "Établissements Kasa Mbuyi et Fils"}, {"tel", "0812345678"}, {"idm", "M1"}, {"id_suc", "S1"},
                                 {"montant_restant", 0}, {"status", "0"}});
        // Tables 1 and 2 are served; the till opens on table 1.
        for (const QVariantMap& pr : bdd().rawQuery("SELECT * FROM produits ORDER BY id"))
            for (int fois = 0; fois < 3; ++fois) restaurant::ajouterUnite(pr, pr.value("id").toInt() % 2 ? "T1" : "T2", "Jean-Baptiste Mukendi");
        impression = std::make_unique<FauxDialogue>();
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        f.reset();
        impression.reset();
        AvecRestaurant::TearDown();
    }

    void verifier(const VueDeCaisse& v, int largeur)
    {
        SCOPED_TRACE(QString("%1 en %2 px").arg(v.nom).arg(largeur).toStdString());
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new RestaurantManagementScreen;
        f->nav->push(e);
        ASSERT_TRUE(attendreQue([e] { return e->pret(); }));
        patienter(300);
        QWidget* vu = f->fenetre.get();
        if (v.ouvrirPar) {
            vu = v.ouvrirPar(e, *f);
            ASSERT_NE(vu, nullptr);
            patienter(300);
        }
        for (const QString& d : disposition::defautsVus(vu, f->fenetre.get(), QStringLiteral("caisse_resto_%1_%2").arg(v.nom).arg(largeur)))
            ADD_FAILURE() << d.toStdString();
        supprimerDialoguesOuverts();
        f.reset();
    }

    std::unique_ptr<FauxDialogue> impression;
};

TEST_F(DispositionsCaisseResto, TheTillItsDialogsAndTheLineEditorAtEveryWidth)
{
    const QList<VueDeCaisse> vues{
        {"sans_table"},
        {"table_servie",
         [](RestaurantManagementScreen* e, Fenetre& f) -> QWidget* {
             e->choisirTable("T1");
             saisir(e, "montantRecu", "1500000");
             saisir(e, "nomClient", "Établissements Kasa Mbuyi et Fils");
             saisir(e, "telephone", "0812345678");
             return f.fenetre.get();
         }},
        {"recu_en_dollars",
         [](RestaurantManagementScreen* e, Fenetre& f) -> QWidget* {
             e->choisirTable("T2");
             trouver<QCheckBox>(e, "usd")->setChecked(true);
             saisir(e, "montantRecu", "250");
             saisir(e, "montantRecuFc", "12500");
             return f.fenetre.get();
         }},
        {"nouvelle_table",
         [](RestaurantManagementScreen* e, Fenetre&) -> QWidget* {
             e->demanderNouvelleTable();
             return dialogueAffiche("dialogueTable");
         }},
        {"renommer_table",
         [](RestaurantManagementScreen* e, Fenetre&) -> QWidget* {
             e->demanderRenommer(bdd().rawQuery("SELECT * FROM tbl WHERE iu = 'T3'").value(0));
             return dialogueAffiche("dialogueTable");
         }},
        {"supprimer_table",
         [](RestaurantManagementScreen* e, Fenetre&) -> QWidget* {
             e->demanderSuppression(bdd().rawQuery("SELECT * FROM tbl WHERE iu = 'T3'").value(0));
             return dialogueAffiche("dialogueSupprimerTable");
         }},
        {"choix_serveur",
         [](RestaurantManagementScreen* e, Fenetre& f) -> QWidget* {
             e->choisirServeurPuisTable(bdd().rawQuery("SELECT * FROM tbl WHERE iu = 'T9'").value(0));
             return attendreQue([&] { return f.superpose("feuilleServeurs") != nullptr; }) ? f.fenetre.get() : nullptr;
         }},
        {"modifier_ligne",
         [](RestaurantManagementScreen* e, Fenetre&) -> QWidget* {
             e->choisirTable("T1");
             return e->modifierProduit(bdd().rawQuery("SELECT * FROM produits WHERE id = 1").value(0));
         }},
    };
    for (const VueDeCaisse& v : vues)
        for (int largeur : {1366, 1200, 799}) verifier(v, largeur);
}
}

namespace {

// The tiles on the first row of the grid.
int tuilesParRang(QListView* v)
{
    int n = 0;
    const int haut = v->visualRect(v->model()->index(0, 0)).top();
    for (int i = 0; i < v->model()->rowCount(); ++i) n += v->visualRect(v->model()->index(i, 0)).top() == haut;
    return n;
}

TEST_F(DispositionsCaisseResto, TablesStandAsSquareTilesFourThreeOrTwoToARowAndTheChipsWrapOnANarrowTill)
{
    for (const auto& [largeur, colonnes] : QList<QPair<int, int>>{{1366, 4}, {1200, 4}, {1199, 3}, {800, 3}, {799, 2}}) {
        SCOPED_TRACE(largeur);
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new RestaurantManagementScreen;
        f->nav->push(e);
        ASSERT_TRUE(attendreQue([e] { return e->pret(); }));
        auto* v = trouver<QListView>(e, "listeTables");
        ASSERT_TRUE(attendreQue([&, colonnes = colonnes] { return tuilesParRang(v) == colonnes; })) << tuilesParRang(v);
        const QRect tuile = v->visualRect(v->model()->index(0, 0));
        EXPECT_NEAR(tuile.width(), tuile.height(), 2);
        // The tiles fill the width the view keeps beside room for its scroll bar.
        const int barre = v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v->verticalScrollBar());
        EXPECT_NEAR(colonnes * tuile.width() + 2 * (colonnes - 1), v->viewport()->width() - barre, colonnes * 3);
        // An open bill colours its tile; the waiter's name is cut after 17 characters.
        const QModelIndex servie = v->model()->index(0, 0);
        EXPECT_EQ(servie.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xEF, 0x6C, 0x00));
        EXPECT_TRUE(servie.data().toString().endsWith("\nJean-Baptiste Muk..")) << servie.data().toString().toStdString();
        // The three key chips: one row when the panel holds them, else the third alone and centred under the others.
        QList<QWidget*> puces;
        for (QObject* o : trouver<QWidget>(e, "raccourcis")->children())
            if (auto* w = qobject_cast<QLabel*>(o)) puces << w;
        ASSERT_EQ(puces.size(), 3);
        const int ensemble = puces.at(0)->sizeHint().width() + puces.at(1)->sizeHint().width() + puces.at(2)->sizeHint().width() + 2 * 4;
        if (puces.at(2)->parentWidget()->width() >= ensemble) {
            EXPECT_EQ(puces.at(2)->y(), puces.at(0)->y());
        } else {
            EXPECT_GT(puces.at(2)->y(), puces.at(0)->y());
            EXPECT_NEAR(puces.at(2)->geometry().center().x(), puces.at(2)->parentWidget()->width() / 2, 3);
        }
        f.reset();
    }
}
}
