// The networks screen: the list, its search, the network form's rules and duplicates, deletion,
// the agent operation columns, and the agent's deposits and withdrawals with their fee rows and
// cash-ledger movements, locally and online.
#include "mobile_money/resaux.h"
#include "outils_agent.h"
#include "services/caisse_change_service.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

using namespace zolt;
using namespace zolt::test;

namespace {

const QString scriptReseaux = "/zolt/mob/api_resaux.php";
const QString scriptOperations = "/zolt/mob/api_operations_mobile_money.php";

class Reseaux : public AgentTest {
protected:
    ReseauxPage* ouvrir(int largeur = 1366) { return ouvrirEcran<ReseauxPage>(largeur); }
    static void reseau(const QString& libelle, double pct, const QString& status = "0", const QString& idm = "M1")
    {
        DatabaseService::instance().insert("resaux", {{"libelle", libelle}, {"pourcentage_retrait", pct}, {"idm", idm}, {"status", status}, {"iu", libelle}});
    }
    static QStringList libelles(const QList<QVariantMap>& l)
    {
        QStringList r;
        for (const auto& d : l) r << d.value("libelle").toString();
        return r;
    }
    void enregistrer(ReseauxPage* e, const QString& libelle, const QString& pct)
    {
        saisir(e, "champLibelle", libelle);
        saisir(e, "champPourcentage", pct);
        cliquer(e, "boutonEnregistrer");
        ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    }
    void choisirLigne(ReseauxPage* e, const QString& libelle)
    {
        auto* vue = trouver<QTableView>(e, "listeReseaux");
        for (int i = 0; i < vue->model()->rowCount(); ++i)
            if (vue->model()->index(i, 0).data().toString() == libelle) {
                vue->selectRow(i);
                return;
            }
        FAIL() << "réseau absent : " << libelle.toStdString();
    }
    // Opens the operation form on the network, fills it and records; waits for the recording.
    void operation(ReseauxPage* e, const QString& libelle, const QString& type, const QString& montant, const QString& devise,
                   const QString& client, const QString& pourcentage = QString(), const QString& reference = QString())
    {
        choisirLigne(e, libelle);
        cliquer(e, "boutonOperation");
        QWidget* feuille = e->feuilleOperation();
        ASSERT_NE(feuille, nullptr);
        auto* t = trouver<QComboBox>(feuille, "choixType");
        t->setCurrentIndex(t->findData(type));
        trouver<QComboBox>(feuille, "choixDevise")->setCurrentText(devise);
        saisir(feuille, "champMontant", montant);
        saisir(feuille, "champClient", client);
        saisir(feuille, "champTelephone", "0990000001");
        if (!reference.isNull()) saisir(feuille, "champReference", reference);
        if (!pourcentage.isNull()) saisir(feuille, "champPourcentageOperation", pourcentage);
        cliquer(feuille, "boutonEnregistrerOperation");
        ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
        // A recorded operation opens its receipt over the list; back to the list.
        if (f->courant() != e) {
            EXPECT_EQ(f->route(), "ImpressionOperation");
            f->nav->pop();
        }
    }
    static Lignes operations() { return requete("SELECT * FROM operations_mobile_money ORDER BY id"); }
    static Lignes mouvements() { return requete("SELECT * FROM caisse_change WHERE type <> 'INITIAL' ORDER BY id"); }
};

TEST_F(Reseaux, ServerRecordsReadLikeLocalOnes)
{
    struct Cas {
        QVariantMap brut;
        int id;
        double pct;
    };
    const QList<Cas> cas{
        {{{"id", "7"}, {"pourcentage_retrait", 2.0}}, 7, 2.0},
        {{{"id", 3}, {"pourcentage", "1.5"}}, 3, 1.5},
        {{{"id", "x"}, {"pourcentage_retrait", ""}, {"pourcentage", 4}}, 0, 4.0},
        {{{"id", 9}}, 9, 0.0},
        {{{"id", 9}, {"pourcentage_retrait", "abc"}}, 9, 0.0},
    };
    for (const auto& c : cas) {
        const QVariantMap r = ReseauxPage::normaliserReseau(c.brut);
        EXPECT_EQ(r.value("id").toInt(), c.id);
        EXPECT_DOUBLE_EQ(r.value("pourcentage_retrait").toDouble(), c.pct);
    }
}

TEST_F(Reseaux, ListsLiveNetworksNewestFirstAndSearchesThem)
{
    reseau("M-Pesa", 2);
    reseau("Orange Money", 1.5);
    reseau("Airtel Money", 1, "1");
    reseau("Afrimoney", 1, "0", "M2");
    auto* e = ouvrir();
    EXPECT_EQ(libelles(e->affiches()), QStringList({"Orange Money", "M-Pesa"}));
    auto* vue = trouver<QTableView>(e, "listeReseaux");
    EXPECT_EQ(vue->model()->index(0, 1).data().toString(), "1.5%");
    EXPECT_EQ(vue->model()->index(1, 1).data().toString(), "2.0%");
    cliquer(e, "boutonAjouter");
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("reseaux_1366.png"));
    cliquer(e, "boutonAnnuler");
    saisir(e, "champRecherche", "PES");
    EXPECT_EQ(libelles(e->affiches()), QStringList({"M-Pesa"}));
    saisir(e, "champRecherche", "xyz");
    EXPECT_EQ(trouver<QLabel>(e, "texteVide")->text(), QString::fromUtf8("Aucun résultat"));
    trouver<QLineEdit>(e, "champRecherche")->clear();
    EXPECT_EQ(e->affiches().size(), 2);
}

