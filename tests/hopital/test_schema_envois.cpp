// The hospital tables' upload flag of their own, and the whole-table uploads against the demo
// server.
#include "capture_console.h"
#include "fixture.h"
#include "plateforme/horloge.h"
#include "hopital/hopital_commun.h"
#include "scripts_hopital.h"
#include "services/database_service.h"
#include "services/envoi_table.h"
#include "services/schema/version_v52.h"
#include "services/sync_registry.h"
#include <QJsonArray>
#include <QJsonDocument>

using namespace zolt;
using namespace zolt::test;

namespace {

// The tests cover three things: the migration and schema that give care lines and billed items an
// upload flag apart from their stay state, the upload of a whole table to the demo server, and the
// helpers for keys, receipt numbers and currency conversion. The base is opened with merchant M1
// and branch S1 in the preferences. Uploads are then checked on both sides: the request and rows
// the server kept, and the local flag, which must not move.
class EnvoisHopital : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        // Has the demo server keep requests, so that tests can read back through requetesVers()
        // what was posted.
        serveur().garderRequetes(20);
    }
    // The amount of 12.5 and the birth date left unset serve the upload test, which checks that
    // one travels as a JSON number and the other as null. A `status` of "1" stands for a deleted
    // row.
    static void patient(const QString& iu, const QString& suc, const QString& status = "0")
    {
        bdd().insert("patients", {{"nom", "Kabila"}, {"prenom", "Jean"}, {"idm", "M1"}, {"id_suc", suc}, {"iu", iu},
                                  {"status", status}, {"total_facture", 12.5}});
    }
};

// ---- The stay state and the upload flag -------------------------------------------------------

TEST_F(EnvoisHopital, CareLinesAndBilledItemsKeepTheirStayStateWhileTheUploadFlagMoves)
{
    SqliteDb& db = bdd().db();
    // A file of before: the upload wrote its outcome over the stay state.
    db.exec("ALTER TABLE soins RENAME TO soins_nouvelle");
    // Both tables are rebuilt without an etat_sync column, so the migration has to supply it.
    // Their defaults differ, 'no' here and '0' for facturepatient, and decide which state comes
    // back once an upload outcome is taken out.
    db.exec("CREATE TABLE soins (id INTEGER PRIMARY KEY AUTOINCREMENT, description TEXT, etat TEXT DEFAULT 'no', iu TEXT, idm TEXT, id_suc TEXT)");
    db.exec("ALTER TABLE facturepatient RENAME TO fp_nouvelle");
    db.exec("CREATE TABLE facturepatient (id INTEGER PRIMARY KEY AUTOINCREMENT, designation TEXT, etat TEXT NOT NULL DEFAULT '0', iu TEXT, idm TEXT, id_suc TEXT)");
    // `etat` is the value before the migration, the rest what is expected after it. The flag has
    // one column for both tables because the same old value must give the same flag in each.
    struct Cas { const char* etat; const char* etatSoin; const char* syncSoin; const char* etatFacture; };
    // "ok" and "rejete" are upload outcomes: they move to the flag, and the state returns to the
    // table's default, 'no' or '0'. "archive", "0" and "no" are stay states: they remain where
    // they are and the flag starts at 'no'.
    const std::vector<Cas> cas = {
        {"ok", "no", "ok", "0"}, {"rejete", "no", "rejete", "0"}, {"no", "no", "no", "no"}, {"0", "0", "no", "0"},
        {"archive", "archive", "no", "archive"}};
    for (const auto& c : cas) {
        db.execute("INSERT INTO soins (description, etat, iu) VALUES ('x', ?, 'k')", {c.etat});
        db.execute("INSERT INTO facturepatient (designation, etat, iu) VALUES ('x', ?, 'k')", {c.etat});
    }
    MigrationV52().upgrade(db, prefs());
    // Sorted by id, row i matches case i, because the cases were inserted in list order. The
    // checks below rely on it.
    const Lignes s = db.query("SELECT etat, etat_sync FROM soins ORDER BY id");
    const Lignes f = db.query("SELECT etat, etat_sync FROM facturepatient ORDER BY id");
    // Fatal, because the loop indexes the rows by case number.
    ASSERT_EQ(s.size(), qsizetype(cas.size()));
    for (size_t i = 0; i < cas.size(); ++i) {
        EXPECT_EQ(s[i].value("etat").toString(), cas[i].etatSoin) << cas[i].etat;
        EXPECT_EQ(s[i].value("etat_sync").toString(), cas[i].syncSoin) << cas[i].etat;
        EXPECT_EQ(f[i].value("etat").toString(), cas[i].etatFacture) << cas[i].etat;
        EXPECT_EQ(f[i].value("etat_sync").toString(), cas[i].syncSoin) << cas[i].etat;
    }
    // Run again, the step changes nothing.
    db.exec("UPDATE soins SET etat_sync = 'ok' WHERE id = 3");
    MigrationV52().upgrade(db, prefs());
    // State and flag are read as one text, state first. In SQLite a NULL on either side makes the
    // whole result NULL, so a missing value cannot pass.
    EXPECT_EQ(db.scalaire("SELECT etat || '/' || etat_sync FROM soins WHERE id = 3").toString(), "no/ok");
}

