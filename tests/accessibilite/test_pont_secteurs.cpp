// Screens that died while a screen reader read them through the real bridge, driven as their
// users drive them: the gym's register reached from its home, the parking screens, a network's
// withdrawal deleted at the mobile-money desk. Each case runs with a reader walking the tree
// without pause (pont.sh); without the bridge there is nothing to catch and the case is skipped.
#include "arbre_accessible.h"
#include "components/registre_ecrans.h"
#include "paiement_mobile_lu.h"
#include "secteur_test.h"
#include "serveur_demo.h"
#include "services/passerelle_mobile_money.h"
#include "ventes/ecrans_ventes.h"
#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>

namespace zolt::test {
namespace {

class PontSecteur : public SecteurTest {
protected:
    void ouvrir(const QString& secteur)
    {
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "M1"}, {"idsuc", "S1"}, {"email", "agent@zolt.cd"}, {"nom", "Kasa Mbuyi"}, {"role", "Admin"},
                         {"nomsuccursale", "Principale"}, {"devise", "FC"}, {"internet_only", "non"}, {"secteur", secteur}},
                        0);
    }
    void SetUp() override
    {
        if (!pont::actif()) GTEST_SKIP() << "sans pont d'accessibilité (plateforme offscreen)";
    }
    void TearDown() override
    {
        pont::surEcran(QStringLiteral("fermeture de la fenêtre après ") + QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        SecteurTest::TearDown();
    }
    void ligne(const QString& table, QVariantMap l)
    {
        if (!l.contains("idm")) l.insert("idm", "M1");
        if (!l.contains("id_suc")) l.insert("id_suc", "S1");
        if (!l.contains("status")) l.insert("status", "0");
        DatabaseService::instance().insert(table, l);
    }
    // Opens a screen by its registered name, the reader walking meanwhile.
    QWidget* afficher(const QString& nom)
    {
        pont::surEcran(nom);
        if (!f) {
            // The program's own window opens at 1280 × 800: a register's table is wider than its
            // view there, and its scroll bars come and go as rows are laid out.
            f = std::make_unique<Fenetre>(1280, 800);
            // The window a person works in has the keyboard: focus moves as screens come and go.
            EXPECT_TRUE(pont::rendreActive(f->fenetre.get()));
        }
        f->nav->push(creerEcran(nom));
        pont::laisserLire(3);
        return f->courant();
    }
    // Presses a visible button by its accessible name or text, as a screen reader's user does.
    bool presser(const QString& texte)
    {
        for (QAbstractButton* b : f->fenetre->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && (b->accessibleName() == texte || sansMarques(b->text()) == texte)) {
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                return true;
            }
        return false;
    }
};

TEST_F(PontSecteur, LeRegistreDeLaSalleDepuisSonAccueil)
{
    ouvrir(QStringLiteral("SALLE DE SPORT"));
    for (int i = 0; i < 60; ++i)
        ligne("abonnes_salle", {{"iu", QStringLiteral("A%1").arg(i)}, {"nom", QStringLiteral("Membre %1").arg(4800 + i)},
                                {"telephone", QStringLiteral("0820%1").arg(i)}, {"montant_acces", 15000}});
    for (int tour = 0; tour < 3; ++tour) {
        afficher(QStringLiteral("DashboardSalleSportScreen"));
        pont::surEcran(QStringLiteral("AbonnesSalleScreen (depuis l'accueil)"));
        ASSERT_TRUE(presser(QStringLiteral("Abonnés")));
        pont::laisserLire(4);
        ASSERT_EQ(f->route(), QStringLiteral("AbonnesSalleScreen"));
        for (const int largeur : {1100, 700, 1366, 1280}) {
            f->fenetre->resize(largeur, 800);
            f->nav->resize(largeur, 800);
            pont::laisserLire(2);
        }
        f->nav->pop();
        pont::laisserLire(2);
        f->nav->pop();
        pont::laisserLire(1);
    }
}

