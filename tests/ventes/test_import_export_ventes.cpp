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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>

using namespace zolt;
using namespace zolt::test;

namespace {

// Gives the tests a screen inside a shown navigator, because the exchange opens its period dialog
// and its messages there.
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
        // Dialogs left open by a failed test go first, then the navigator with its screens, and
        // the base teardown comes last, so no widget outlives what the base class set up.
        supprimerDialoguesOuverts();
        nav.reset();
        ZoltTest::TearDown();
    }
    // Answers the period dialog once it shows.
    void choisirPeriode(const QString& titre, const QDate& debut, const QDate& fin, bool confirmer = true)
    {
        // The dialog appears while the event loop turns, hence the wait. A failed ASSERT leaves
        // this helper alone: the calling test carries on.
        ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("dialoguePeriode") != nullptr; }));
        auto* d = dialogue<QDialog>("dialoguePeriode");
        EXPECT_EQ(d->windowTitle(), titre);
        trouver<QDateEdit>(d, "dateDebut")->setDate(debut);
        trouver<QDateEdit>(d, "dateFin")->setDate(fin);
        cliquer(d, confirmer ? "Confirmer" : "Annuler");
    }
    // Adds a sale line of 2 × 5 = 10. etat is not given, so the line starts with the table's
    // default, which the tests read back as "no" until the line is marked sent. The barcode
    // derives from the key, which matters when a received line has to match it.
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
    // One paid line, one credit line with status 5 and one outside March: the first two must go up
    // and the third must stay.
    vente("a", "2026-03-01");
    vente("b", "2026-03-05", "5");
    vente("hors", "2026-04-01");
    bdd().insert("journaliers", {{"iu", "j1"}, {"date_operation", "2026-03-05"}, {"montant", 4}, {"idm", "M1"}, {"id_suc", "S1"}, {"facture", "Fb"}});
    // The task is started but not awaited yet, as it stops at the period dialog. Awaiting it
    // before choisirPeriode() has answered would wait on a dialog nobody closes.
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
    // The server still holds j1 from the export. With j2 stored next, the import has two payments
    // to bring back, neither of them on the device.
    bdd().execute("DELETE FROM journaliers");
    demo::lignes_recues::stocker(serveur(), "journaliers", "M1",
                                 QJsonArray{QJsonObject{{"iu", "j2"}, {"date_operation", "2026-03-06"}, {"idm", "M1"}, {"id_suc", "S1"}, {"montant", 1}}});
    auto reception = SalesImportExportService::recevoirVentesEtJournaliers(ecran);
    choisirPeriode("Importer les ventes - recettes", QDate(2026, 3, 1), QDate(2026, 3, 31));
    attendre(std::move(reception));
    // "a" stayed on the device and is also in the server's answer: it must not be doubled.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE iu = 'a'").first().value("n").toInt(), 1);
    const auto b = bdd().rawQuery("SELECT tot_pv, etat, id_produit FROM ventes WHERE iu = 'b'");
    ASSERT_EQ(b.size(), 1);
    EXPECT_DOUBLE_EQ(b.first().value("tot_pv").toDouble(), 10);
    // The same line read "no" on the sending device. Coming from the server, it is written as
    // already sent.
    EXPECT_EQ(b.first().value("etat").toString(), "ok");
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM journaliers").first().value("n").toInt(), 2);
    // The payments received are written as sent, as the lines are: none goes back up.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM journaliers WHERE etat IS NOT 'ok'").first().value("n").toInt(), 0);
    // The message is waited for, since it may show a little after the task ends.
    EXPECT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(ecran).join("|").contains("Données de paiement importés avec succès"); }));

    // Again: nothing new.
    auto encore = SalesImportExportService::recevoirVentesEtJournaliers(ecran);
    choisirPeriode("Importer les ventes - recettes", QDate(2026, 3, 1), QDate(2026, 3, 31));
    attendre(std::move(encore));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes").first().value("n").toInt(), 2);
    // Still j1 and j2: payments are matched with those already held, as sales are.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM journaliers").first().value("n").toInt(), 2);
}