TEST_F(Reseaux, FormRulesDuplicatesEditAndDeleteLocally)
{
    reseau("M-Pesa", 2);
    reseau("Orange", 1, "1");   // deleted: its label is free again
    auto* e = ouvrir();
    cliquer(e, "boutonAjouter");
    EXPECT_EQ(trouver<QLabel>(e, "titreFormulaire")->text(), QString::fromUtf8("Ajouter un réseau"));
    struct Refus {
        QString libelle, pct, message;
    };
    const QList<Refus> refus{{"  ", "1", QString::fromUtf8("Le libellé est requis")},
                             {"Airtel", "", "Pourcentage de retrait invalide"},
                             {"Airtel", "1,2,3", "Pourcentage de retrait invalide"},
                             {" M-Pesa ", "1", QString::fromUtf8("Ce réseau existe déjà")}};
    for (const auto& r : refus) {
        enregistrer(e, r.libelle, r.pct);
        EXPECT_TRUE(f->aAffiche(r.message)) << r.message.toStdString();
        EXPECT_TRUE(e->formulaireVisible());
    }
    EXPECT_EQ(requete("SELECT * FROM resaux WHERE status = '0'").size(), 1);
    // The refused form stays open; the floating button is hidden while it is.
    EXPECT_FALSE(trouver<QPushButton>(e, "boutonAjouter")->isVisible());
    // Case and inner spaces make another label; a comma is a decimal mark; a deleted label is free.
    for (const auto& [libelle, pct] : QList<QPair<QString, QString>>{{"m-pesa", "1,5"}, {"M -Pesa", "0"}, {"Orange", "3"}}) {
        if (!e->formulaireVisible()) cliquer(e, "boutonAjouter");
        enregistrer(e, libelle, pct);
        EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Réseau ajouté avec succès"))) << libelle.toStdString();
    }
    const Lignes l = requete("SELECT * FROM resaux WHERE libelle = 'm-pesa'");
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l[0].value("pourcentage_retrait").toDouble(), 1.5);
    EXPECT_EQ(l[0].value("idm").toString(), "M1");
    EXPECT_TRUE(QRegularExpression("^20261218100000.{4}$").match(l[0].value("iu").toString()).hasMatch()) << l[0].value("iu").toString().toStdString();
    EXPECT_EQ(requete("SELECT * FROM resaux WHERE status = '0'").size(), 4);

    // Editing keeps its own label; the network's percentage changes.
    choisirLigne(e, "M-Pesa");
    cliquer(e, "boutonModifier");
    EXPECT_EQ(trouver<QLineEdit>(e, "champPourcentage")->text(), "2.0");
    enregistrer(e, "M-Pesa", "2.5");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Réseau modifié avec succès")));
    EXPECT_DOUBLE_EQ(requete("SELECT pourcentage_retrait FROM resaux WHERE libelle = 'M-Pesa'")[0].value("pourcentage_retrait").toDouble(), 2.5);

    choisirLigne(e, "M-Pesa");
    cliquer(e, "boutonSupprimer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionReseau")) != nullptr; }));
    cliquer(d, "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Réseau supprimé")) && !e->chargement(); }));
    const Lignes s = requete("SELECT status, etat FROM resaux WHERE libelle = 'M-Pesa'");
    EXPECT_EQ(s[0].value("status").toString(), "1");
    EXPECT_EQ(s[0].value("etat").toString(), "no");
    EXPECT_FALSE(libelles(e->affiches()).contains("M-Pesa"));
}

