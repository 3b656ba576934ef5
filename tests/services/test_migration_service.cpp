/*
 * Migrates a SQLite file in a test folder and checks what is left in the tables, the stored
 * version, the preferences and the progress signals. Small recording steps show which versions ran
 * and in which order; the last two tests use the first step of the real programme instead. The
 * file, the preferences and the progress singleton carry over between runs inside a test, so a
 * second run starts from what the first one stored.
 */
#include "fixture.h"
#include "services/migration_service.h"
#include "services/preferences_store.h"
#include "services/schema/tables_paresseuses.h"
#include "services/schema/tables_v1.h"
#include <QSignalSpy>

using namespace zolt;

namespace {

// A step that records its runs and can be told to fail.
class EtapeEssai : public Migration {
public:
    EtapeEssai(int v, std::vector<int>& journal, int echoue = -1) : _v(v), _journal(journal), _echoue(echoue) {}
    int version() const override { return _v; }
    QString description() const override { return QStringLiteral("Étape %1").arg(_v); }
    void upgrade(SqliteDb& db, PreferencesStore&) override
    {
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t%1 (x)").arg(_v));
        db.execute(QStringLiteral("INSERT INTO t%1 VALUES (1)").arg(_v));
        // The throw also comes before the journal entry, so a failed step is missing from the
        // versions recorded.
        if (_v == _echoue) throw std::runtime_error("échec voulu");   // after writing: nothing of it may stay
        _journal.push_back(_v);
    }
private:
    int _v;
    std::vector<int>& _journal;
    int _echoue;
};

// Builds steps n down to 1: etapes(3, j) holds 3, 2, 1. A journal reading 1, 2, 3 can then come
// only from the service sorting them by version.
std::vector<std::unique_ptr<Migration>> etapes(int n, std::vector<int>& journal, int echoue = -1)
{
    std::vector<std::unique_ptr<Migration>> r;
    for (int v = n; v >= 1; --v) r.push_back(std::make_unique<EtapeEssai>(v, journal, echoue));   // unsorted on purpose
    return r;
}

class MigrationServiceTest : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        db.ouvrir(dossier() + "/essai.db");
    }
    SqliteDb db;
};
}