// A period of more lines than a batch goes up batch after batch, each line once; a refused
// upload marks nothing, and the next one sends every line again.
TEST_F(ImportExportVentes, ALongPeriodGoesUpInBatchesAndARefusalMarksNothing)
{
    // One transaction for the 900 rows means a single commit, where separate inserts would make
    // 900.
    bdd().transaction([&](Transaction& t) {
        for (int i = 0; i < 900; ++i)
            t.insert("ventes", {{"iu", QString("L%1").arg(i)}, {"date_operation", "2026-03-10"}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"},
                                {"barcode", "B"}, {"qte", 1}, {"pv", 5}, {"tot_pv", 5}, {"facture", "F"}, {"produit", "P"}});
    });
    vente("hors", "2026-04-01");
    const auto envoyes = [&] { return bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE etat = 'ok'").first().value("n").toInt(); };
    serveur().forcer("/zolt/mob/sync_ventes.php", demo::Reponse::erreur("Compte suspendu"));
    attendre(SalesImportExportService::envoiVentes(ecran, "2026-03-01", "2026-03-31"));
    EXPECT_EQ(envoyes(), 0);
    // 900 lines would need three requests. Seeing one shows that the export stops at the first
    // refusal instead of trying the following batches.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_ventes.php").size(), 1);
    serveur().nePlusForcer("/zolt/mob/sync_ventes.php");
    // Clears the refused request from the record, or its batch would be counted among the sizes
    // checked below.
    serveur().oublierRequetes();
    attendre(SalesImportExportService::envoiVentes(ecran, "2026-03-01", "2026-03-31"));
    QList<int> tailles;
    QSet<QString> cles;
    for (const auto& r : serveur().requetesVers("/zolt/mob/sync_ventes.php")) {
        // A batch travels as JSON text inside the form field "ventes", so it is parsed again to
        // count its lines.
        const QJsonArray a = QJsonDocument::fromJson(r.champ("ventes").toUtf8()).array();
        tailles << int(a.size());
        for (const auto& v : a) cles.insert(v.toObject().value("iu").toString());
    }
    // 900 = 400 + 400 + 100: batches hold up to 400 lines and the last takes the remainder.
    EXPECT_EQ(tailles, (QList<int>{400, 400, 100}));
    // The sizes add up to 900 and there are 900 distinct keys, so no line went up twice and none
    // was missed.
    EXPECT_EQ(cles.size(), 900);
    EXPECT_FALSE(cles.contains("hors"));
    EXPECT_EQ(envoyes(), 900);
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "ventes", "M1").size(), 900);
}

TEST_F(ImportExportVentes, ACancelledPeriodDoesNothing)
{
    vente("a", "2026-03-01");
    auto envoi = SalesImportExportService::envoiVentesEtJournaliers(ecran);
    choisirPeriode("Exporter les ventes - recettes", QDate(2026, 3, 1), QDate(2026, 3, 31), false);
    // Cancelling must still let the task finish; one left suspended would block here.
    attendre(std::move(envoi));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_ventes.php").isEmpty());
    EXPECT_FALSE(SalesImportExportService::chargementAffiche());
}
}

TEST_F(ImportExportVentes, ReceivedSalesWithoutKeyAreLeftOutAndALineSentTwiceIsKeptOnce)
{
    // The barcode is a JSON number on purpose: it must be stored as the text 555, without a
    // decimal part, to be matched with later lines.
    const QJsonObject ligne{{"iu", "d1"}, {"barcode", 555.0}, {"qte", 2}, {"pv", 5}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                            {"date_operation", "2026-03-04"}};
    QJsonObject sansCle = ligne;
    sansCle.insert("iu", "");
    QJsonObject autreProduit = ligne;
    autreProduit.insert("barcode", "556");
    // Four lines are received: the line, one with an empty key, the line again, and the same key
    // with another barcode. Two must remain, d1 with 555 and d1 with 556, because a line is
    // identified by its key and its barcode together.
    serveur().forcer("/zolt/mob/recuperer_ventes.php",
                     demo::Reponse::json({{"status", "success"}, {"ventes", QJsonArray{ligne, sansCle, ligne, autreProduit}}}));
    attendre(SalesImportExportService::recevoirVentes(ecran, "2026-03-01", "2026-03-31"));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes").first().value("n").toInt(), 2);
    // Checks two things at once: the repeated line was kept once, and its numeric barcode became
    // "555".
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE iu = 'd1' AND barcode = '555'").first().value("n").toInt(), 1);
    // COALESCE makes the check cover a NULL key as well as an empty one.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE COALESCE(iu, '') = ''").first().value("n").toInt(), 0);
}

