/*
 * Runs the synchronisation passes and the local alerts against a test server whose received
 * requests can be counted, with the clock set by hand in the tests that depend on the day. The
 * usual path is to seed the local database, run a pass or a check, then look at the requests
 * received, the stored preference flags and the notification texts. The request log grows until it
 * is cleared, so a test that runs a second pass clears it first to count that pass alone. Flags
 * and keys stay in place between passes of the same test, which is what shows that finished work
 * is not repeated.
 */
#include "outils_sync.h"
#include "plateforme/secrets.h"
#include "plateforme/canaux.h"
#include "services/local_alerts_service.h"
#include <QCborMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace zolt;
using namespace zolt::test;

namespace {
class EntretienTest : public SyncTest {
protected:
    // Gives each of the n products, barcodes 7000 to 7000 + n - 1, its own "Report initial"
    // movement, the kind of row the anchoring sends. Everything goes into one transaction, so
    // either all the pairs exist or none do. The quantities cycle through 0, 1 and 2, so products
    // at zero are part of the set.
    void produitsAvecReport(int n)
    {
        bdd().transaction([&](Transaction& t) {
            for (int i = 0; i < n; ++i) {
                const QString bc = QString::number(7000 + i);
                t.insert("produits", {{"produit", "P"}, {"barcode", bc}, {"qte", i % 3}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}, {"etat", "ok"}});
                t.insert("entre_sorties", {{"barcode", bc}, {"qte", 1}, {"operation", "Report initial"}, {"idm", "M1"}, {"id_suc", "S1"},
                                           {"status", "0"}, {"etat", "ok"}, {"iu", "R" + bc}});
            }
        });
    }
};
}

TEST_F(EntretienTest, OpeningBalancesAreAnchoredInBatchesOnceAndAWrongKeyIsRefused)
{
    produitsAvecReport(950);
    demo::definirClesEntretien(serveur(), "ANCRE-1234-ABCD-5678-XY", "CACHE-1234-ABCD-5678");
    // The server expects another value, so anchoring is refused, while the cache key below
    // matches. This separates the two jobs: one fails and the other still sets its flag in the
    // same pass.
    attendre(Secrets::ecrire("cle_reancrage", "mauvaise"));
    attendre(Secrets::ecrire("cle_cache_stock", "CACHE-1234-ABCD-5678"));
    passe();
    EXPECT_FALSE(prefs().getBool("reancrage_baseline_v2_fait_M1_S1").value_or(false)) << "a refused key sets no flag";
    EXPECT_TRUE(prefs().getBool("recalc_cache_serveur_v1_M1").value_or(false));
    // The 950 rows need several batches, yet one request is seen: the first refusal ends the
    // anchoring for that pass.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/reancrer_baseline.php").size(), 1);

    attendre(Secrets::ecrire("cle_reancrage", "ANCRE-1234-ABCD-5678-XY"));
    serveur().oublierRequetes();
    passe();
    const auto lots = serveur().requetesVers("/zolt/mob/reancrer_baseline.php");
    // 950 rows cut by 400 give 400, 400 and 150. The assertion stops the test here on another
    // count, since the lines below index the batches directly.
    ASSERT_EQ(lots.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(lots[0].champ("lignes").toUtf8()).array().size(), 400);
    EXPECT_EQ(QJsonDocument::fromJson(lots[2].champ("lignes").toUtf8()).array().size(), 150);
    EXPECT_EQ(QJsonDocument::fromJson(lots[0].champ("lignes").toUtf8()).array().at(0).toObject().value("barcode").toString(), "7000");
    EXPECT_TRUE(prefs().getBool("reancrage_baseline_v2_fait_M1_S1").value_or(false));
    // With both flags set, a further pass must contact neither maintenance script.
    serveur().oublierRequetes();
    passe();
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/reancrer_baseline.php").isEmpty());
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/recalc_cache_stock.php").isEmpty());
}