TEST_F(Reseaux, OpeningAddsTheMissingOperationColumnsOnce)
{
    auto& b = DatabaseService::instance();
    b.execute("DROP TABLE operations_mobile_money");
    b.execute("CREATE TABLE operations_mobile_money (id INTEGER PRIMARY KEY, reseau TEXT, montant REAL, status TEXT, etat TEXT DEFAULT 'no')");
    auto colonnes = [] {
        QStringList c;
        for (const auto& l : requete("PRAGMA table_info(operations_mobile_money)")) c << l.value("name").toString();
        return c;
    };
    ouvrir();
    const QStringList apres = colonnes();
    for (const char* c : {"idtrans_reseau", "montant_retrait", "pourcentage_retrait", "iu_retrait"}) EXPECT_TRUE(apres.contains(c)) << c;
    f.reset();
    ouvrir();
    EXPECT_EQ(colonnes(), apres);
}

TEST_F(Reseaux, DepositWritesOneRowAndOneEntryMovement)
{
    reseau("M-Pesa", 2);
    auto* e = ouvrir();
    QVariantMap recu;
    QObject::connect(e, &ReseauxPage::operationEnregistree, e, [&](const QVariantMap& r) { recu = r; });
    operation(e, "M-Pesa", "DEPOT", "12,5", "USD", "  Kabila  ", QString(), "TX-1");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Dépôt enregistré avec succès")));
    const Lignes o = operations();
    ASSERT_EQ(o.size(), 1);
    EXPECT_EQ(o[0].value("operation").toString(), "DEPOT");
    EXPECT_DOUBLE_EQ(o[0].value("montant").toDouble(), 12.5);
    EXPECT_EQ(o[0].value("client").toString(), "Kabila");
    EXPECT_EQ(o[0].value("idtrans_reseau").toString(), "TX-1");
    EXPECT_EQ(o[0].value("date_operation").toString(), "2026-12-18");
    EXPECT_EQ(o[0].value("user").toString(), "agent@mm.cd");
    EXPECT_EQ(o[0].value("id_suc").toString(), "S1");
    EXPECT_TRUE(o[0].value("iu_retrait").isNull());
    const Lignes m = mouvements();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].value("sens").toString(), "entree");
    EXPECT_EQ(m[0].value("type").toString(), "DEPOT");
    EXPECT_EQ(m[0].value("reference").toString(), o[0].value("iu").toString());
    EXPECT_EQ(m[0].value("libelle").toString(), QString::fromUtf8("Dépôt M-Pesa"));
    EXPECT_DOUBLE_EQ(recu.value("frais").toDouble(), 0);
    EXPECT_DOUBLE_EQ(recu.value("total").toDouble(), 12.5);
    EXPECT_EQ(recu.value("type_operation").toString(), "DEPOT");
}