TEST_F(MigrationServiceTest, NewFileRunsEveryStepInOrderAndStoresTheVersionTwice)
{
    std::vector<int> faites;
    MigrationService m(etapes(5, faites));
    QSignalSpy progres(&ProgresMigration::instance(), &ProgresMigration::change);
    m.migrate(db, prefs());
    EXPECT_EQ(faites, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(MigrationService::readDbVersion(db), 5);
    EXPECT_EQ(prefs().getInt("database_version"), 5);
    // (0,n,"Préparation…"), then (done,n,desc) before and after each step, then nothing.
    ASSERT_EQ(progres.size(), 1 + 2 * 5 + 1);
    EXPECT_EQ(progres.first().at(1).toInt(), 0);
    EXPECT_EQ(progres.first().at(2).toInt(), 5);
    EXPECT_EQ(progres.first().at(3).toString(), QStringLiteral("Préparation…"));
    // Emission 0 is the preparation and 1 announces the first step with 0 done; 2 follows that
    // step, so its count is 1.
    EXPECT_EQ(progres.at(2).at(1).toInt(), 1);
    EXPECT_FALSE(progres.last().at(0).toBool());
    EXPECT_FALSE(ProgresMigration::instance().valeur().has_value());
}

TEST_F(MigrationServiceTest, AFailingStepStopsTheRunAndTheNextRunResumesThere)
{
    std::vector<int> faites;
    // Step 3 throws inside migrate, yet the call must return normally: an exception leaving it
    // would fail the test here.
    MigrationService(etapes(5, faites, 3)).migrate(db, prefs());
    EXPECT_EQ(faites, (std::vector<int>{1, 2}));
    // The version is stored after each step and not once at the end, so it says 2, the last step
    // completed.
    EXPECT_EQ(MigrationService::readDbVersion(db), 2);
    EXPECT_EQ(prefs().getInt("database_version"), 2);
    // The failed step's writes went with it; the steps before it stay.
    EXPECT_TRUE(db.tableExiste("t2"));
    EXPECT_FALSE(db.tableExiste("t3"));
    EXPECT_FALSE(db.dansTransaction());

    faites.clear();
    QSignalSpy progres(&ProgresMigration::instance(), &ProgresMigration::change);
    MigrationService(etapes(5, faites)).migrate(db, prefs());
    EXPECT_EQ(faites, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(progres.first().at(2).toInt(), 3);   // total counts only the steps left
    EXPECT_EQ(MigrationService::readDbVersion(db), 5);
}

// A step reads the version its run began from in the file itself: a sign-out that removed the
// preference changes nothing of it, a run cut short and taken up again still began where the first
// one did, and a run that reached the last step leaves no record for the next one.
TEST_F(MigrationServiceTest, TheVersionTheRunBeganFromIsKeptInTheFileUntilTheRunEnds)
{
    // Reads the starting version from inside upgrade, because the record is gone once the last
    // step is done. A failing step throws before noting anything.
    struct LitLeDepart : Migration {
        int v;
        std::vector<int>& lus;
        bool echoue;
        LitLeDepart(int version, std::vector<int>& l, bool e = false) : v(version), lus(l), echoue(e) {}
        int version() const override { return v; }
        QString description() const override { return QStringLiteral("Lecture %1").arg(v); }
        void upgrade(SqliteDb& base, PreferencesStore&) override
        {
            if (echoue) throw std::runtime_error("échec voulu");
            lus.push_back(MigrationService::versionDeDepart(base));
        }
    };
    const auto programme = [](int jusqua, std::vector<int>& lus, int echoue = -1) {
        std::vector<std::unique_ptr<Migration>> r;
        for (int v = 1; v <= jusqua; ++v) r.push_back(std::make_unique<LitLeDepart>(v, lus, v == echoue));
        return MigrationService(std::move(r));
    };
    std::vector<int> lus;
    programme(2, lus).migrate(db, prefs());
    EXPECT_EQ(lus, (std::vector<int>{0, 0})) << "un fichier neuf ne dit aucune version";
    EXPECT_EQ(MigrationService::versionDeDepart(db), 0);

    ASSERT_TRUE(prefs().remove("database_version"));
    lus.clear();
    // Step 3 reads 2 and completes, then step 4 throws: the file is at version 3 with 2 still
    // recorded as the start.
    programme(5, lus, 4).migrate(db, prefs());
    EXPECT_EQ(lus, std::vector<int>{2});
    lus.clear();
    // Steps 4 and 5 both read 2, where the interrupted run began, although the file had already
    // reached 3.
    programme(5, lus).migrate(db, prefs());
    EXPECT_EQ(lus, (std::vector<int>{2, 2})) << "la reprise part d'où la mise à jour est partie";
    EXPECT_EQ(MigrationService::versionDeDepart(db), 0);

    lus.clear();
    programme(6, lus).migrate(db, prefs());
    EXPECT_EQ(lus, std::vector<int>{5});
}

TEST_F(MigrationServiceTest, VersionSourcesDecideWhereTheRunStarts)
{
    struct Cas {
        const char* nom;
        QString table;          // value in _zolt_meta, empty for no table
        std::optional<int> preference;
        std::vector<int> attendues;
        int versionFinale;
    };
    // With five steps on offer, the run starts after the version found. Table 3 wins over
    // preference 5, so 4 and 5 run; "abc" gives way to preference 4, so only 5 runs; 7 is beyond
    // the last step, so nothing runs and 7 stays.
    const std::vector<Cas> cas = {
        {"table au but : rien ne tourne", "5", std::nullopt, {}, 5},
        {"table prioritaire sur la préférence", "3", 5, {4, 5}, 5},
        {"pas de table : la préférence décide", "", 5, {}, 5},
        {"table illisible : la préférence décide", "abc", 4, {5}, 5},
        {"version plus récente laissée telle quelle", "7", std::nullopt, {}, 7},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SqliteDb base;
        // The first eight characters name the file, so they must differ between cases, as "table
        // au" and "table pr" do. Two alike would open the same file, where _zolt_meta already
        // exists and can't be created again.
        base.ouvrir(dossier() + "/" + QString::fromUtf8(c.nom).left(8) + ".db");
        // base is new on each pass but the preferences are not, and migrate stores the version
        // there; without this a case would inherit the previous one's.
        prefs().remove("database_version");
        if (c.preference) prefs().setInt("database_version", *c.preference);
        if (!c.table.isEmpty()) {
            base.exec("CREATE TABLE _zolt_meta (cle TEXT PRIMARY KEY, valeur TEXT)");
            base.execute("INSERT INTO _zolt_meta VALUES ('schema_version', ?)", {c.table});
        }
        std::vector<int> faites;
        MigrationService(etapes(5, faites)).migrate(base, prefs());
        EXPECT_EQ(faites, c.attendues);
        // Checked even where no step ran: the third case starts without the table and must end
        // with 5 in it, the version its preference gave.
        EXPECT_EQ(base.scalaire("SELECT valeur FROM _zolt_meta WHERE cle='schema_version'").toString(),
                  QString::number(c.versionFinale));
    }
}

TEST_F(MigrationServiceTest, LazyTablesExistInTheirFinalFormBeforeAnyStep)
{
    std::vector<int> faites;
    MigrationService(etapes(1, faites)).migrate(db, prefs());
    for (const auto& t : schema::tablesParesseuses()) {
        // table_info gives one row per column and none for an unknown table, so the size also
        // proves that the table exists.
        const auto colonnes = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(t.nom));
        ASSERT_EQ(colonnes.size(), qsizetype(t.colonnes.size() + 1)) << t.nom;
    }
    const auto statusPaie = db.query("SELECT * FROM pragma_table_info('prestation_abonnes') WHERE name = 'status_paie'").value(0);
    EXPECT_EQ(statusPaie.value("name").toString(), "status_paie");
    EXPECT_EQ(statusPaie.value("dflt_value").toString(), "'pending'");
    EXPECT_EQ(statusPaie.value("notnull").toInt(), 1);
}

TEST_F(MigrationServiceTest, LazyColumnsAreAddedToOlderTables)
{
    db.exec("CREATE TABLE abonnes_service (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT)");
    db.exec("INSERT INTO abonnes_service (nom) VALUES ('Ancien')");
    MigrationService::ensureLazyTables(db);
    const auto ligne = db.query("SELECT * FROM abonnes_service").first();
    EXPECT_EQ(ligne.value("zone").toString(), "");
    EXPECT_TRUE(ligne.contains("password"));
    EXPECT_TRUE(ligne.contains("photo_url"));
}

TEST_F(MigrationServiceTest, TableRoutinesAreIdempotentAndAddColumnNeverThrows)
{
    MigrationService::createTableIfNotExists(db, "essai", "(id INTEGER PRIMARY KEY, a TEXT)");
    MigrationService::createTableIfNotExists(db, "essai", "(autre_definition)");
    EXPECT_EQ(db.query("PRAGMA table_info(essai)").size(), 2);
    EXPECT_THROW(MigrationService::createTableIfNotExists(db, "cassee", "(a TEXT,"), SqliteErreur);

    MigrationService::addColumnIfNotExists(db, "absente", "x", "TEXT");
    EXPECT_FALSE(db.tableExiste("absente"));
    MigrationService::addColumnIfNotExists(db, "essai", "b", "TEXT", " DEFAULT 'x'");
    MigrationService::addColumnIfNotExists(db, "essai", "b", "TEXT", " DEFAULT 'x'");
    // With a row present, a NOT NULL column without a default would have to hold NULL there, so
    // the addition of c below can't succeed.
    db.exec("INSERT INTO essai (a) VALUES ('ligne')");
    EXPECT_NO_THROW(MigrationService::addColumnIfNotExists(db, "essai", "c", "TEXT", " NOT NULL"));   // SQLite refuses
    // The three are id, a and b; c was refused without an exception reaching the caller.
    EXPECT_EQ(db.query("PRAGMA table_info(essai)").size(), 3);
}

TEST_F(MigrationServiceTest, ProgressRatioStaysWithinBounds)
{
    // A total of 0 gives 0.0 without dividing, whatever the count done; 9 of 4 would be 2.25 and
    // is held at 1.0.
    EXPECT_EQ((MigrationProgres{0, 0, {}}.ratio()), 0.0);
    EXPECT_EQ((MigrationProgres{3, 0, {}}.ratio()), 0.0);
    EXPECT_DOUBLE_EQ((MigrationProgres{1, 4, {}}.ratio()), 0.25);
    EXPECT_EQ((MigrationProgres{9, 4, {}}.ratio()), 1.0);
}

// Version 1 against its column tables: names, types, constraints and defaults, in order.
TEST_F(MigrationServiceTest, FirstVersionCreatesEveryTableExactlyAsDefined)
{
    std::vector<std::unique_ptr<Migration>> liste;
    auto programme = migrationsDuProgramme();
    // Only this step runs, so the tables are compared as version 1 leaves them, before later steps
    // could change them.
    liste.push_back(std::move(programme.front()));
    MigrationService(std::move(liste)).migrate(db, prefs());
    ASSERT_EQ(schema::tablesV1().size(), 54u);
    for (const auto& t : schema::tablesV1()) {
        const auto colonnes = db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(t.nom));
        ASSERT_EQ(colonnes.size(), qsizetype(t.colonnes.size() + 1)) << t.nom;
        EXPECT_EQ(colonnes[0].value("name").toString(), "id");
        for (size_t i = 0; i < t.colonnes.size(); ++i) {
            const auto& attendue = t.colonnes[i];
            // Row 0 is id, which the definitions don't list, so definition i is compared with row
            // i + 1.
            const auto& lue = colonnes[qsizetype(i + 1)];
            EXPECT_EQ(lue.value("name").toString(), QString::fromUtf8(attendue.nom)) << t.nom;
            EXPECT_EQ(lue.value("type").toString(), QString::fromUtf8(attendue.type)) << t.nom << "." << attendue.nom;
            const QString contrainte = QString::fromUtf8(attendue.contrainte);
            EXPECT_EQ(lue.value("notnull").toInt() == 1, contrainte.contains("NOT NULL")) << t.nom << "." << attendue.nom;
            const qsizetype d = contrainte.indexOf("DEFAULT ");
            // Takes the word after "DEFAULT ", which is eight characters long: in "NOT NULL
            // DEFAULT 0" it starts at 9, so the text from 17 gives "0". The cut at the next space
            // requires defaults that contain no space.
            const QString defaut = d < 0 ? QString() : contrainte.mid(d + 8).section(' ', 0, 0);
            EXPECT_EQ(lue.value("dflt_value").toString(), defaut) << t.nom << "." << attendue.nom;
        }
    }
    EXPECT_TRUE(db.query("SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%'").isEmpty());
}

