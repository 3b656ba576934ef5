// The subscriber sector's records: keys, background uploads (acknowledged rows only when
// unchanged, codes never in clear), the online script, and payments allocated and reversed.
#include "abonnes/abonnes_cles.h"
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/api_abonnes.h"
#include "abonnes/paiements_abonnes.h"
#include "abonnes/registre_abonnes.h"
#include "fixture.h"
#include "plateforme/horloge.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

using namespace zolt;
using namespace zolt::abonnes;
using namespace zolt::test;

namespace {

// Two stores are in play: `db` is the device's database and cote() reads the server's own. The
// preferences carry the same M1 and S1 as the rows the helpers insert, so device, rows and server
// agree on whose data it is.
class DonneesAbonnes : public ZoltTest {
protected:
    DatabaseService& db = ServiceLocator().databaseService();
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("nom", "Agent Lubo");
    }
    // Status "0" is a live subscriber and "1" a deleted one. The code is stored exactly as given,
    // in clear, and `etat` is left out: the upload tests read it as "no" until a send is
    // acknowledged.
    qint64 abonne(const QString& iu, const QString& nom, const QString& code = {}, const QString& status = "0")
    {
        return db.insert("abonnes_service", {{"nom", nom}, {"telephone", "0990000001"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", iu},
                                             {"status", status}, {"password", code}, {"devise", "USD"}});
    }
    // Each prestation gets the same date, so only the order of insertion tells the older from the
    // newer.
    qint64 prestation(const QString& iu, double montant, const QString& devise, const QString& client = "A1")
    {
        return db.insert("prestation_abonnes", {{"iu_client", client}, {"nom_client", "Mwamba"}, {"montant", montant}, {"devise", devise},
                                                {"idm", "M1"}, {"id_suc", "S1"}, {"iu", iu}, {"date_operation", "2026-12-01"}});
    }
    QVariantMap ligne(const QString& table, const QString& iu)
    {
        // A table name cannot be a bound parameter, hence the arg(); the key is bound. With no
        // such row the map is empty, so the expectations fail on an invalid value and do not read
        // past the list.
        const auto l = db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE iu=?").arg(table), {iu});
        return l.isEmpty() ? QVariantMap{} : l.first();
    }
    Lignes cote(const QString& sql, const QVariantList& args = {}) { return serveur().stockage().query(sql, args); }
    ResultatPaiement payer(const MontantsDevises& montants, const QString& client = "A1")
    {
        ContextePaiement ctx;
        ctx.idm = "M1";
        ctx.idSuc = "S1";
        ctx.date = "2026-12-18";
        ctx.heure = "09:15";
        ctx.user = "Agent Lubo";
        // The pending rows are handed over newest first, while the tests expect the oldest to be
        // settled first: the payment code must put them in order itself and not rely on the
        // caller.
        const Lignes p = db.rawQuery("SELECT * FROM prestation_abonnes WHERE iu_client=? AND status_paie='pending' AND status='0' ORDER BY id DESC", {client});
        // The sale and the changes to the prestations share one transaction, so an exception
        // leaves none of them.
        return db.transaction([&](Transaction& t) {
            return PaiementsAbonnes::enregistrer(t, {{"nom", "Mwamba"}, {"iu", client}, {"telephone", "0990000001"}}, p, montants, ctx,
                                                 [] { return nouvelleCle(); });
        });
    }
    void annuler(const QString& cle)
    {
        db.transaction([&](Transaction& t) { PaiementsAbonnes::annuler(t, "M1", cle); });
    }
};

TEST(ClesAbonnes, TwelveDigitsThatNeverRepeatInARun)
{
    // The key is the last twelve digits of the microsecond count: 1766000000123456 gives
    // 000000123456. The generator remembers its last key, so the results below depend on these
    // three calls keeping their order.
    const QString a = cleDepuis(1'766'000'000'123'456);
    EXPECT_EQ(a, "000000123456");
    // The same microsecond twice, then a clock that went back: each key is still new.
    const QString b = cleDepuis(1'766'000'000'123'456);
    const QString c = cleDepuis(1'766'000'000'000'001);
    EXPECT_EQ(b, "000000123457");
    EXPECT_EQ(c, "000000123458");
    // A tight loop can call several times within one microsecond. A repeated key would collapse in
    // the set and leave it with fewer than 2000 entries.
    QSet<QString> vues;
    for (int i = 0; i < 2000; ++i) {
        const QString k = nouvelleCle();
        EXPECT_TRUE(QRegularExpression("^\\d{12}$").match(k).hasMatch()) << k.toStdString();
        vues.insert(k);
    }
    EXPECT_EQ(vues.size(), 2000);
}

TEST(AllocationAbonnes, OldestFirstWithOnePartPayment)
{
    // Amounts come as numbers and as text ("15.5"), and both must be read. Together the three make
    // 45.5.
    const QList<QVariantMap> p{{{"id", 1}, {"montant", 10.0}}, {{"id", 2}, {"montant", "15.5"}}, {{"id", 3}, {"montant", 20.0}}};
    struct Cas {
        double montant;
        QList<double> payes;
        QList<bool> entiers;
        double reste;   // newMontant of the last entry when partial
    };
    // For 12, the first prestation takes 10 and the second the remaining 2, which leaves 15.5 - 2
    // = 13.5 to pay. For 100, all three are settled and the surplus of 54.5 goes to no entry. For
    // 0 there is no entry at all.
    const QList<Cas> cas{
        {0, {}, {}, 0},
        {10, {10}, {true}, 0},
        {9.996, {10}, {true}, 0},          // less than half a cent short: settled for its whole amount
        {9.99, {9.99}, {false}, 10 - 9.99}, // a cent short is a part
        {12, {10, 2}, {true, false}, 13.5},
        {100, {10, 15.5, 20}, {true, true, true}, 0},
    };
    for (const Cas& c : cas) {
        const auto e = allouer(p, c.montant);
        // Stops the test on a wrong count, as the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(e.size(), c.payes.size()) << c.montant;
        for (int i = 0; i < e.size(); ++i) {
            EXPECT_DOUBLE_EQ(e[i].paye, c.payes[i]) << c.montant;
            EXPECT_EQ(e[i].entier, c.entiers[i]) << c.montant;
        }
        // The expected remainder counts only when the last entry is a part; in the other rows its
        // 0 is never compared.
        if (!e.isEmpty() && !e.last().entier) EXPECT_DOUBLE_EQ(e.last().nouveauMontant, c.reste);
    }
}

TEST_F(DonneesAbonnes, UploadMarksTheRowSentAndTheServerKeepsItByKey)
{
    abonne("111111111111", "Mwamba", {}, "1");   // a deletion goes up too
    // Waits for the upload to end, since `etat` changes only once the server has answered.
    attendre(AbonnesService::syncAbonneBackground("S1", "M1", "111111111111"));
    EXPECT_EQ(ligne("abonnes_service", "111111111111").value("etat"), "ok");
    // Looks in the server's store by all three key columns, to show the row arrived under the
    // right owner and with its deletion mark.
    const auto s = cote("SELECT nom, status FROM abonnes_service WHERE iu='111111111111' AND idm='M1' AND id_suc='S1'");
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s.first().value("status"), "1");
    // Sent again: merged by key, not doubled.
    attendre(AbonnesService::syncAbonneBackground("S1", "M1", "111111111111"));
    EXPECT_EQ(cote("SELECT 1 FROM abonnes_service WHERE iu='111111111111'").size(), 1);
}

TEST_F(DonneesAbonnes, UploadFailuresLeaveTheRowWaiting)
{
    abonne("222222222222", "Kabila");
    // Four ways to fail: a refusal under HTTP 200, a body that says success under HTTP 500, a body
    // that is not JSON, and a connection cut without an answer. A row may be marked sent only when
    // both the HTTP status and the body agree.
    const QList<std::pair<const char*, demo::Reponse>> pannes{
        {"refus", demo::Reponse::erreur("refusé")},
        {"http 500", demo::Reponse::json({{"status", "success"}}, 500)},
        {"pas du JSON", demo::Reponse::brut("<html>", "text/html")},
        {"coupure", demo::Reponse::coupure()},
    };
    for (const auto& [nom, rep] : pannes) {
        // Each forced reply replaces the one before it. The same row serves for all four because
        // every failure must leave it at "no".
        serveur().forcer("/zolt/mob/sync_abonnes_service.php", rep);
        attendre(AbonnesService::syncAbonneBackground("S1", "M1", "222222222222"));
        EXPECT_EQ(ligne("abonnes_service", "222222222222").value("etat"), "no") << nom;
    }
    // Another branch's key, or no key, sends nothing.
    serveur().nePlusForcer("/zolt/mob/sync_abonnes_service.php");
    // The server keeps no request unless asked. The list is emptied as well, so that finding
    // nothing below speaks only of the two calls that follow.
    serveur().garderRequetes(10);
    serveur().oublierRequetes();
    // The row exists under S1, so asking for it under S2 finds nothing to send, and neither does
    // an empty key.
    attendre(AbonnesService::syncAbonneBackground("S2", "M1", "222222222222"));
    attendre(AbonnesService::syncAbonneBackground("S1", "M1", ""));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_abonnes_service.php").isEmpty());
}

TEST_F(DonneesAbonnes, ARowChangedWhileItsUploadRanStaysWaiting)
{
    abonne("333333333333", "Tshala");
    demo::Reponse lente = demo::Reponse::json({{"status", "success"}});
    // Holds the success answer back for 400 ms, which leaves time to change the row while its
    // upload is under way.
    lente.delaiMs = 400;
    serveur().forcer("/zolt/mob/sync_abonnes_service.php", lente);
    bool fini = false;
    // Started without waiting, unlike attendre. The callback ignores the exception it may get:
    // `fini` says that the upload has ended, not that it succeeded.
    executerEnBoucle(AbonnesService::syncAbonneBackground("S1", "M1", "333333333333"), [&](std::exception_ptr) { fini = true; });
    // By 100 ms the row should have been read and sent, and the answer is not due before 400 ms,
    // so the update below falls between the two. A shorter wait could change the row before it is
    // read, and the test would no longer cover the case.
    patienter(100);
    db.update("abonnes_service", {{"telephone", "0811111111"}}, "iu=?", {"333333333333"});
    // The end must be awaited: "no" is also the state before any answer, so reading it early would
    // pass without proving anything.
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    // The server said success, but for the old telephone number. Marking the row sent would keep
    // the new number from ever going up.
    EXPECT_EQ(ligne("abonnes_service", "333333333333").value("etat"), "no");
    // Unchanged during the next one: acknowledged.
    serveur().nePlusForcer("/zolt/mob/sync_abonnes_service.php");
    attendre(AbonnesService::syncAbonneBackground("S1", "M1", "333333333333"));
    EXPECT_EQ(ligne("abonnes_service", "333333333333").value("etat"), "ok");
}

TEST_F(DonneesAbonnes, ACodeStillInClearIsHashedBeforeItLeaves)
{
    abonne("444444444444", "Ilunga", "4321");
    serveur().garderRequetes(10);
    attendre(AbonnesService::syncAbonneBackground("S1", "M1", "444444444444"));
    // The device's own row is rewritten too, so the code in clear is gone from both sides;
    // verifier shows that the hash still matches 4321.
    const QString local = ligne("abonnes_service", "444444444444").value("password").toString();
    EXPECT_TRUE(MotDePasse::estEmpreinte(local));
    EXPECT_TRUE(MotDePasse::verifier("4321", local));
    const auto envois = serveur().requetesVers("/zolt/mob/sync_abonnes_service.php");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_FALSE(envois.first().champ("abonnes_service").contains("4321"));
    const auto s = cote("SELECT password FROM abonnes_service WHERE iu='444444444444'");
    ASSERT_EQ(s.size(), 1);
    // The same text on both sides shows that the value sent is the stored hash itself, not a
    // second one made by the server.
    EXPECT_EQ(s.first().value("password").toString(), local);
}

TEST_F(DonneesAbonnes, PrestationBatchGoesUpOneByOneInOrder)
{
    prestation("500000000001", 5, "USD");
    prestation("500000000002", 7, "FC");
    serveur().garderRequetes(10);
    // The keys are given in the reverse of their insertion, so the requests below prove that the
    // caller's order is followed and not the table's. "inconnue" matches no row and makes no
    // request, hence two and not three.
    attendre(AbonnesService::syncPrestationsBatchBackground({"500000000002", "500000000001", "inconnue"}, "S1", "M1"));
    const auto envois = serveur().requetesVers("/zolt/mob/sync_prestation_abonnes.php");
    ASSERT_EQ(envois.size(), 2);
    EXPECT_TRUE(envois[0].champ("prestation_abonnes").contains("500000000002"));
    EXPECT_TRUE(envois[1].champ("prestation_abonnes").contains("500000000001"));
    EXPECT_EQ(ligne("prestation_abonnes", "500000000001").value("etat"), "ok");
    EXPECT_EQ(ligne("prestation_abonnes", "500000000002").value("etat"), "ok");
}

TEST_F(DonneesAbonnes, PaymentPerCurrencyOldestFirstWithItsRows)
{
    prestation("P1", 10, "USD");
    prestation("P2", 10, "USD");
    prestation("P3", 3000, "FC");
    // 15 USD settle P1 for 10 and pay 5 on P2. The zero for FC makes no sale, so there is a single
    // key.
    const auto r = payer({{"USD", 15}, {"FC", 0}});
    ASSERT_EQ(r.cles.size(), 1);
    EXPECT_EQ(r.prestationsTouchees, (QStringList{"P1", "P2"}));
    ASSERT_EQ(r.lignesRecu.size(), 2);
    EXPECT_DOUBLE_EQ(r.lignesRecu[1].value("montant").toDouble(), 5);
    EXPECT_EQ(ligne("prestation_abonnes", "P1").value("status_paie"), "paid");
    const QVariantMap p2 = ligne("prestation_abonnes", "P2");
    EXPECT_EQ(p2.value("status_paie"), "pending");
    // `montant` is what remains to pay (10 - 5) and `montant_reduit` what this payment took. Both
    // happen to be 5 here; the next test has 8 and 2.
    EXPECT_DOUBLE_EQ(p2.value("montant").toDouble(), 5);
    EXPECT_DOUBLE_EQ(p2.value("montant_reduit").toDouble(), 5);
    EXPECT_EQ(p2.value("iu_vente"), r.cles.first());
    // One sale per currency paid, with its key as invoice number and the whole 15 as total,
    // although it covers two prestations.
    const auto v = db.rawQuery("SELECT * FROM ventes WHERE iu=?", {r.cles.first()});
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v.first().value("facture"), r.cles.first());
    EXPECT_DOUBLE_EQ(v.first().value("tot_pv").toDouble(), 15);
    EXPECT_EQ(v.first().value("nature"), "Service");
    EXPECT_EQ(v.first().value("devise"), "USD");
    // Pending and untouched: the USD money is not spent on a prestation in another currency.
    EXPECT_EQ(ligne("prestation_abonnes", "P3").value("status_paie"), "pending");
}

TEST_F(DonneesAbonnes, DeletingPaymentsGivesBackExactlyWhatEachTook)
{
    prestation("P1", 10, "USD");
    prestation("P2", 10, "USD");
    // The two payments overlap on P2 on purpose: 12 covers P1 and 2 of P2, then 3 more go to P2.
    // That overlap is what makes the order of deletion matter.
    const QString premier = payer({{"USD", 12}}).cles.first();    // P1 paid, P2 part 2 (8 left)
    const QString second = payer({{"USD", 3}}).cles.first();      // P2 part 3 (5 left)
    // The first cannot go while the second touched P2.
    try {
        annuler(premier);
        // Reached only if the deletion went through; ADD_FAILURE records the failure without
        // throwing, so the catch below is not entered for it.
        ADD_FAILURE() << "suppression acceptée";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Supprimez d'abord le paiement le plus récent de ces prestations.");
    }
    // The refused deletion changed nothing: P2 still has 10 - 2 - 3 = 5 to pay.
    EXPECT_DOUBLE_EQ(ligne("prestation_abonnes", "P2").value("montant").toDouble(), 5);
    // Newest first is accepted: the 3 come back and P2 owes 5 + 3 = 8.
    annuler(second);
    QVariantMap p2 = ligne("prestation_abonnes", "P2");
    EXPECT_DOUBLE_EQ(p2.value("montant").toDouble(), 8);
    EXPECT_EQ(p2.value("iu_vente"), premier);             // the key and part of the payment before
    EXPECT_DOUBLE_EQ(p2.value("montant_reduit").toDouble(), 2);
    // A deleted sale stays in the table and is marked with status "1".
    EXPECT_EQ(db.rawQuery("SELECT status FROM ventes WHERE iu=?", {second}).first().value("status"), "1");
    // Allowed now that no later payment touches P2. Its 2 come back for 8 + 2 = 10, and with no
    // payment left its sale key is empty again.
    annuler(premier);
    p2 = ligne("prestation_abonnes", "P2");
    EXPECT_DOUBLE_EQ(p2.value("montant").toDouble(), 10);
    EXPECT_EQ(p2.value("iu_vente"), "");
    // P1 had been settled in full, so its state has to go back to pending along with its amount.
    const QVariantMap p1 = ligne("prestation_abonnes", "P1");
    EXPECT_EQ(p1.value("status_paie"), "pending");
    EXPECT_DOUBLE_EQ(p1.value("montant").toDouble(), 10);
}

TEST_F(DonneesAbonnes, APaymentWithoutAllocationsFollowsTheKeyAndRefusesWhatItCannotGiveBack)
{
    // Rows written before allocations were kept: P1 paid and P2 part-paid 4 by V1 (tot 14);
    // V2 collected 6 but no prestation carries its key any more.
    const qint64 p1 = prestation("P1", 10, "USD");
    // The 6 is what remains of an original 10 once V1 has taken its 4.
    const qint64 p2 = prestation("P2", 6, "USD");
    db.rawUpdate("UPDATE prestation_abonnes SET status_paie='paid', iu_vente='V1' WHERE id=?", {p1});
    db.rawUpdate("UPDATE prestation_abonnes SET iu_vente='V1', montant_reduit=4 WHERE id=?", {p2});
    // V1's total of 14 is matched by P1's 10 and P2's 4. V2's 6 is matched by no row, and that
    // difference is what decides between the two deletions below.
    for (const auto& [cle, total] : {std::pair{"V1", 14.0}, std::pair{"V2", 6.0}})
        db.insert("ventes", {{"iu", cle}, {"facture", cle}, {"tot_pv", total}, {"idm", "M1"}, {"status", "0"}, {"nature", "Service"}});
    // Deleting V2 would drop 6 from the sales without making any prestation payable again, so it
    // is refused and the sale keeps status "0".
    EXPECT_THROW(annuler("V2"), std::runtime_error);
    EXPECT_EQ(db.rawQuery("SELECT status FROM ventes WHERE iu='V2'").first().value("status"), "0");
    annuler("V1");
    EXPECT_EQ(ligne("prestation_abonnes", "P1").value("status_paie"), "pending");
    // 6 + 4 = 10 to pay, and the part taken goes back to 0.
    EXPECT_DOUBLE_EQ(ligne("prestation_abonnes", "P2").value("montant").toDouble(), 10);
    EXPECT_DOUBLE_EQ(ligne("prestation_abonnes", "P2").value("montant_reduit").toDouble(), 0);
}

// The register's list and pending totals: the branch's live subscribers in name order, the
// pending live prestations summed per subscriber and currency, each read from an index with
// neither a sort nor a scan of the table, and the whole record read back for a line.
TEST_F(DonneesAbonnes, TheRegisterReadsItsListAndTotalsFromIndexesWithoutSortOrScan)
{
    // The user's currency, under which P3 is counted because its own is empty.
    prefs().setString("devise", "FC");
    abonne("K1", "zoé", "4321");
    abonne("K2", "Albert");
    abonne("K3", "Bénédicte", {}, "1");                      // deleted
    // Same owner but branch S2: this subscriber must not appear in the list of S1.
    db.insert("abonnes_service", {{"nom", "Autre"}, {"idm", "M1"}, {"id_suc", "S2"}, {"iu", "K4"}, {"status", "0"}});
    db.rawUpdate("UPDATE abonnes_service SET adresse = 'Gombe', nombre_prestation = 2, cout_unit_prestation = 7.5 WHERE iu = 'K1'");
    prestation("P1", 10, "USD", "K1");
    prestation("P2", 2.5, "USD", "K1");
    prestation("P3", 4000, "", "K1");                        // no currency: the user's
    prestation("P4", 99, "USD", "K1");
    db.rawUpdate("UPDATE prestation_abonnes SET status_paie = 'paid' WHERE iu = 'P4'");
    prestation("P5", 50, "USD", "K2");
    db.rawUpdate("UPDATE prestation_abonnes SET status = '1' WHERE iu = 'P5'");   // cancelled
    // K2 ends with nothing to pay in S1: P5 is cancelled and P6 belongs to S2.
    db.insert("prestation_abonnes", {{"iu_client", "K2"}, {"montant", 7}, {"devise", "USD"}, {"idm", "M1"}, {"id_suc", "S2"}, {"iu", "P6"}});

    RegistreAbonnes r;
    // Read before the fetch, as the user's currency is needed to place the amounts that have none.
    r.lirePreferences();
    attendre(r._fetchData());
    QStringList noms;
    for (const AbonneRegistre& a : r.tous) noms << a.nom;
    // K3 is deleted and K4 is in another branch, so two names remain.
    EXPECT_EQ(noms, (QStringList{"Albert", "zoé"}));
    EXPECT_EQ(r.affiches.size(), 2);
    // P3's 4000 goes under FC, and P1 and P2 make 10 + 2.5 = 12.5 USD. P4 is paid and adds
    // nothing. The comparison is on a list, so the order of the currencies counts too.
    EXPECT_EQ(r.totaux.value("K1"), (QList<QPair<QString, double>>{{"FC", 4000}, {"USD", 12.5}}) );
    // A subscriber with nothing pending has no entry at all, not an entry of zero.
    EXPECT_FALSE(r.totaux.contains("K2"));
    const AbonneRegistre* zoe = r.parCle("K1");
    // Stops the test here on a null pointer, which the next lines would follow.
    ASSERT_NE(zoe, nullptr);
    EXPECT_DOUBLE_EQ(zoe->nombrePrestation * zoe->coutUnitPrestation, 15);
    // The address and the code come from the full record, read back for this one line.
    const QVariantMap fiche = r.fiche(*zoe);
    EXPECT_EQ(fiche.value("adresse"), "Gombe");
    EXPECT_EQ(fiche.value("password"), "4321");
    // Index 1 is the second name displayed, zoé. value() gives an empty map if the list is too
    // short, so a missing record fails the comparison only.
    EXPECT_EQ(r.fiches(r.affiches).value(1).value("iu"), "K1");
    // Capitals in the search must find "zoé". Setting the text changes nothing by itself;
    // _applyFilter rebuilds the displayed list.
    r.recherche = "ZO";
    r._applyFilter();
    ASSERT_EQ(r.affiches.size(), 1);
    EXPECT_EQ(r.affiches.first().iu, "K1");

    int vues = 0;
    // Walks the statements still prepared on the connection, whose counters tell how SQLite really
    // ran them. It sees only statements that have not been finalised.
    for (sqlite3_stmt* st = sqlite3_next_stmt(db.db().handle(), nullptr); st; st = sqlite3_next_stmt(db.db().handle(), st)) {
        const QString sql = QString::fromUtf8(sqlite3_sql(st));
        // Picks the list and the totals out by pieces of their SQL: rewording those queries means
        // changing these strings as well.
        if (!sql.contains("ORDER BY nom COLLATE NOCASE") && !sql.contains("GROUP BY iu_client, devise")) continue;
        ++vues;
        // The last argument 0 reads a counter without resetting it. The three counters cover
        // sorts, steps of a full table scan, and rows put in an index that SQLite built for the
        // query alone; each must be 0.
        EXPECT_EQ(sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 0), 0) << sql.toStdString();
        EXPECT_EQ(sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0), 0) << sql.toStdString();
        EXPECT_EQ(sqlite3_stmt_status(st, SQLITE_STMTSTATUS_AUTOINDEX, 0), 0) << sql.toStdString();
    }
    // Without this count the loop would pass having checked nothing, should the two statements not
    // be found.
    EXPECT_EQ(vues, 2);
}