TEST_F(EntretienTest, WithoutItsKeyTheAnchoringWaitsOnlyWhileAProductHoldsABaseline)
{
    // Nothing to anchor: the flag is set even without the key.
    bdd().insert("produits", {{"produit", "P"}, {"barcode", "6000"}, {"qte", 2}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}, {"etat", "ok"}});
    attendre(sync().syncNow(true, true));
    EXPECT_TRUE(prefs().getBool("reancrage_baseline_v2_fait_M1_S1").value_or(false));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/reancrer_baseline.php").isEmpty());

    // A product with a baseline, in another branch: the anchoring waits for the key, then sends.
    prefs().setString("idsuc", "S2");
    // The flag name carries the merchant and the branch, so the one already set for S1 does not
    // cover S2, where this product has a movement to anchor.
    bdd().insert("produits", {{"produit", "P"}, {"barcode", "6001"}, {"qte", 4}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", 0}, {"etat", "ok"}});
    bdd().insert("entre_sorties", {{"barcode", "6001"}, {"qte", 1}, {"operation", "Report initial"}, {"idm", "M1"}, {"id_suc", "S2"},
                                   {"status", "0"}, {"etat", "ok"}, {"iu", "R6001"}});
    attendre(sync().syncNow(true, true));
    // With a baseline present and no key stored, nothing is sent and the flag stays unset, which
    // lets the later pass do the work.
    EXPECT_FALSE(prefs().getBool("reancrage_baseline_v2_fait_M1_S2").value_or(false));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/reancrer_baseline.php").isEmpty());
    demo::definirClesEntretien(serveur(), "ANCRE-1234-ABCD-5678-XY", "CACHE-1234-ABCD-5678");
    attendre(Secrets::ecrire("cle_reancrage", "ANCRE-1234-ABCD-5678-XY"));
    attendre(sync().syncNow(true, true));
    const auto lots = serveur().requetesVers("/zolt/mob/reancrer_baseline.php");
    ASSERT_EQ(lots.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(lots[0].champ("lignes").toUtf8()).array().at(0).toObject().value("barcode").toString(), "6001");
    EXPECT_TRUE(prefs().getBool("reancrage_baseline_v2_fait_M1_S2").value_or(false));
}

TEST_F(EntretienTest, TheStockOutAlertCountsEachProductAtOrBelowItsThreshold)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 2), QTime(19, 10)));
    prefs().setString("role", "Admin");
    struct Cas {
        QVariant qte, seuil;
        QString nature;
        int status;
        bool compte;
    };
    // Three rows count: 3 with no threshold, 5 at 5, and 2.5 at 2.5 with no nature. Equality
    // counts, so 5 at 5 is in and 6 at 5 is out. A null threshold does not exclude a product, but
    // a null quantity does. The negative pair stays out, as -1 is above -2.
    const Cas cas[] = {{3, QVariant(), "Produit", 0, true},   {4, 0, "Produit", 0, false},   {5, 5, "Produit", 0, true},
                       {6, 5, "Produit", 0, false},          {-1, -2, "Produit", 0, false}, {1, 0, "Service", 0, false},
                       {0, 0, "Produit", 1, false},          {QVariant(), 0, "Produit", 0, false}, {2.5, 2.5, QString(), 0, true}};
    int i = 0;
    // An empty nature is stored as NULL, so the last case covers a product whose nature was not
    // filled in.
    for (const Cas& c : cas)
        bdd().insert("produits", {{"produit", "P"}, {"barcode", QString::number(8000 + i++)}, {"qte", c.qte}, {"stoc_risque", c.seuil},
                                  {"nature", c.nature.isEmpty() ? QVariant() : QVariant(c.nature)}, {"idm", "M1"}, {"id_suc", "S1"},
                                  {"status", c.status}, {"etat", "ok"}});
    QStringList montrees;
    // Takes the place of the notification display and keeps each text. The list is captured by
    // reference, so it has to outlive every check that may notify.
    Canaux::instance().enregistrer(canal::notifications, gestionnaireCbor([&](const QString&, const QCborValue& v) {
                                       montrees << v.toMap().value(QStringLiteral("texte")).toString();
                                       return ReponseCanal::succes();
                                   }));
    attendre(sync().refreshCounts());
    // The counts were refreshed the evening before; the test moves to the next morning without
    // refreshing them again.
    Horloge::fixer(QDateTime(QDate(2026, 12, 3), QTime(7, 5)));
    LocalAlertsService::instance().verifier();
    EXPECT_EQ(montrees, QStringList{"Bonjour ! Vous avez 3 produit(s) proche(s) de la rupture de stock."});
}