// Both parking screens that died under a reader: the live car park and the tariff grid, with
// vehicles in and tariffs set, refreshed, laid out narrower and back.
TEST_F(PontSecteur, LesEcransDuParking)
{
    ouvrir(QStringLiteral("PARKING"));
    for (int i = 0; i < 25; ++i)
        ligne("parking_tickets", {{"iu", QStringLiteral("T%1").arg(i)}, {"plaque", QStringLiteral("%1AB%2").arg(4838 + i).arg(i)},
                                  {"heure_entree", "2026-12-18 08:00:00"}, {"etat_ticket", "en_cours"}, {"type_vehicule", "Voiture"}});
    for (const char* ecran : {"ParkingLiveScreen", "ParkingTarifsScreen", "ParkingLiveScreen"}) {
        afficher(QString::fromLatin1(ecran));
        presser(QStringLiteral("Actualiser"));
        pont::laisserLire(2);
        for (const int largeur : {900, 600, 1280}) {
            f->fenetre->resize(largeur, 800);
            f->nav->resize(largeur, 800);
            pont::laisserLire(2);
        }
        f->nav->pop();
        pont::laisserLire(1);
    }
}

// A network's withdrawals deleted one after the other from the operations history, the reader
// walking the cards as they go.
TEST_F(PontSecteur, UnRetraitSupprimeDuReseau)
{
    ouvrir(QStringLiteral("CHANGE ET MOBILE MONEY"));
    for (int i = 0; i < 12; ++i)
        ligne("operations_mobile_money", {{"iu", QStringLiteral("O%1").arg(i)}, {"operation", i % 2 ? "Dépôt" : "Retrait"}, {"montant", 4838 + i},
                                          {"devise", "FC"}, {"date_operation", "2026-12-18"}, {"reseau", "M-Pesa"}, {"id_reseau", "1"},
                                          {"client", "Kabila"}, {"tel_client", "0990"}, {"nom_user", "Kasa Mbuyi"}, {"user", "agent@zolt.cd"}});
    QWidget* page = afficher(QStringLiteral("ReseauxPage"));
    entreeMenu(page, "boutonMenu", QString::fromUtf8("Historique des opérations"));
    pont::surEcran(QStringLiteral("ReseauxPage : historique des opérations"));
    ASSERT_TRUE(attendreQue([&] {
        QWidget* c = trouverPartout("chargementHistorique");
        return c && !c->isVisible();
    }));
    pont::laisserLire(2);
    for (int n = 0; n < 3; ++n) {
        QToolButton* bouton = nullptr;
        for (auto* c : f->fenetre->findChildren<QFrame*>("carteOperation"))
            if (c->isVisible() && trouver<QLabel>(c, "genreOperation")->text() == QStringLiteral("Retrait")) bouton = trouver<QToolButton>(c, "supprimerOperation");
        ASSERT_NE(bouton, nullptr);
        pont::surEcran(QStringLiteral("ReseauxPage : suppression d'un retrait"));
        bouton->click();
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionOperation")) != nullptr; }));
        cliquer(d, "Supprimer");
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Opération supprimée")); }));
        pont::laisserLire(3);
    }
}

// A reader asks a tile of the sales list its state right after the search is cleared: Qt lays the
// list out to answer, the bar falls back to the shorter list's end, and the next page that this
// brings waits for the next turn instead of replacing the tiles, the one being read among them.
TEST_F(PontSecteur, UneTuileLueQuandLaRechercheSEfface)
{
    ouvrir(QStringLiteral("BOUTIQUE"));
    for (int i = 0; i < 3 * VentesScreen::taillePage; ++i)
        ligne("produits", {{"barcode", QString::number(5000 + i)}, {"produit", QStringLiteral("Savon %1").arg(i, 3, 10, QLatin1Char('0'))},
                           {"pa", 1}, {"pv", 2}, {"qte", 10 + i}, {"devise", "FC"}});
    auto* ecran = qobject_cast<VentesScreen*>(afficher(QStringLiteral("VentesScreen")));
    ASSERT_TRUE(ecran);
    ASSERT_TRUE(attendreQue([&] { return ecran->demarre(); }));
    QListView* liste = ecran->liste();
    QScrollBar* barre = liste->verticalScrollBar();
    ASSERT_EQ(liste->model()->rowCount(), VentesScreen::taillePage);
    ecran->recherche()->setText(QStringLiteral("savon"));
    QTest::keyClick(ecran->recherche(), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return liste->model()->rowCount() == 3 * VentesScreen::taillePage; }));
    patienter(100);
    barre->setValue(barre->maximum());
    patienter(100);
    ASSERT_GT(barre->value(), 2 * VentesScreen::taillePage * 104 / 3) << "la liste cherchée n'a pas défilé jusqu'au bout";

    // Cleared, then Return (the bridge hands a key to the window only once the desktop's
    // accessibility registry has seen it: the signal is what the key leads to): the first page
    // is back at once, and its layout is still to come.
    ecran->recherche()->clear();
    emit ecran->recherche()->returnPressed();
    ASSERT_EQ(liste->model()->rowCount(), VentesScreen::taillePage);
    QAccessibleInterface* vue = QAccessible::queryAccessibleInterface(liste);
    ASSERT_TRUE(vue);
    QAccessibleInterface* tuile = vue->child(0);
    ASSERT_TRUE(tuile);
    const QAccessible::Id id = QAccessible::uniqueId(tuile);
    int remplacements = 0;
    const auto suivi = QObject::connect(liste->model(), &QAbstractItemModel::modelAboutToBeReset, [&] { ++remplacements; });
    (void)tuile->state();
    QObject::disconnect(suivi);
    EXPECT_EQ(remplacements, 0) << "la liste a été remplacée pendant qu'un lecteur d'écran lisait une tuile";
    EXPECT_EQ(QAccessible::accessibleInterface(id), tuile);
    // The end of the shorter list still brings the next page.
    EXPECT_TRUE(attendreQue([&] { return liste->model()->rowCount() == 2 * VentesScreen::taillePage; }));
}
}
}

