/*
 * Drives the sync service's scheduled passes and the online-mode mirror against the test's demo
 * server, then reads the outcome from the local database, the preferences and the windows on
 * screen. Each test first puts rows on both sides, pending or sent here and stored there, then
 * starts a pass with a kick or a direct mirror import. A kick returns before its pass has run, so
 * its effects are awaited with a timeout, while a direct import is awaited to its end. The clock
 * is fixed and advanced by hand where the delay between two offers matters.
 */
#include "components/navigateur.h"
#include "outils_sync.h"
#include "services/mirror_service.h"
#include "synchronisation/badge_import.h"
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <qcoro/qcorotimer.h>

using namespace zolt;
using namespace zolt::test;

namespace {
// A kick waits for the writes' quiet period before its pass: ten times it, for a hang only.
constexpr int attenteKick = 10 * AutoSyncService::silenceEcritureMs;

class PlanificationTest : public SyncTest {
protected:
    // The condition goes into the SQL text as it is, so callers pass literal SQL with its own
    // quotes; the default 1 is true for each row and counts the whole table.
    int lignes(const QString& table, const QString& where = "1")
    {
        return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where)).value(0).value("n").toInt();
    }
};
}

TEST_F(PlanificationTest, AHybridPassUploadsThenPullsAndFlushesOnePropagationAtATime)
{
    libererMinuteries();
    vente();
    demo::stockerLignes(serveur(), "clients", "M1", {QJsonObject{{"iu", "C7"}, {"client", "Mbuyi"}, {"id_suc", "S1"}}});
    int flushes = 0;
    int enCours = 0;
    int maximum = 0;
    // The callback captures the three counters by reference and stays suspended for 300 ms. A
    // second flush started meanwhile would raise enCours to 2, and maximum would keep that 2 after
    // both had ended.
    sync().setViderPropagations([&]() -> QCoro::Task<int> {
        ++flushes;
        maximum = std::max(maximum, ++enCours);
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        --enCours;
        co_return 0;
    });
    sync().kick();
    sync().kick();
    ASSERT_TRUE(attendreQue([&] { return lignes("clients", "iu = 'C7'") == 1; }, attenteKick));
    EXPECT_TRUE(attendreQue([&] { return enAttente("ventes") == 0; }, attenteKick));
    // Waiting for enCours to return to 0 means no flush is still asleep, holding references to
    // these locals, when maximum is read.
    ASSERT_TRUE(attendreQue([&] { return flushes >= 1 && enCours == 0; }, attenteKick));
    EXPECT_EQ(maximum, 1);
}