// The server keeps a sale's lines apart by product, a line sent again once, and each merchant's
// rows apart from another's under the same key.
TEST_F(ImportExportVentes, TheServerKeepsEachSentLineOnceByMerchantKeyAndProduct)
{
    // Two lines of one sale share the key s1 and differ by barcode. Matching on the key alone
    // would make one overwrite the other on the server.
    bdd().insert("ventes", {{"iu", "s1"}, {"date_operation", "2026-03-02"}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"barcode", "B1"},
                            {"qte", 1}, {"pv", 5}, {"tot_pv", 5}, {"facture", "Fs1"}, {"produit", "P1"}});
    bdd().insert("ventes", {{"iu", "s1"}, {"date_operation", "2026-03-02"}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"barcode", "B2"},
                            {"qte", 3}, {"pv", 2}, {"tot_pv", 6}, {"facture", "Fs1"}, {"produit", "P2"}});
    bdd().insert("journaliers", {{"iu", "j1"}, {"date_operation", "2026-03-02"}, {"montant", 11}, {"idm", "M1"}, {"id_suc", "S1"}, {"facture", "Fs1"}});
    // The other merchant's rows reuse the keys s1 and j1 with amounts of their own, 9 and 99, so
    // that an overwrite by M1's export would show.
    demo::lignes_recues::stocker(serveur(), "ventes", "M2", QJsonArray{QJsonObject{{"iu", "s1"}, {"barcode", "B1"}, {"idm", "M2"}, {"qte", 9}}});
    demo::lignes_recues::stocker(serveur(), "journaliers", "M2", QJsonArray{QJsonObject{{"iu", "j1"}, {"idm", "M2"}, {"montant", 99}}});
    for (int fois = 0; fois < 2; ++fois) {
        // The second export sends every line again (a device that never heard the first answer).
        bdd().execute("UPDATE ventes SET etat = 'no'");
        // Without this reset the payment would already be marked sent, and the second round would
        // not test a repeated upload of it.
        bdd().execute("UPDATE journaliers SET etat = 'no'");
        auto envoi = SalesImportExportService::envoiVentesEtJournaliers(ecran);
        choisirPeriode("Exporter les ventes - recettes", QDate(2026, 3, 1), QDate(2026, 3, 31));
        attendre(std::move(envoi));
        const auto lignes = demo::lignes_recues::lire(serveur(), "ventes", "M1");
        QStringList produits;
        for (const auto& l : lignes) produits << l.value("barcode").toString();
        // Sorted because the test is about which lines the server keeps, not the order it returns
        // them in.
        produits.sort();
        EXPECT_EQ(produits, QStringList({"B1", "B2"})) << "export " << fois + 1;
        EXPECT_EQ(demo::lignes_recues::lire(serveur(), "journaliers", "M1").size(), 1) << "export " << fois + 1;
    }
    const auto autre = demo::lignes_recues::lire(serveur(), "ventes", "M2");
    ASSERT_EQ(autre.size(), 1);
    // Still 9 after two exports from M1, where the line under the same key and barcode has a
    // quantity of 1.
    EXPECT_EQ(autre.first().value("qte").toInt(), 9);
    ASSERT_EQ(demo::lignes_recues::lire(serveur(), "journaliers", "M2").size(), 1);
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "journaliers", "M2").first().value("montant").toInt(), 99);
}

TEST_F(ImportExportVentes, AYearsAnswerIsWrittenASliceAtATimeWithTheWindowRunningBetweenAndEachLineOnce)
{
    // 1,200 lines: the first 100 already on the device (the server now says they were paid), the
    // first line sent a second time at the end, where a later slice meets it.
    for (int i = 0; i < 100; ++i) vente(QStringLiteral("r%1").arg(i), "2026-03-04");
    // vente() gave these lines barcodes such as "Br0". They must carry 777 like the received ones,
    // or the 100 lines would count as unknown and the table would end at 1300.
    bdd().execute("UPDATE ventes SET etat = 'ok', barcode = '777'");
    QJsonArray recues;
    for (int i = 0; i < 1200; ++i)
        recues.append(QJsonObject{{"iu", QStringLiteral("r%1").arg(i)}, {"barcode", "777"}, {"qte", 1}, {"pv", 5}, {"idm", "M1"}, {"id_suc", "S1"},
                                  {"status", "1"}, {"date_operation", "2026-03-04"}});
    // The answer thus holds 1,201 lines for 1,200 distinct ones. The repeat sits far from the
    // first, so looking for doubles within one slice would miss it.
    recues.append(recues.first());
    serveur().forcer("/zolt/mob/recuperer_ventes.php", demo::Reponse::json({{"status", "success"}, {"ventes", recues}}));

    // What the window sees each time it runs while the lines are written.
    QList<int> vus;
    // Declared after vus, which its callback writes to, so the timer is destroyed first.
    QTimer tour;
    // An interval of 0 fires on each turn of the event loop, so the callback runs whenever the
    // import gives control back.
    tour.setInterval(0);
    QObject::connect(&tour, &QTimer::timeout, [&] {
        const int n = bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt();
        // A count is noted when it differs from the last, which keeps the list to the steps of the
        // write.
        if (vus.isEmpty() || vus.last() != n) vus << n;
    });
    tour.start();
    attendre(SalesImportExportService::recevoirVentes(ecran, "2026-03-01", "2026-03-31"));
    tour.stop();

    // A count strictly between 100 and 1200 can be seen only if the loop ran with part of the
    // lines written. One long write would show 100 and then 1200.
    EXPECT_TRUE(std::any_of(vus.begin(), vus.end(), [](int n) { return n > 100 && n < 1200; }))
        << "the window ran only before and after the write: " << ::testing::PrintToString(vus);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 1200);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(DISTINCT iu) FROM ventes").toInt(), 1200);
    // The 100 lines already held had status 0. Finding 1200 at status 1 shows that a known line
    // takes the server's new status instead of being skipped.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE status = '1'").toInt(), 1200);
}
