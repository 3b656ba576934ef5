// The step that keeps each savings-and-credit member's live operations per currency: a file of the
// previous version gets them counted from the rows already there, run again it changes nothing,
// the totals then follow every write, and a step that cannot be made leaves nothing of itself.
#include "aide_schema_v19_v51.h"
#include "fixture.h"
#include "services/preferences_service.h"
#include "services/schema/totaux_comptes.h"
#include "services/schema/totaux_ecriture.h"
#include "services/schema/totaux_liste.h"

using namespace zolt;

namespace {

class TotauxMembres : public test::ZoltTest {
protected:
    // A file of version 75, as the previous release leaves it.
    void SetUp() override
    {
        ZoltTest::SetUp();
        db.ouvrir(dossier() + "/v75.db");
        db.exec("PRAGMA synchronous = OFF");
        prefs().remove("database_version");
        MigrationService(test::etapesDe(1, 75)).migrate(db, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(db), 75);
    }
    void operation(const char* iu, const char* membre, const char* type, const char* code, double montant, const char* devise, const char* statut = "0")
    {
        db.execute("INSERT INTO operations (iu, iu_membre, type, operation, montant, devise, status, idm, id_suc) VALUES (?, ?, ?, ?, ?, ?, ?, 'M1', 'S1')",
                   {iu, membre, type, code, montant, devise, statut});
    }
    std::string ecarts()
    {
        std::string r;
        for (const auto& e : totaux::ecarts(db))
            if (e.total.startsWith("operations_membres"))
                r += e.total.toStdString() + " [" + e.cle.toStdString() + "] " + std::to_string(e.tenu) + " / " + std::to_string(e.frais) + "\n";
        return r;
    }
    QString figures()
    {
        return db.scalaire("SELECT GROUP_CONCAT(iu_membre || ' ' || devise || ' ' || depots || '/' || retraits || '/' || octrois || '/' || rembours || '/' || "
                           "penalites || ' #' || lignes, ' | ') FROM (SELECT * FROM operations_membres ORDER BY iu_membre, devise)")
            .toString();
    }
    SqliteDb db;
};

TEST_F(TotauxMembres, AFileOfThePreviousVersionCountsItsOperationsOnceAndThenFollowsThem)
{
    operation("C1", "MB1", "Epargne", "depot", 50, "USD");
    operation("C2", "MB1", "Produit", "depot", 100, "USD");
    operation("C3", "MB1", "Service", "retrait", 20, "USD");
    operation("C4", "MB1", "Epargne", "depot", 999, "USD", "1");   // deleted
    operation("C5", "MB1", "Credit", "octroi", 500, "FC");
    operation("C6", "MB1", "Credit", "Taux interet", 25, "FC");
    operation("C7", "MB1", "Credit", "remboursement", 40, "EURO");   // a code the figures leave out
    operation("C8", "MB2", "Produit", "depot", 30, "USD");
    MigrationService(test::etapesDe(1, 76)).migrate(db, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(db), 76);
    const QString compte = "MB1 EURO 0.0/0.0/0.0/0.0/0.0 #1 | MB1 FC 0.0/0.0/525.0/0.0/0.0 #2 | MB1 USD 150.0/20.0/0.0/0.0/0.0 #3 | "
                           "MB2 USD 30.0/0.0/0.0/0.0/0.0 #1";
    EXPECT_EQ(figures(), compte);
    EXPECT_EQ(ecarts(), "");
    // Run again, the step finds what it made and counts the same.
    const auto objets = [&] {
        QStringList l;
        for (const auto& o : db.query("SELECT type, name, sql FROM sqlite_master WHERE name LIKE 'operations_membres%' ORDER BY name"))
            l << o.value("type").toString() + ' ' + o.value("name").toString() + ' ' + o.value("sql").toString();
        return l;
    };
    const QStringList avant = objets();
    ASSERT_EQ(avant.size(), 5);   // the table and its four triggers
    test::etape(76)->upgrade(db, prefs());
    EXPECT_EQ(objets(), avant);
    EXPECT_EQ(figures(), compte);
    // From then on each write moves its member's currency, and the last row of one takes it away.
    db.exec("UPDATE operations SET status = '1' WHERE iu = 'C7'");
    db.exec("UPDATE operations SET montant = 60 WHERE iu = 'C2'");
    db.exec("DELETE FROM operations WHERE iu = 'C8'");
    operation("C9", "MB2", "Credit", "penalite", 5, "FC");
    EXPECT_EQ(figures(), "MB1 FC 0.0/0.0/525.0/0.0/0.0 #2 | MB1 USD 110.0/20.0/0.0/0.0/0.0 #3 | MB2 FC 0.0/0.0/0.0/0.0/5.0 #1");
    EXPECT_EQ(ecarts(), "");
}

// An older program's operations table without the amount: the totals cannot be counted, the step
// fails and leaves neither its table nor its triggers, and the file stays at the previous version
// for the next start to try again.
TEST_F(TotauxMembres, AStepThatCannotBeMadeLeavesNothing)
{
    db.exec("DROP TABLE operations");
    db.exec("CREATE TABLE operations (id INTEGER PRIMARY KEY AUTOINCREMENT, iu TEXT, iu_membre TEXT, type TEXT, operation TEXT, devise TEXT, status TEXT)");
    db.exec("INSERT INTO operations (iu, iu_membre, type, operation, devise, status) VALUES ('C1', 'MB1', 'Epargne', 'depot', 'USD', '0')");
    MigrationService(test::etapesDe(1, 76)).migrate(db, prefs());
    EXPECT_EQ(MigrationService::readDbVersion(db), 75);
    EXPECT_FALSE(db.tableExiste("operations_membres"));
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'operations_membres%'").toInt(), 0);
}

// ---- The figures a download's merge moves itself (version 79) ---------------------------------

// A file of the last release (version 78), its figures kept by the triggers of version 76.
class TotauxMembresEnBloc : public TotauxMembres {
protected:
    void SetUp() override
    {
        TotauxMembres::SetUp();
        db.exec("PRAGMA recursive_triggers = ON");   // as the program opens its file
        MigrationService(test::etapesDe(76, 78)).migrate(db, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(db), 78);
        // The figures as the last release made them: sums declared NOT NULL, triggers that move
        // them row by row whoever writes.
        totaux::Tenus ancien = totaux::operationsMembres().tenus;
        ancien.aEcart = false;
        totaux_ecriture::retirerTriggers(db, "operations_membres_");
        db.exec("DROP TABLE operations_membres");
        totaux::tenir(db, ancien, "iu_membre TEXT NOT NULL, devise TEXT NOT NULL, depots REAL NOT NULL DEFAULT 0, retraits REAL NOT NULL DEFAULT 0, "
                                  "octrois REAL NOT NULL DEFAULT 0, rembours REAL NOT NULL DEFAULT 0, penalites REAL NOT NULL DEFAULT 0");
        operation("C1", "MB1", "Epargne", "depot", 50, "USD");
        operation("C2", "MB1", "Epargne", "retrait", 20, "USD");
        operation("C3", "MB1", "Credit", "octroi", 500, "FC");
        operation("C4", "MB2", "Produit", "depot", 30, "USD", "1");
        operation("C5", "MB2", "Credit", "penalite", 5, "FC");
    }
    void monter()
    {
        MigrationService(test::etapesDe(79, 79)).migrate(db, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(db), 79);
    }
    std::string chiffres() { return figures().toStdString(); }
    QStringList objets()
    {
        QStringList l;
        for (const auto& o : db.query("SELECT type, name, sql FROM sqlite_master WHERE name LIKE 'operations_membres%' ORDER BY name"))
            l << o.value("type").toString() + ' ' + o.value("name").toString() + ' ' + o.value("sql").toString();
        return l;
    }
    std::string statuts() { return db.scalaire("SELECT GROUP_CONCAT(iu || ':' || status, ' ') FROM (SELECT * FROM operations ORDER BY iu)").toString().toStdString(); }
};

TEST_F(TotauxMembresEnBloc, TheStepMakesTheFiguresAnewAndMarksEveryRowToSendOnce)
{
    const std::string avant = chiffres();
    ASSERT_EQ(avant, "MB1 FC 0.0/0.0/500.0/0.0/0.0 #1 | MB1 USD 50.0/20.0/0.0/0.0/0.0 #2 | MB2 FC 0.0/0.0/0.0/0.0/5.0 #1");
    monter();
    EXPECT_EQ(chiffres(), avant);
    EXPECT_EQ(ecarts(), "");
    QStringList noms;
    for (const auto& o : db.query("SELECT name FROM sqlite_master WHERE name LIKE 'operations_membres%' ORDER BY name")) noms << o.value("name").toString();
    EXPECT_EQ(noms.join(' ').toStdString(), "operations_membres operations_membres_ajout operations_membres_apres operations_membres_avant operations_membres_retrait");
    // The sums and the count take no NOT NULL: an upsert's update would abort on one.
    QStringList nonNuls;
    for (const auto& c : db.query("SELECT name FROM pragma_table_info('operations_membres') WHERE \"notnull\"")) nonNuls << c.value("name").toString();
    EXPECT_EQ(nonNuls.join(' ').toStdString(), "iu_membre devise");
    // Every row already here waits to be sent once.
    EXPECT_EQ(db.scalaire("SELECT GROUP_CONCAT(iu || ':' || etat, ' ') FROM operations").toString().toStdString(), "C1:no C2:no C3:no C4:no C5:no");
    // Run again, the step finds what it made and counts the same.
    const QStringList faits = objets();
    test::etape(79)->upgrade(db, prefs());
    EXPECT_EQ(objets(), faits);
    EXPECT_EQ(chiffres(), avant);
}

// A single row's write is one of the triggers' statements, none of which can abort: the row's
// statement then opens no statement journal (inside a long transaction's savepoint, releasing
// each row's journal walked everything the transaction had written before it).
TEST_F(TotauxMembresEnBloc, NoStatementOfAnOperationsWriteCanAbort)
{
    const auto abandons = [&](const char* sql) {
        QStringList r;
        for (const auto& l : db.query(QStringLiteral("EXPLAIN ") + sql)) {
            const QString op = l.value("opcode").toString();
            // An error's halt: a constraint that aborts (HaltIfNull is a NOT NULL's).
            if (op == "HaltIfNull" || (op == "Halt" && l.value("p1").toInt() != 0)) r << op + ' ' + l.value("p4").toString();
        }
        return r.join(", ").toStdString();
    };
    const char* const ecritures[] = {
        "INSERT INTO operations (iu, iu_membre, type, operation, montant, devise, status) VALUES ('X', 'MB1', 'Epargne', 'depot', 1, 'FC', '0')",
        "UPDATE operations SET status = '1' WHERE id = 1", "UPDATE operations SET montant = 2, devise = 'EURO' WHERE id = 1", "DELETE FROM operations WHERE id = 1"};
    // Before the step the figures' triggers could: their NOT NULL sums.
    EXPECT_NE(abandons(ecritures[0]), "");
    monter();
    for (const char* sql : ecritures) EXPECT_EQ(abandons(sql), "") << sql;
}

// After the step every single row's write moves the figures by its own difference, whatever it
// changes: each step leaves every figure equal to a fresh sum of the rows.
TEST_F(TotauxMembresEnBloc, EachRowWrittenMovesItsFiguresAloneAfterTheStep)
{
    monter();
    const QList<std::pair<const char*, const char*>> pas{
        {"a deposit of a member-currency already counted", "INSERT INTO operations (iu, iu_membre, type, operation, montant, devise, status) "
                                                           "VALUES ('D1', 'MB1', 'Epargne', 'depot', 7, 'USD', '0')"},
        {"a deposit opening a new member-currency", "INSERT INTO operations (iu, iu_membre, type, operation, montant, devise, status) "
                                                    "VALUES ('D2', 'MB3', 'Epargne', 'depot', 9, 'FCFA', '0')"},
        {"a row without member nor currency", "INSERT INTO operations (iu, type, operation, montant, status) VALUES ('D3', 'Service', 'depot', 4, '0')"},
        {"a deletion", "UPDATE operations SET status = '1' WHERE iu = 'C2'"},
        {"a deletion undone", "UPDATE operations SET status = '0' WHERE iu = 'C4'"},
        {"the amount changed", "UPDATE operations SET montant = 70 WHERE iu = 'C1'"},
        {"the code changed", "UPDATE operations SET operation = 'interet' WHERE iu = 'C3'"},
        {"the member changed", "UPDATE operations SET iu_membre = 'MB3' WHERE iu = 'C1'"},
        {"the currency changed, the last row of its key", "UPDATE operations SET devise = 'EURO' WHERE iu = 'C5'"},
        {"a status that is no status", "UPDATE operations SET status = NULL WHERE iu = 'D1'"},
        {"a row removed", "DELETE FROM operations WHERE iu = 'D2'"},
        {"a deleted row's amount changed", "UPDATE operations SET montant = 99 WHERE iu = 'C2'"},
    };
    for (const auto& [quoi, sql] : pas) {
        db.exec(QString::fromUtf8(sql));
        EXPECT_EQ(ecarts(), "") << quoi;
    }
    EXPECT_EQ(chiffres(), "  4.0/0.0/0.0/0.0/0.0 #1 | MB1 FC 500.0/0.0/0.0/0.0/0.0 #1 | MB2 EURO 0.0/0.0/0.0/0.0/5.0 #1 | MB2 USD 30.0/0.0/0.0/0.0/0.0 #1 | "
                          "MB3 USD 70.0/0.0/0.0/0.0/0.0 #1");
}

// Under the triggers' mark the rows go in and change without moving the figures; the writer then
// moves them itself in one statement per step, as a download's merge does: new rows of several
// members and currencies, known keys whose status changes (one deleted here stays deleted).
TEST_F(TotauxMembresEnBloc, AWriterOfManyRowsMovesTheFiguresItself)
{
    monter();
    const std::string avant = chiffres();
    const auto ajouts = [&] {
        operation("N1", "MB1", "Epargne", "depot", 11, "USD");
        operation("N2", "MB4", "Credit", "rembours", 12, "FC");
        operation("N3", "MB4", "Credit", "octroi", 13, "FC", "1");
        operation("N4", "MB2", "Service", "retrait", 14, "EURO");
    };
    totaux_ecriture::pendant(db, ajouts);
    EXPECT_EQ(chiffres(), avant);   // the triggers stood aside
    totaux_ecriture::pendant(db, [&] { db.exec("DELETE FROM operations WHERE iu LIKE 'N%'"); });
    EXPECT_EQ(chiffres(), avant);
    totaux_comptes::enBloc(db, ajouts);
    EXPECT_EQ(ecarts(), "");
    EXPECT_EQ(chiffres(), "MB1 FC 0.0/0.0/500.0/0.0/0.0 #1 | MB1 USD 61.0/20.0/0.0/0.0/0.0 #3 | MB2 EURO 0.0/14.0/0.0/0.0/0.0 #1 | "
                          "MB2 FC 0.0/0.0/0.0/0.0/5.0 #1 | MB4 FC 0.0/0.0/0.0/12.0/0.0 #1");
    // Known keys given the statuses of a download: a deletion, the last live row of a
    // member-currency deleted, one unchanged, and two deleted here received live, which stay
    // deleted; then one of another status, which a live row takes.
    totaux_comptes::changerStatuts(db, "M1", {{"C1", "1"}, {"N3", "0"}, {"C4", "0"}, {"C5", "1"}, {"N1", "0"}});
    EXPECT_EQ(ecarts(), "");
    EXPECT_EQ(statuts(), "C1:1 C2:0 C3:0 C4:1 C5:1 N1:0 N2:0 N3:1 N4:0");
    EXPECT_EQ(chiffres(), "MB1 FC 0.0/0.0/500.0/0.0/0.0 #1 | MB1 USD 11.0/20.0/0.0/0.0/0.0 #2 | MB2 EURO 0.0/14.0/0.0/0.0/0.0 #1 | "
                          "MB4 FC 0.0/0.0/0.0/12.0/0.0 #1");
    totaux_comptes::changerStatuts(db, "M1", {{"N2", "2"}, {"C3", "0"}});
    EXPECT_EQ(ecarts(), "");
    EXPECT_EQ(statuts(), "C1:1 C2:0 C3:0 C4:1 C5:1 N1:0 N2:2 N3:1 N4:0");
    EXPECT_EQ(chiffres(), "MB1 FC 0.0/0.0/500.0/0.0/0.0 #1 | MB1 USD 11.0/20.0/0.0/0.0/0.0 #2 | MB2 EURO 0.0/14.0/0.0/0.0/0.0 #1");
}
}