TEST_F(DonneesAbonnes, OnlineScriptAnswersEachActionAndItsRefusals)
{
    using G = ApiAbonnes::Genre;
    // Writes are the default kind; the calls that only read say so with G::Lecture.
    const auto appel = [&](const QString& action, const ChampsFormulaire& champs, G g = G::Ecriture) {
        return attendre(ApiAbonnes::appeler(cheminApiAbonnes, action, champs, std::chrono::seconds(15), g));
    };
    appel("add_abonne", champsDe(QStringLiteral("iu"), QStringLiteral("777777777777"), QStringLiteral("nom"), QStringLiteral("Mwamba"),
                                 QStringLiteral("devise"), QStringLiteral("USD"), QStringLiteral("cout_unit_prestation"), ApiAbonnes::reel(12)));
    const auto abonnes = ApiAbonnes::lignes(appel("get_abonnes", {}, G::Lecture));
    ASSERT_EQ(abonnes.size(), 1);
    // Numbers travel as text with a decimal part: the 12 sent through reel comes back as "12.0".
    EXPECT_EQ(abonnes.first().value("cout_unit_prestation"), "12.0");
    for (const char* iu : {"800000000001", "800000000002"})
        appel("add_prestation", champsDe(QStringLiteral("iu"), QString::fromLatin1(iu), QStringLiteral("iu_client"), QStringLiteral("777777777777"),
                                         QStringLiteral("montant"), QStringLiteral("10.0"), QStringLiteral("devise"), QStringLiteral("USD"),
                                         QStringLiteral("date_operation"), QStringLiteral("2026-12-18")));
    auto totaux = ApiAbonnes::lignes(appel("get_pending_totals", {}, G::Lecture));
    ASSERT_EQ(totaux.size(), 1);
    // Two prestations of 10.0 in the same currency make one line of 20.0.
    EXPECT_EQ(totaux.first().value("total"), "20.0");
    // Pays 15 of the 20, so the next totals show 5.0.
    appel("pay_abonne", champsDe(QStringLiteral("iu_client"), QStringLiteral("777777777777"), QStringLiteral("nom_client"), QStringLiteral("Mwamba"),
                                 QStringLiteral("montants"), QStringLiteral("{\"USD\":15}"), QStringLiteral("date_operation"), QStringLiteral("2026-12-18"),
                                 QStringLiteral("mode_paiement"), QStringLiteral("Cash")));
    totaux = ApiAbonnes::lignes(appel("get_pending_totals", {}, G::Lecture));
    EXPECT_EQ(totaux.first().value("total"), "5.0");
    // The empty iu_client does not narrow the search: the payment of 777777777777 is found by its
    // dates alone.
    const auto paiements = ApiAbonnes::lignes(appel("get_paiements", champsDe(QStringLiteral("iu_client"), QString(), QStringLiteral("date_debut"),
                                                                              QStringLiteral("2026-12-01"), QStringLiteral("date_fin"), QStringLiteral("2026-12-31")),
                                                    G::Lecture));
    ASSERT_EQ(paiements.size(), 1);
    EXPECT_EQ(paiements.first().value("tot_pv"), "15.0");
    // The key comes from the list just read. Deleting the payment brings the pending total from
    // 5.0 back to 20.0.
    appel("delete_paiement", champsDe(QStringLiteral("iu"), paiements.first().value("iu").toString()));
    EXPECT_EQ(ApiAbonnes::lignes(appel("get_pending_totals", {}, G::Lecture)).first().value("total"), "20.0");

    // Refusals carry the server's message; an answer that is not JSON is "Erreur API".
    try {
        // An empty key is refused by the script itself, and its own French text must reach the
        // caller unchanged.
        appel("delete_paiement", champsDe(QStringLiteral("iu"), QString()));
        ADD_FAILURE();
    } catch (const ErreurApiAbonnes& e) {
        EXPECT_EQ(e.message(), "Paiement sans numéro.");
    }
    // A page under HTTP 200, as brut sets by default, so only the body can give the failure away.
    // It is forced for the whole path, whatever the action.
    serveur().forcer(cheminApiAbonnes, demo::Reponse::brut("Fatal error", "text/html"));
    try {
        appel("get_abonnes", {}, G::Lecture);
        ADD_FAILURE();
    } catch (const ErreurApiAbonnes& e) {
        EXPECT_EQ(e.message(), "Erreur API");
    }
}

