// The manual exchange of a period's sales and payments with the server.
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/import_export_ventes.h"
#include <QDateEdit>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>

using namespace zolt;
using namespace zolt::test;

namespace {

class ImportExportVentes : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        nav = navigateurAffiche();
        ecran = new QWidget;
        nav->push(ecran);
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        nav.reset();
        ZoltTest::TearDown();
    }
    // Answers the period dialog once it shows.
    void choisirPeriode(const QString& titre, const QDate& debut, const QDate& fin, bool confirmer = true)
    {
        ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("dialoguePeriode") != nullptr; }));
        auto* d = dialogue<QDialog>("dialoguePeriode");
        EXPECT_EQ(d->windowTitle(), titre);
        trouver<QDateEdit>(d, "dateDebut")->setDate(debut);
        trouver<QDateEdit>(d, "dateFin")->setDate(fin);
        cliquer(d, confirmer ? "Confirmer" : "Annuler");
    }
    void vente(const QString& iu, const QString& jour, const QString& statut = "0")
    {
        bdd().insert("ventes", {{"iu", iu}, {"date_operation", jour}, {"status", statut}, {"idm", "M1"}, {"id_suc", "S1"}, {"barcode", "B" + iu},
                                {"qte", 2}, {"pv", 5}, {"tot_pv", 10}, {"facture", "F" + iu}, {"produit", "P"}});
    }
    std::unique_ptr<Navigateur> nav;
    QWidget* ecran = nullptr;
};

TEST_F(ImportExportVentes, ExportSendsThePeriodThenImportAddsOnlyUnknownRows)
{
    vente("a", "2026-03-01");
    vente("b", "2026-03-05", "5");
    vente("hors", "2026-04-01");
    bdd().insert("journaliers", {{"iu", "j1"}, {"date_operation", "2026-03-05"}, {"montant", 4}, {"idm", "M1"}, {"id_suc", "S1"}, {"facture", "Fb"}});
    auto envoi = SalesImportExportService::envoiVentesEtJournaliers(ecran);
    choisirPeriode("Exporter les ventes - recettes", QDate(2026, 3, 1), QDate(2026, 3, 31));
    attendre(std::move(envoi));
    EXPECT_FALSE(SalesImportExportService::chargementAffiche());
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "ventes", "M1").size(), 2);
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "journaliers", "M1").size(), 1);
    // Paid lines are marked sent; a credit sale not yet paid keeps its flag.
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM ventes WHERE iu = 'a'").first().value("etat").toString(), "ok");
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM ventes WHERE iu = 'b'").first().value("etat").toString(), "no");

    // Another device: it holds "a" already and receives "b" and the payment once.
    bdd().execute("DELETE FROM ventes WHERE iu <> 'a'");
    bdd().execute("DELETE FROM journaliers");
    demo::lignes_recues::stocker(serveur(), "journaliers", "M1",
                                 QJsonArray{QJsonObject{{"iu", "j2"}, {"date_operation", "2026-03-06"}, {"idm", "M1"}, {"id_suc", "S1"}, {"montant", 1}}});
    auto reception = SalesImportExportService::recevoirVentesEtJournaliers(ecran);
    choisirPeriode("Importer les ventes - recettes", QDate(2026, 3, 1), QDate(2026, 3, 31));
    attendre(std::move(reception));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE iu = 'a'").first().value("n").toInt(), 1);
    const auto b = bdd().rawQuery("SELECT tot_pv, etat, id_produit FROM ventes WHERE iu = 'b'");
    ASSERT_EQ(b.size(), 1);
    EXPECT_DOUBLE_EQ(b.first().value("tot_pv").toDouble(), 10);
    EXPECT_EQ(b.first().value("etat").toString(), "ok");
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM journaliers").first().value("n").toInt(), 2);
    EXPECT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(ecran).join("|").contains("Données de paiement importés avec succès"); }));

    // Again: nothing new.
    auto encore = SalesImportExportService::recevoirVentesEtJournaliers(ecran);
    choisirPeriode("Importer les ventes - recettes", QDate(2026, 3, 1), QDate(2026, 3, 31));
    attendre(std::move(encore));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes").first().value("n").toInt(), 2);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM journaliers").first().value("n").toInt(), 2);
}

TEST_F(ImportExportVentes, ACancelledPeriodDoesNothing)
{
    vente("a", "2026-03-01");
    auto envoi = SalesImportExportService::envoiVentesEtJournaliers(ecran);
    choisirPeriode("Exporter les ventes - recettes", QDate(2026, 3, 1), QDate(2026, 3, 31), false);
    attendre(std::move(envoi));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_ventes.php").isEmpty());
    EXPECT_FALSE(SalesImportExportService::chargementAffiche());
}
}

TEST_F(ImportExportVentes, ReceivedSalesWithoutKeyAreLeftOutAndALineSentTwiceIsKeptOnce)
{
    const QJsonObject ligne{{"iu", "d1"}, {"barcode", 555.0}, {"qte", 2}, {"pv", 5}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                            {"date_operation", "2026-03-04"}};
    QJsonObject sansCle = ligne;
    sansCle.insert("iu", "");
    QJsonObject autreProduit = ligne;
    autreProduit.insert("barcode", "556");
    serveur().forcer("/zolt/mob/recuperer_ventes.php",
                     demo::Reponse::json({{"status", "success"}, {"ventes", QJsonArray{ligne, sansCle, ligne, autreProduit}}}));
    attendre(SalesImportExportService::recevoirVentes(ecran, "2026-03-01", "2026-03-31"));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes").first().value("n").toInt(), 2);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE iu = 'd1' AND barcode = '555'").first().value("n").toInt(), 1);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE COALESCE(iu, '') = ''").first().value("n").toInt(), 0);
}