TEST_F(Reseaux, WithdrawalWritesItsFeeRowAndBothMovements)
{
    reseau("M-Pesa", 2);
    caisseLocale("FC", 1000);
    auto* e = ouvrir();
    choisirLigne(e, "M-Pesa");
    cliquer(e, "boutonOperation");
    QWidget* feuille = e->feuilleOperation();
    auto* type = trouver<QComboBox>(feuille, "choixType");
    type->setCurrentIndex(type->findData("RETRAIT"));
    EXPECT_EQ(trouver<QLineEdit>(feuille, "champPourcentageOperation")->text(), "2.0");
    saisir(feuille, "champMontant", "100");
    saisir(feuille, "champPourcentageOperation", "1,5");
    EXPECT_DOUBLE_EQ(e->frais(), 1.5);
    EXPECT_EQ(trouver<QLabel>(feuille, "texteTotal")->text(), QString::fromUtf8("Total à débiter : 101,50 FC"));
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("operation_mm_1366.png"));
    // Back to a deposit: no fee box, nothing to pay on top.
    type->setCurrentIndex(type->findData("DEPOT"));
    EXPECT_DOUBLE_EQ(e->frais(), 0);
    EXPECT_DOUBLE_EQ(e->total(), 0);
    EXPECT_TRUE(trouver<QLineEdit>(feuille, "champPourcentageOperation")->isHidden() ||
                !trouver<QLineEdit>(feuille, "champPourcentageOperation")->isVisibleTo(feuille));
    cliquer(feuille, "boutonAnnulerOperation");
    EXPECT_TRUE(operations().isEmpty());

    operation(e, "M-Pesa", "RETRAIT", "100", "FC", "Kabila", "1,5");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Retrait enregistré avec succès")));
    const Lignes o = operations();
    ASSERT_EQ(o.size(), 2);
    EXPECT_EQ(o[0].value("operation").toString(), "RETRAIT");
    EXPECT_DOUBLE_EQ(o[0].value("montant_retrait").toDouble(), 100);
    EXPECT_DOUBLE_EQ(o[0].value("pourcentage_retrait").toDouble(), 1.5);
    EXPECT_EQ(o[1].value("operation").toString(), "FRAIS DE RETRAIT");
    EXPECT_DOUBLE_EQ(o[1].value("montant").toDouble(), 1.5);
    EXPECT_EQ(o[1].value("iu_retrait").toString(), o[0].value("iu").toString());
    EXPECT_NE(o[1].value("iu").toString(), o[0].value("iu").toString());
    const Lignes m = mouvements();
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].value("sens").toString(), "sortie");
    EXPECT_DOUBLE_EQ(m[0].value("montant").toDouble(), 100);
    EXPECT_EQ(m[0].value("reference").toString(), o[0].value("iu").toString());
    EXPECT_EQ(m[1].value("sens").toString(), "entree");
    EXPECT_EQ(m[1].value("type").toString(), "FRAIS");
    EXPECT_DOUBLE_EQ(m[1].value("montant").toDouble(), 1.5);
    EXPECT_EQ(m[1].value("reference").toString(), o[1].value("iu").toString());
    // The network keeps its own percentage.
    EXPECT_DOUBLE_EQ(requete("SELECT pourcentage_retrait FROM resaux")[0].value("pourcentage_retrait").toDouble(), 2);
}

TEST_F(Reseaux, WithdrawalWithoutFeeWritesNoFeeRow)
{
    reseau("M-Pesa", 2);
    caisseLocale("FC", 1000);
    auto* e = ouvrir();
    for (const QString& pct : {QString("0"), QString("")}) {
        operation(e, "M-Pesa", "RETRAIT", "10", "FC", "Kabila", pct);
        EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Retrait enregistré avec succès"))) << pct.toStdString();
    }
    EXPECT_EQ(requete("SELECT * FROM operations_mobile_money WHERE operation = 'FRAIS DE RETRAIT'").size(), 0);
    EXPECT_EQ(requete("SELECT * FROM operations_mobile_money WHERE operation = 'RETRAIT' AND pourcentage_retrait = 0").size(), 2);
    EXPECT_EQ(requete("SELECT * FROM caisse_change WHERE type = 'FRAIS'").size(), 0);
}

TEST_F(Reseaux, RefusedInputsAndShortFundsWriteNothing)
{
    reseau("M-Pesa", 2);
    caisseLocale("USD", 50);
    auto* e = ouvrir();
    operation(e, "M-Pesa", "DEPOT", "0", "USD", "Kabila");
    EXPECT_TRUE(f->aAffiche("Montant invalide : Le montant doit être supérieur à 0.")) << f->messages().join('|').toStdString();
    operation(e, "M-Pesa", "DEPOT", "10", "USD", "   ");
    EXPECT_TRUE(f->aAffiche("Veuillez entrer le nom du client"));
    operation(e, "M-Pesa", "RETRAIT", "50.01", "USD", "Kabila", "0");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Fonds insuffisants : disponible 50 USD")));
    EXPECT_TRUE(operations().isEmpty());
    EXPECT_TRUE(mouvements().isEmpty());
    operation(e, "M-Pesa", "RETRAIT", "50", "USD", "Kabila", "0");
    EXPECT_EQ(operations().size(), 1);
    EXPECT_FALSE(e->chargement());
}