TEST_F(DonneesAbonnes, ZonesMergeByKeyAndAnswerTheirServerNumbers)
{
    // The second zone has a null creation date, which must be accepted like a real one.
    const QJsonArray zones{QJsonObject{{"nom", "Gombe"}, {"iu", "Z1"}, {"id_suc", "S1"}, {"status", "0"}, {"date_creation", "2026-12-18 09:00:00"}},
                           QJsonObject{{"nom", "Limete"}, {"iu", "Z2"}, {"id_suc", "S1"}, {"status", "0"}, {"date_creation", QJsonValue::Null}}};
    // Sends the zones as one JSON text in a form field and returns the lines of the answer.
    const auto envoyer = [&](const QJsonArray& z) {
        return ApiAbonnes::lignes(attendre(ApiAbonnes::appeler(cheminApiZones, "sync_zones",
                                                               champsDe(QStringLiteral("zones"), QString::fromUtf8(QJsonDocument(z).toJson())),
                                                               std::chrono::seconds(25), ApiAbonnes::Genre::Ecriture, false)));
    };
    auto l = envoyer(zones);
    ASSERT_EQ(l.size(), 2);
    // The device knows only its own key; the answer must bring the number the server gave to the
    // zone.
    EXPECT_FALSE(l.first().value("id_enligne").toString().isEmpty());
    // Only Z1 is sent, yet two lines come back: the answer covers the zones the server already
    // holds, including the one just deleted.
    l = envoyer(QJsonArray{QJsonObject{{"nom", "Gombe Nord"}, {"iu", "Z1"}, {"id_suc", "S1"}, {"status", "1"}}});
    ASSERT_EQ(l.size(), 2);
    // A device that had not heard of the deletion sends the zone live: it stays deleted, one copy
    // of its key, under the name sent last and the branch it was created in.
    l = envoyer(QJsonArray{QJsonObject{{"nom", "Gombe Sud"}, {"iu", "Z1"}, {"id_suc", "S4"}, {"status", "0"}}});
    ASSERT_EQ(l.size(), 2);
    // Z1 is looked for by key because the order of the answer is not part of what is tested. Name,
    // status and branch are compared together, so a failure shows all three.
    for (const auto& z : l)
        if (z.value("iu") == "Z1") EXPECT_EQ(QStringList({z.value("nom").toString(), z.value("status").toString(), z.value("id_suc").toString()}),
                                             QStringList({"Gombe Sud", "1", "S1"}));
    // Unlike the answer to a send, get_zones leaves deleted zones out, so only Limete remains.
    const auto vivantes = ApiAbonnes::lignes(attendre(ApiAbonnes::appeler(cheminApiZones, "get_zones", {}, std::chrono::seconds(25),
                                                                         ApiAbonnes::Genre::Lecture, false)));
    ASSERT_EQ(vivantes.size(), 1);
    EXPECT_EQ(vivantes.first().value("nom"), "Limete");
}
}