TEST_F(MigrationServiceTest, FirstVersionFillsMissingCurrenciesOfOlderLedgers)
{
    // The ledgers exist while no version is stored, so version 1 meets tables it didn't create:
    // ventes lacks the devise column, while clients has it with NULL, blanks and a real value.
    db.exec("CREATE TABLE ventes (id INTEGER PRIMARY KEY AUTOINCREMENT, designation TEXT)");
    db.exec("INSERT INTO ventes (designation) VALUES ('a'), ('b')");
    db.exec("CREATE TABLE clients (id INTEGER PRIMARY KEY AUTOINCREMENT, client TEXT, devise TEXT)");
    db.exec("INSERT INTO clients (client, devise) VALUES ('x', NULL), ('y', '  '), ('z', 'FC')");
    prefs().setString("devise", "USD");
    std::vector<std::unique_ptr<Migration>> liste;
    auto programme = migrationsDuProgramme();
    liste.push_back(std::move(programme.front()));
    MigrationService(std::move(liste)).migrate(db, prefs());
    // group_concat skips NULL, so a row left unfilled would shorten the text to a single USD.
    EXPECT_EQ(db.scalaire("SELECT group_concat(devise) FROM ventes").toString(), "USD,USD");
    EXPECT_EQ(db.scalaire("SELECT group_concat(devise) FROM (SELECT devise FROM clients ORDER BY id)").toString(), "USD,USD,FC");
    EXPECT_EQ(db.query("PRAGMA table_info(clients)").size(), 3);   // an existing table keeps its own columns
}