TEST_F(Reseaux, OnlineNetworksAndOperationsGoToTheServer)
{
    enLigne();
    demo::stockerLignes(serveur(), "resaux", "M1",
                        {QJsonObject{{"libelle", "Orange"}, {"pourcentage", "1.5"}, {"idm", "M1"}, {"status", "0"}, {"iu", "R0"}, {"id_serveur", 1}}});
    caisseServeur("FC", 1000);
    auto* e = ouvrir();
    EXPECT_EQ(trouver<QTableView>(e, "listeReseaux")->model()->index(0, 1).data().toString(), "1.5%");
    cliquer(e, "boutonAjouter");
    enregistrer(e, "Orange", "1");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Ce réseau existe déjà")));
    EXPECT_TRUE(postes(scriptReseaux, "insert").isEmpty());
    enregistrer(e, "M-Pesa", "2");
    ASSERT_EQ(postes(scriptReseaux, "insert").size(), 1);
    EXPECT_EQ(postes(scriptReseaux, "insert")[0].champ("pourcentage"), "2.0");
    EXPECT_EQ(postes(scriptReseaux, "insert")[0].champ("id_suc"), "S1");
    EXPECT_EQ(libelles(e->reseaux()), QStringList({"Orange", "M-Pesa"}));

    operation(e, "Orange", "RETRAIT", "1000", "FC", "Kabila", "1.5");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Retrait enregistré avec succès")));
    const auto inserts = postes(scriptOperations, "insert");
    ASSERT_EQ(inserts.size(), 2);
    EXPECT_EQ(inserts[0].champ("operation"), "RETRAIT");
    EXPECT_EQ(inserts[0].champ("montant"), "1000.0");
    EXPECT_EQ(inserts[0].champ("id_reseau"), "1");
    EXPECT_FALSE(inserts[0].champs.contains("iu_retrait"));
    EXPECT_FALSE(inserts[0].champs.contains("idtrans_reseau"));
    EXPECT_EQ(inserts[1].champ("operation"), "FRAIS DE RETRAIT");
    EXPECT_EQ(inserts[1].champ("montant"), "15.0");
    EXPECT_EQ(inserts[1].champ("iu_retrait"), inserts[0].champ("iu"));
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "operations_mobile_money", "M1"), 2);
    EXPECT_TRUE(operations().isEmpty());
    // The ledger movements went to the server too.
    int sorties = 0, frais = 0;
    for (const auto& o : demo::lignesStockees(serveur(), "caisse_change", "M1")) {
        if (o.value("type").toString() == "RETRAIT" && o.value("reference").toString() == inserts[0].champ("iu")) ++sorties;
        if (o.value("type").toString() == "FRAIS" && o.value("reference").toString() == inserts[1].champ("iu")) ++frais;
    }
    EXPECT_EQ(sorties, 1);
    EXPECT_EQ(frais, 1);
}

TEST_F(Reseaux, RepeatedInsertOfOneKeyIsStoredOnce)
{
    enLigne();
    auto poster = [] {
        return ReseauxPage::_postOperations(champsDe("action", QString("insert"), "idm", QString("M1"), "iu", QString("K1"), "operation", QString("DEPOT"),
                                                     "montant", QString("5.0"), "status", QString("0")));
    };
    EXPECT_EQ(attendre(poster()).value("status").toString(), "success");
    EXPECT_EQ(attendre(poster()).value("status").toString(), "success");
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "operations_mobile_money", "M1"), 1);
}
}

namespace {
TEST_F(Reseaux, OnlineRefusalsSayWhatWasNotRecorded)
{
    enLigne();
    demo::stockerLignes(serveur(), "resaux", "M1",
                        {QJsonObject{{"libelle", "Orange"}, {"pourcentage", "1"}, {"idm", "M1"}, {"status", "0"}, {"iu", "R0"}, {"id_serveur", 1}}});
    auto* e = ouvrir();
    // A refused movement leaves the deposit standing and says so.
    serveur().forcer(CaisseChangeService::script(), demo::Reponse::erreur("Caisse fermée"));
    operation(e, "Orange", "DEPOT", "20", "USD", "Kabila");
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "operations_mobile_money", "M1"), 1);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Mouvement de caisse non enregistré (DEPOT) : Caisse fermée"))) << f->messages().join("|").toStdString();
    EXPECT_FALSE(f->aAffiche(QString::fromUtf8("Dépôt enregistré avec succès")));
    // A refused row is an error; nothing follows it.
    serveur().forcer("/zolt/mob/api_operations_mobile_money.php", demo::Reponse::erreur("Réseau suspendu"));
    operation(e, "Orange", "DEPOT", "30", "USD", "Kabila");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Erreur: Réseau suspendu"))) << f->messages().join("|").toStdString();
    EXPECT_EQ(postes(CaisseChangeService::script(), "add_mouvement").size(), 1);
    EXPECT_FALSE(e->chargement());
}
}