namespace zolt::test {
namespace {

// The mobile-money payment page as a cashier using a screen reader meets it: each state of the
// payment is announced as its status line changes, the wait for the customer's PIN, the network's
// answer, then the success or the refusal, never the line's caption alone.
class PontPaiementMobile : public PontSecteur {
protected:
    void SetUp() override
    {
        PontSecteur::SetUp();
        if (IsSkipped()) return;
        ouvrir(QStringLiteral("SERVICE ABONNEMENT"));
        f = std::make_unique<Fenetre>(1280, 800);
        f->nav->push(new QWidget);
        // Slow enough for each state to stay on screen while the reader hears it.
        PasserelleMobileMoney::setCadences(600, 600);
        ASSERT_TRUE(pont::attendreEcoute(f->fenetre.get())) << "le lecteur d'écran n'écoute pas";
    }
    void TearDown() override
    {
        PasserelleMobileMoney::setCadences(5000, 1000);
        PontSecteur::TearDown();
    }
    PaiementMobileAbonne* payer(std::shared_ptr<bool> ferme)
    {
        PaiementMobileAbonne* page = paiement_lu::ouvrir(f->nav->courant(), [this] { return f->courant(); }, std::move(ferme));
        EXPECT_TRUE(page);
        pont::surEcran(QStringLiteral("PaiementMobileAbonne"));
        pont::laisserLire(2);
        return page;
    }
    // The names announced since the case began (a label's name is what a reader speaks).
    QStringList entendus(int depuis) const
    {
        QStringList r;
        const QList<QStringList> a = pont::annonces();
        for (int i = depuis; i < a.size(); ++i)
            if (a.at(i).size() >= 3 && a.at(i).at(0).startsWith(QLatin1String("object:property-change:accessible-name"))) r << a.at(i).at(2);
        return r;
    }
};

TEST_F(PontPaiementMobile, ChaqueEtatDuPaiementEstEntendu)
{
    for (const paiement_lu::Cas& c : paiement_lu::cas()) {
        SCOPED_TRACE(c.nom);
        c.regler(serveur());
        const int depuis = int(pont::annonces().size());
        auto ferme = std::make_shared<bool>(false);
        // The page, once closed, is freed by the waits' deferred deletions, which may come before
        // the opening's end that turns `ferme` true: only its guard says it is gone then.
        const QPointer<PaiementMobileAbonne> p = payer(ferme);
        ASSERT_TRUE(p);
        cliquer(p, "confirmerPaiement");
        ASSERT_TRUE(attendreQue([&] { return *ferme || !p || (!p->passerelle().occupe() && p->passerelle().statut() != "idle"); }, 20000));
        // The listener hears the events in the order they were sent, at its own pace: once it
        // has heard the outcome, it has heard every state before it; then it reads on a while.
        attendreQue([&] { return entendus(depuis).contains(c.etats.last()); });
        pont::laisserLire(2);
        const QStringList heard = entendus(depuis);
        for (const QString& t : c.etats) EXPECT_TRUE(heard.contains(t)) << t.toStdString() << " jamais entendu ; entendu : " << heard.join(" | ").toStdString();
        EXPECT_FALSE(heard.contains(QStringLiteral("Statut du paiement")));
        if (!*ferme) {
            if (p) cliquer(p, "annulerPaiement");
            attendreQue([&] { return *ferme; });
        }
    }
}
}
}