TEST_F(EnvoisHopital, AnUploadedCareLineStillReadsAsPartOfTheOpenStay)
{
    // The lookup gives an optional; the empty fallback turns an unregistered column into a failed
    // comparison.
    EXPECT_EQ(SyncRegistry::etatColDe("soins").value_or(""), "etat_sync");
    EXPECT_EQ(SyncRegistry::etatColDe("facturepatient").value_or(""), "etat_sync");
    // Neither state nor flag is given, so the "no/no" below comes from the defaults. `status` is
    // given, because NULL <> '1' is not true in SQL and the last query would miss the line.
    bdd().insert("soins", {{"description", "Perfusion"}, {"idpatient", "P1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "S-1"}, {"status", "no"}});
    EXPECT_EQ(bdd().db().scalaire("SELECT etat || '/' || etat_sync FROM soins").toString(), "no/no");
    // The gateway's update marks the line for upload in its own flag, not in the stay state.
    bdd().db().exec("UPDATE soins SET etat_sync = 'ok'");
    // The raw statement above stands in for an upload and leaves the flag at 'ok'; the update
    // through bdd() is what puts it back to 'no'.
    bdd().update("soins", {{"dosage", "2x"}}, "iu = ?", {"S-1"});
    EXPECT_EQ(bdd().db().scalaire("SELECT etat || '/' || etat_sync FROM soins").toString(), "no/no");
    bdd().db().exec("UPDATE soins SET etat_sync = 'ok'");
    // Counts the line as one of the open stay by state and deletion mark alone, although its flag
    // is 'ok' again.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM soins WHERE idpatient = 'P1' AND etat = 'no' AND status <> '1'").toInt(), 1);
}

TEST_F(EnvoisHopital, AMissingTableIsCreatedFromTheSchemaWithItsOwnFlag)
{
    bdd().db().exec("DROP TABLE soins");
    CaptureConsole j;
    // Called twice on purpose: the first call finds no table and creates it, the second must find
    // it and leave it. Each path logs its own message, and the capture holds both.
    hopital::assurerTable("soins");
    hopital::assurerTable("soins");
    const QString lignes = j.texte();
    EXPECT_TRUE(lignes.contains("La table 'soins' a été créée avec succès.")) << lignes.toStdString();
    EXPECT_TRUE(lignes.contains("La table 'soins' existe déjà.")) << lignes.toStdString();
    QStringList colonnes;
    for (const auto& c : bdd().db().query("PRAGMA table_info(soins)")) colonnes << c.value("name").toString();
    EXPECT_TRUE(colonnes.contains("etat_sync"));
    EXPECT_TRUE(colonnes.contains("forme_pharmac"));
}

// ---- The whole-table upload -------------------------------------------------------------------

TEST_F(EnvoisHopital, TheBranchsRowsGoWholeWithDeletedOnesAndNumbersAsNumbers)
{
    patient("P1", "S1");
    patient("P2", "S1", "1");
    // A row of another branch: it must not be uploaded, hence 2 lines sent out of 3 stored.
    patient("P3", "S2");
    const ResultatEnvoi r = attendre(envoyerTableEntiere(hopital::envois::patients));
    ASSERT_TRUE(r.ok) << r.erreur.toStdString();
    EXPECT_EQ(r.lignes, 2);
    const auto req = serveur().requetesVers("/zolt/mob/sync_patients.php");
    ASSERT_EQ(req.size(), 1);
    EXPECT_EQ(req[0].champ("idm"), "M1");
    EXPECT_EQ(req[0].champ("idsuc"), "S1");
    // The rows travel as JSON text inside one form field, so they are parsed back before being
    // checked.
    const QJsonArray lignes = QJsonDocument::fromJson(req[0].champ("patients").toUtf8()).array();
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_TRUE(lignes[0].toObject().value("total_facture").isDouble());
    // The key must be present and null: a key left out would read as undefined, for which isNull()
    // is false.
    EXPECT_TRUE(lignes[0].toObject().value("date_naissance").isNull());
    EXPECT_EQ(lignes[1].toObject().value("status").toString(), "1");
    // The server keeps them for the branch; the local rows keep their flag.
    EXPECT_EQ(demo::hopital::lignesHopital(serveur(), "patients", "M1", "S1").size(), 2);
    // Still 3 rows at 'no', the other branch's included: a whole-table upload does not mark rows
    // as sent.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM patients WHERE etat = 'no'").toInt(), 3);
}

TEST_F(EnvoisHopital, EveryMemberPostsItsTableInItsOwnField)
{
    // Pairs an upload's description with the form field expected to carry its rows; table and
    // script come from the description itself.
    struct Cas { const EnvoiTable* envoi; const char* champ; };
    const std::vector<Cas> cas = {{&hopital::envois::admissions, "admissions"}, {&hopital::envois::chambres, "chambres"},
                                  {&hopital::envois::medecins, "medecins"},     {&hopital::envois::personnels, "personnels"},
                                  {&hopital::envois::soins, "soins"},           {&hopital::envois::factures, "factures"},
                                  {&hopital::envois::litiges, "litiges"},       {&hopital::envois::consultations, "consultations"}};
    for (const auto& c : cas) {
        // One row goes into the table just before its upload, which is why one row is expected
        // both in the request and on the server.
        bdd().insert(c.envoi->table, {{"idm", "M1"}, {"id_suc", "S1"}, {"iu", QString("K-") + c.champ}});
        const ResultatEnvoi r = attendre(envoyerTableEntiere(*c.envoi));
        EXPECT_TRUE(r.ok) << c.champ << " " << r.erreur.toStdString();
        const auto req = serveur().requetesVers(c.envoi->script);
        // Fatal, because last() needs at least one request.
        ASSERT_FALSE(req.isEmpty()) << c.champ;
        EXPECT_EQ(QJsonDocument::fromJson(req.last().champ(c.champ).toUtf8()).array().size(), 1) << c.champ;
        EXPECT_EQ(demo::hopital::lignesHopital(serveur(), c.envoi->table, "M1", "S1").size(), 1) << c.champ;
    }
}

TEST_F(EnvoisHopital, FailuresAreReportedAndChangeNothing)
{
    // An empty branch sends nothing at all.
    ResultatEnvoi r = attendre(envoyerTableEntiere(hopital::envois::patients));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreur, "Aucune donnée à synchroniser !");
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_patients.php").isEmpty());

    patient("P1", "S1");
    // A server answer and the message the upload must report for it.
    struct Cas { demo::Reponse reponse; QString erreur; };
    // With status 500 the user sees the code, and "panne" from the body is not shown. In the
    // second case the server's own message is passed on as it is.
    const std::vector<Cas> cas = {
        {demo::Reponse::erreur("panne", 500), "Erreur serveur : 500"},
        {demo::Reponse::erreur("Base indisponible"), "Base indisponible"},
    };
    for (const auto& c : cas) {
        serveur().forcer("/zolt/mob/sync_patients.php", c.reponse);
        r = attendre(envoyerTableEntiere(hopital::envois::patients));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.erreur, c.erreur);
    }
    // A server that holds its answer past the time-out.
    demo::Reponse lente = demo::Reponse::json(QJsonObject{{"status", "success"}});
    // The answer is held for 3000 ms and the upload below waits 300 ms, so it has to give up by
    // itself.
    lente.delaiMs = 3000;
    serveur().forcer("/zolt/mob/sync_patients.php", lente);
    r = attendre(envoyerTableEntiere(hopital::envois::patients, std::chrono::milliseconds(300)));
    EXPECT_FALSE(r.ok);
    // One patient exists, so this single value covers the flag after the two errors and the
    // time-out.
    EXPECT_EQ(bdd().db().scalaire("SELECT etat FROM patients").toString(), "no");
}

TEST_F(EnvoisHopital, KeysOfOneSecondDifferAndReceiptNumbersMoveToAFreeSecond)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 30, 15)));
    QSet<QString> cles;
    // A set drops duplicates, so 50 entries afterwards mean 50 different keys although the clock
    // stands still.
    for (int i = 0; i < 50; ++i) cles.insert(hopital::cleHopital("P"));
    EXPECT_EQ(cles.size(), 50);
    // 19 characters: the prefix "P", 14 digits of date and time, and 4 more that tell apart keys
    // of the same second.
    for (const auto& c : cles) EXPECT_TRUE(c.startsWith("P20261218093015") && c.size() == 19) << c.toStdString();
    bdd().insert("ventes", {{"facture", "FS20261218093015"}, {"id_suc", "S1"}, {"idm", "M1"}});
    bdd().insert("ventes", {{"facture", "FS20261218093016"}, {"id_suc", "S1"}, {"idm", "M1"}});
    // Seconds 15 and 16 are taken in S1, but 17 only in S2. The search for S1 steps 15, 16, 17 and
    // stops there, so numbers are unique within a branch, not across them.
    bdd().insert("ventes", {{"facture", "FS20261218093017"}, {"id_suc", "S2"}, {"idm", "M1"}});
    const QString n = bdd().transaction([](Transaction& t) { return hopital::numeroRecu(t, "S1"); });
    EXPECT_EQ(n, "FS20261218093017");
    // Lets the clock run again so the fixed instant does not outlast this test.
    Horloge::liberer();
}

TEST_F(EnvoisHopital, DocumentsConvertToFcOnlyWithOuiAndARateAboveZero)
{
    struct Cas { const char* convertir; const char* taux; const char* attendu; };
    // "2 800,5" reads as 2800.5 and turns 10 USD into 28 005,00 FC. The other rows stay in USD: a
    // rate of zero, unreadable or empty, a "non", or "Oui", since the comparison is
    // case-sensitive.
    const std::vector<Cas> cas = {{"oui", "2 800,5", "28 005,00 FC"}, {"oui", "0", "10,00 USD"}, {"Oui", "2800", "10,00 USD"},
                                  {"oui", "abc", "10,00 USD"},        {"non", "2800", "10,00 USD"}, {"oui", "", "10,00 USD"}};
    for (const auto& c : cas) {
        QString t = hopital::conversionFc(c.convertir, c.taux).texte(10, "USD");
        // The formatted text may use a narrow or an ordinary no-break space; both become plain
        // spaces so that the literals can match.
        t.replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ');
        EXPECT_EQ(t, c.attendu) << c.convertir << " " << c.taux;
    }
}
}