TEST_F(EntretienTest, TheDailyMaintenanceIsAskedOncePerDayAndBranchUnlessItFailed)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 2), QTime(8, 0)));
    // The fault strikes one request, the first, which is the one for S1. S2 is still asked in the
    // same run, hence two requests, and only S1 is left to repeat that day.
    demo::Panne p{demo::Panne::Type::Erreur500Apres};
    demo::ajouterPanne(serveur(), "maintenance_coherence.php", {}, p);
    attendre(sync().verifierReportsServeurQuotidien("M1", {"S1", "S2"}));
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/maintenance_coherence.php").size(), 2);
    serveur().oublierRequetes();
    attendre(sync().verifierReportsServeurQuotidien("M1", {"S1", "S2"}));
    const auto r = serveur().requetesVers("/zolt/mob/maintenance_coherence.php");
    ASSERT_EQ(r.size(), 1) << "only the branch whose request failed is asked again";
    EXPECT_EQ(r[0].champ("id_suc"), "S1");
    EXPECT_EQ(r[0].champ("budget"), "20");
}

TEST_F(EntretienTest, AdministratorAlertsNameStockOutsAndTheDaysTakingsPerCurrency)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 2), QTime(19, 10)));
    prefs().setString("role", "Admin");
    for (int i = 0; i < 2; ++i)
        bdd().insert("produits", {{"produit", "P"}, {"barcode", QString::number(i)}, {"qte", 1}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}, {"etat", "ok"}});
    // The sale is dated the day the clock is set to, so it enters that day's takings and appears
    // as 12500.00 FC.
    bdd().insert("ventes", {{"tot_pv", 12500}, {"devise", "FC"}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", "2026-12-02"},
                            {"etat", "ok"}, {"iu", newIu()}});
    QStringList montrees;
    Canaux::instance().enregistrer(canal::notifications, gestionnaireCbor([&](const QString&, const QCborValue& v) {
                                       montrees << v.toMap().value(QStringLiteral("texte")).toString();
                                       return ReponseCanal::succes();
                                   }));
    attendre(sync().refreshCounts());
    LocalAlertsService::instance().verifier();
    // The second check at the same hour must add nothing: the list compared below holds a single
    // text.
    LocalAlertsService::instance().verifier();
    EXPECT_EQ(montrees, QStringList{"Recette totale d'aujourd'hui : 12500.00 FC. Bonne soirée !"});
    Horloge::fixer(QDateTime(QDate(2026, 12, 3), QTime(7, 5)));
    LocalAlertsService::instance().verifier();
    // Reading with value(1) yields an empty string if no second text came, so the expectation
    // fails instead of the index going out of range.
    EXPECT_EQ(montrees.value(1), "Bonjour ! Vous avez 2 produit(s) proche(s) de la rupture de stock.");
}

TEST_F(EntretienTest, FaultsCanBeOrderedThroughTheLoopbackControlScriptOnlyWhenAllowed)
{
    QNetworkAccessManager reseau;
    // Posts one order and returns the HTTP status, or 0 if no status was received. Deletion is
    // deferred to the event loop, so the reply can still be read on the line after deleteLater.
    auto commander = [&](const QByteArray& corps) {
        QNetworkRequest q(QUrl(serveur().url() + "/zolt/test/pannes.php"));
        q.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* r = reseau.post(q, corps);
        attendreQue([&] { return r->isFinished(); });
        r->deleteLater();
        return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    EXPECT_EQ(commander(R"({"script":"api_auto_sync.php","action":"sync_ventes","type":"statut_erreur"})"), 404);
    // The same order gets 404 before this call and 200 after it, so the control script answers
    // only once enabled.
    demo::activerCommandesPannes(serveur());
    EXPECT_EQ(commander(R"({"script":"api_auto_sync.php","action":"sync_ventes","type":"statut_erreur"})"), 200);
    const qint64 id = vente();
    passe();
    EXPECT_EQ(etat("ventes", id), "no");
    EXPECT_EQ(sync().status().erreursParTable.value("ventes"), "base du serveur indisponible");
    // The ordered fault was used up by the previous pass, so the sale left at "no" is sent again
    // and accepted.
    passe();
    EXPECT_EQ(etat("ventes", id), "ok");
}