TEST_F(PlanificationTest, OnlineModeMirrorsTheServerAndOffersOfflineWorkWhenItStopsAnswering)
{
    libererMinuteries();
    prefs().setString("internet_only", "oui");
    // A local product and a customer change that were never sent.
    const qint64 produit = bdd().insert("produits", {{"produit", "Ancien"}, {"barcode", "123.0"}, {"qte", 1}, {"idm", "M1"}, {"id_suc", "S1"},
                                                     {"status", 0}, {"etat", "ok"}});
    // Shares the key C1 with the server's customer but is still pending, so the import must leave
    // the name Local in place.
    bdd().insert("clients", {{"client", "Local"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"iu", "C1"}});
    bdd().insert("jours_feries", {{"libelle", "En attente"}, {"idm", "M1"}, {"etat", "no"}});
    bdd().insert("jours_feries", {{"libelle", "Envoyé"}, {"idm", "M1"}, {"etat", "ok"}});
    // The number 123 here and the text 123.0 held locally are one product, and the local row has
    // no key to match by.
    demo::stockerLignes(serveur(), "produits", "M1", {QJsonObject{{"iu", "P1"}, {"barcode", 123}, {"produit", "Savon"}, {"qte", 8}, {"status", "0"}, {"id_suc", "S1"}}});
    demo::stockerLignes(serveur(), "clients", "M1", {QJsonObject{{"iu", "C1"}, {"client", "Serveur"}, {"id_suc", "S1"}}});
    demo::stockerLignes(serveur(), "jours_feries", "M1", {QJsonObject{{"iu", "J1"}, {"libelle", "Serveur"}}});
    attendre(MirrorService::instance().importSilencieux());
    // Updated in place by canonical barcode: the local id stays.
    EXPECT_EQ(lignes("produits"), 1);
    EXPECT_EQ(bdd().rawQuery("SELECT produit FROM produits WHERE id = ?", {produit}).value(0).value("produit").toString(), "Savon");
    EXPECT_EQ(bdd().rawQuery("SELECT client FROM clients WHERE iu = 'C1'").value(0).value("client").toString(), "Local");
    EXPECT_EQ(lignes("jours_feries", "libelle = 'En attente'"), 1);
    EXPECT_EQ(prefs().getInt("mirror_last_ms").has_value(), true);

    // Within 15 minutes the silent pass does nothing.
    serveur().oublierRequetes();
    attendre(MirrorService::instance().importSilencieux());
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_dashboard_import.php").isEmpty());

    // The server stops answering: one offer, then none for 10 minutes.
    auto fenetre = std::make_unique<QWidget>();
    fenetre->resize(1366, 800);
    auto* nav = new Navigateur(fenetre.get());
    Navigateur::setRacine(nav);
    fenetre->show();
    BadgeImport presentation(fenetre.get());
    // Time now moves only by hand, so however slowly the waits below run, the 10 minutes between
    // offers cannot elapse by themselves.
    Horloge::fixer(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    serveur().forcer("/zolt/mob/ping.php", demo::Reponse::erreur("panne", 503));
    sync().kick();
    QDialog* offre = nullptr;
    // The condition also assigns offre, and the assertion stops the test before a null dialog is
    // used.
    ASSERT_TRUE(attendreQue([&] { return (offre = fenetre->findChild<QDialog*>("propositionHorsLigne")) != nullptr; }, attenteKick));
    EXPECT_TRUE(offre->findChild<QLabel*>("textePropositionHorsLigne")->text().startsWith("Le serveur est injoignable pour le moment."));
    const QString capture = qEnvironmentVariable("ZOLT_CAPTURES");
    if (!capture.isEmpty()) offre->grab().save(capture + "/proposition_hors_ligne.png");
    QTest::mouseClick(offre->findChild<QPushButton*>("resterEnLigne"), Qt::LeftButton);
    // Runs the deletions already queued by deleteLater; a closed dialog still owned by the window
    // would be found again and taken for a new offer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The next pass finds the server still silent and, within the 10 minutes, offers nothing.
    QSignalSpy passeFinie(&sync(), &AutoSyncService::passeTerminee);
    sync().kick();
    // Once the kick is no longer armed its pass has been launched, so an end signalled earlier can
    // be dropped from the spy.
    ASSERT_TRUE(attendreQue([&] { return !sync().kickArme(); }, attenteKick));
    passeFinie.clear();   // only the pass the kick started
    ASSERT_TRUE(attendreQue([&] { return passeFinie.count() > 0; }, attenteKick));
    QCoreApplication::processEvents();
    EXPECT_EQ(fenetre->findChild<QDialog*>("propositionHorsLigne"), nullptr);
    // Exactly 10 minutes, from 9:00 to 9:10: the limit itself already allows a new offer.
    Horloge::avancer(600'000);
    sync().kick();
    ASSERT_TRUE(attendreQue([&] { return (offre = fenetre->findChild<QDialog*>("propositionHorsLigne")) != nullptr; }, attenteKick));
    QTest::mouseClick(offre->findChild<QPushButton*>("basculerHorsLigne"), Qt::LeftButton);
    EXPECT_EQ(prefs().texte("internet_only"), "non");
    // The window owns nav and is destroyed when the test returns, so the static root must stop
    // pointing to it first.
    Navigateur::setRacine(nullptr);
}

TEST_F(PlanificationTest, TheMirrorLeavesAPendingSaleAloneAndTakesTheWeeksOthers)
{
    prefs().setString("internet_only", "oui");
    // Dating the rows from the current clock keeps them inside the seven-day window whatever day
    // the test runs.
    const QString jour = Horloge::maintenant().date().toString("yyyy-MM-dd");
    const qint64 locale = vente(5, 100, "123.0", "V1");
    bdd().update("ventes", {{"date_operation", jour}}, "id = ?", {locale});
    // V1 competes with the pending local sale, 1 against 5; V2 carries a column the local table
    // lacks, which must not stop its insertion; V3 is too old.
    demo::stockerLignes(serveur(), "ventes", "M1",
                        {QJsonObject{{"iu", "V1"}, {"barcode", 123}, {"qte", 1}, {"status", "0"}, {"id_suc", "S1"}, {"date_operation", jour}},
                         QJsonObject{{"iu", "V2"}, {"barcode", 123}, {"qte", 2}, {"status", "0"}, {"id_suc", "S1"}, {"date_operation", jour},
                                     {"colonne_inconnue", "x"}},
                         QJsonObject{{"iu", "V3"}, {"barcode", 123}, {"qte", 2}, {"status", "0"}, {"id_suc", "S1"}, {"date_operation", "2020-01-01"}}});
    demo::stockerLignes(serveur(), "entre_sorties", "M1",
                        {QJsonObject{{"iu", "R1"}, {"barcode", 123}, {"qte", 50}, {"operation", "Report initial"}, {"status", "0"}, {"id_suc", "S1"},
                                     {"date_operation", jour}}});
    attendre(MirrorService::instance().importSilencieux());
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM ventes WHERE iu = 'V1'").value(0).value("qte").toDouble(), 5);
    // The server's numeric barcode 123 must be stored as the text 123, without a decimal part, and
    // the row marked as sent.
    EXPECT_EQ(lignes("ventes", "iu = 'V2' AND etat = 'ok' AND barcode = '123'"), 1);
    EXPECT_EQ(lignes("ventes", "iu = 'V3'"), 0) << "outside the seven-day window";
    // R1 has the same day and branch as the accepted V2, so neither explains its absence: an
    // opening stock row is not mirrored.
    EXPECT_EQ(lignes("entre_sorties", "iu = 'R1'"), 0);
}
