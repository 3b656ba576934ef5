// The step that keeps each savings-and-credit member's live operations per currency: a file of the
// previous version gets them counted from the rows already there, run again it changes nothing,
// the totals then follow every write, and a step that cannot be made leaves nothing of itself.
#include "aide_schema_v19_v51.h"
#include "fixture.h"
#include "services/preferences_service.h"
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
}
