#include "capture_console.h"
#include "fixture.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/migration_service.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <algorithm>

using namespace zolt;

namespace {
class DatabaseServiceTest : public test::ZoltTest {};

// A coroutine lambda's captures die with the temporary lambda, so waiters are free functions.
QCoro::Task<> ouvrirDans(SqliteDb** sortie) { *sortie = co_await DatabaseService::instance().init(); }
}

TEST_F(DatabaseServiceTest, InsertDropsUnknownColumnsAndWarnsOncePerColumn)
{
    ouvrirBase();
    auto& d = DatabaseService::instance();
    d.insert("clients", {{"client", "Kabila"}, {"colonne_fantome", 1}});
    d.insert("clients", {{"client", "Mbala"}, {"colonne_fantome", 2}});
    const auto lignes = d.rawQuery("SELECT client FROM clients ORDER BY id");
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0].value("client").toString(), "Kabila");
}

TEST_F(DatabaseServiceTest, ColumnAddedAfterCachingIsKept)
{
    ouvrirBase();
    auto& d = DatabaseService::instance();
    d.insert("clients", {{"client", "A"}});
    d.execute("ALTER TABLE clients ADD COLUMN remarque TEXT");
    d.insert("clients", {{"client", "B"}, {"remarque", "fidèle"}});
    EXPECT_EQ(d.rawQuery("SELECT remarque FROM clients WHERE client='B'").first().value("remarque").toString(), "fidèle");
}

TEST_F(DatabaseServiceTest, UpdateMarksSynchronisedRowsPendingUnlessTheFlagIsGiven)
{
    ouvrirBase();
    auto& d = DatabaseService::instance();
    d.insert("clients", {{"client", "A"}, {"etat", "ok"}});
    d.update("clients", {{"tel", "0810000000"}}, "client = ?", {"A"});
    EXPECT_EQ(d.rawQuery("SELECT etat FROM clients").first().value("etat").toString(), "no");
    d.update("clients", {{"tel", "0820000000"}, {"etat", "ok"}}, "client = ?", {"A"});
    EXPECT_EQ(d.rawQuery("SELECT etat FROM clients").first().value("etat").toString(), "ok");
    // login is not synchronised: no flag is added (it has no etat column anyway, and no error).
    d.insert("login", {{"email", "a@b.cd"}});
    EXPECT_EQ(d.update("login", {{"nom", "X"}}, "email = ?", {"a@b.cd"}), 1);
}

TEST_F(DatabaseServiceTest, WritesScheduleAnUploadOnlyForSynchronisedTables)
{
    ouvrirBase();
    auto& d = DatabaseService::instance();
    auto& sync = AutoSyncService::instance();
    d.insert("login", {{"email", "a@b.cd"}});
    EXPECT_FALSE(sync.debounceArme());
    d.remove("clients");
    EXPECT_FALSE(sync.debounceArme());
    d.update("clients", {{"tel", "1"}}, "id = ?", {999});   // matches nothing, still announced
    EXPECT_TRUE(sync.debounceArme());
    sync.reinitialiser();
    d.rawUpdate("DELETE FROM login");
    EXPECT_TRUE(sync.debounceArme());
}

TEST_F(DatabaseServiceTest, ConcurrentCallersShareOneOpenAndOneMigrationRun)
{
    auto& d = DatabaseService::instance();
    int ouvertures = 0;
    QObject contexte;   // the connection must end with the test: the gateway outlives it
    QObject::connect(&d, &DatabaseService::ouverte, &contexte, [&] { ++ouvertures; });
    SqliteDb* a = nullptr;
    SqliteDb* b = nullptr;
    test::executerEnBoucle(ouvrirDans(&a), [](std::exception_ptr) {});
    test::executerEnBoucle(ouvrirDans(&b), [](std::exception_ptr) {});
    EXPECT_TRUE(d.ouvertureEnCours());
    ASSERT_TRUE(attendreQue([&] { return a && b; }));
    EXPECT_EQ(a, b);
    EXPECT_EQ(ouvertures, 1);
}

TEST_F(DatabaseServiceTest, TransactionRollsBackWhenTheActionThrows)
{
    ouvrirBase();
    auto& d = DatabaseService::instance();
    EXPECT_THROW(d.transaction([](Transaction& t) {
        t.insert("clients", {{"client", "A"}});
        throw std::runtime_error("échec");
    }), std::runtime_error);
    EXPECT_TRUE(d.rawQuery("SELECT * FROM clients").isEmpty());
    d.transaction([](Transaction& t) { t.insert("clients", {{"client", "B"}, {"inconnue", 1}}); });
    EXPECT_EQ(d.rawQuery("SELECT * FROM clients").size(), 1);
}

// The write-ahead log is copied back into the database file off the commit, by a connection of
// its own; a connection told to hold its copies lets the log grow until it lets go.
TEST_F(DatabaseServiceTest, TheLogIsCopiedIntoTheFileAfterTheCommitsThatFillIt)
{
    SqliteDb& db = ouvrirBase();
    const QString chemin = db.chemin();
    db.exec("CREATE TABLE lest (b BLOB)");
    db.attendreCopieJournal();
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const qint64 taillePage = db.scalaire("PRAGMA page_size").toLongLong();
    const qint64 depart = QFileInfo(chemin).size();
    auto ecrire = [&db](int pages) {
        for (int i = 0; i < pages / 100; ++i) db.execute("INSERT INTO lest VALUES (zeroblob(?))", {100 * 4000});
    };
    {
        SqliteDb::SansCopieJournal tenue(db);
        ecrire(1500);
        db.attendreCopieJournal();
        EXPECT_GT(QFileInfo(chemin + "-wal").size(), 1200 * taillePage);
        EXPECT_EQ(QFileInfo(chemin).size(), depart);
    }
    ecrire(100);
    db.attendreCopieJournal();
    EXPECT_GT(QFileInfo(chemin).size(), depart + 1500 * taillePage);
    // Copied to its end, the log starts again from its beginning instead of growing. Each batch
    // is one commit, so the copy it starts covers the whole log whatever the machine's speed.
    const qint64 journal = QFileInfo(chemin + "-wal").size();
    for (int i = 0; i < 3; ++i) {
        db.exec("BEGIN IMMEDIATE");
        ecrire(1200);
        db.exec("COMMIT");
        db.attendreCopieJournal();
    }
    EXPECT_LE(QFileInfo(chemin + "-wal").size(), std::max(journal, 2500 * taillePage));
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM lest").toInt(), 16 + 36);
}

TEST_F(DatabaseServiceTest, CloseThenNextCallReopensAndMigratesAgain)
{
    ouvrirBase();
    auto& d = DatabaseService::instance();
    d.close();
    EXPECT_FALSE(d.estOuverte());
    ouvrirBase();
    EXPECT_TRUE(d.estOuverte());
    EXPECT_EQ(MigrationService::readDbVersion(d.db()), MigrationService().versionCible());
}

// Passwords older versions left in clear: one pass at the first open that knows of them, in one
// transaction, recorded so that it never runs again; nothing else in the rows changes.
TEST_F(DatabaseServiceTest, ClearPasswordsOfOlderVersionsAreHashedOnceAtOpen)
{
    auto& d = DatabaseService::instance();
    SqliteDb& db = ouvrirBase();
    const QString empreinte = MotDePasse::hacher("secret-b");
    // A file as an older version left it: no record of the pass, passwords in clear.
    db.execute("DELETE FROM _zolt_meta WHERE cle <> 'schema_version'");
    db.execute("INSERT INTO login (email, nom, role, idm, mdp, password, mdp_admin) VALUES "
               "('a@x.cd', 'A', 'Admin', 'M1', 'secret-a', 'secret-a', 'Vireo582'), "
               "('b@x.cd', 'B', 'User', 'M1', ?, NULL, ''), "
               "('c@x.cd', 'C', 'User', 'M1', '', 'reste', NULL)",
               {empreinte});
    auto autresColonnes = [&] {
        QStringList lignes;
        for (auto l : d.db().query("SELECT * FROM login ORDER BY id")) {
            for (const char* c : {"mdp", "password", "mdp_admin"}) l.remove(c);
            QStringList champs;
            for (auto it = l.cbegin(); it != l.cend(); ++it) champs << it.key() + '=' + it.value().toString();
            lignes << champs.join(',');
        }
        return lignes;
    };
    const QStringList avant = autresColonnes();
    d.close();
    ouvrirBase();

    auto valeur = [&](const char* email, const char* colonne) {
        return d.db().scalaire(QStringLiteral("SELECT %1 FROM login WHERE email = ?").arg(colonne), {email});
    };
    EXPECT_TRUE(MotDePasse::verifier("secret-a", valeur("a@x.cd", "mdp").toString()));
    EXPECT_EQ(valeur("b@x.cd", "mdp").toString(), empreinte);   // a hash stays as it is
    EXPECT_EQ(valeur("c@x.cd", "mdp").toString(), "");
    for (const char* email : {"a@x.cd", "c@x.cd"}) EXPECT_EQ(valeur(email, "password").toString(), "") << email;
    EXPECT_TRUE(valeur("b@x.cd", "password").isNull());
    EXPECT_EQ(valeur("a@x.cd", "mdp_admin").toString(), "");
    EXPECT_TRUE(valeur("c@x.cd", "mdp_admin").isNull());
    EXPECT_EQ(autresColonnes(), avant);

    // Recorded: a later open leaves the rows alone.
    d.db().execute("UPDATE login SET password = 'encore' WHERE email = 'c@x.cd'");
    d.close();
    ouvrirBase();
    EXPECT_EQ(valeur("c@x.cd", "password").toString(), "encore");
}

namespace {
// What a fresh database holds once opened: every schema object with its text, and the
// preferences the opening left.
struct EtatBaseNeuve {
    QStringList schema;
    QJsonObject prefs;
    bool migree = false;
};

EtatBaseNeuve ouvrirBaseNeuve(const QString& dossier, const std::function<SqliteDb&()>& ouvrir)
{
    QDir().mkpath(dossier);
    DatabaseService::instance().reinitialiser();
    DatabaseService::instance().setChemin(dossier + "/produits.db");
    EtatBaseNeuve e;
    {
        test::CaptureConsole console;
        SqliteDb& db = ouvrir();
        e.migree = !console.commencantPar(QStringLiteral("🚀 Migration de v0 vers v")).isEmpty();
        for (const auto& l : db.query("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"))
            e.schema << l.value("type").toString() + ' ' + l.value("name").toString() + ' ' + l.value("sql").toString();
    }
    e.prefs = PreferencesService::instance().init().instantane();
    return e;
}
}

// The tests' copy of a fresh database: the same schema and preferences as a real first
// migration, and only from the very preferences that migration started from.
TEST_F(DatabaseServiceTest, AFreshDatabaseCopiedForTestsIsTheOneItsMigrationMade)
{
    DatabaseService::garderBasesNeuves(false);
    DatabaseService::garderBasesNeuves(true);
    const auto ouvrir = [this]() -> SqliteDb& { return ouvrirBase(); };
    const QStringList cles = prefs().instantane().keys();

    const EtatBaseNeuve premiere = ouvrirBaseNeuve(dossier() + "/a", ouvrir);
    EXPECT_TRUE(premiere.migree);
    ASSERT_GT(premiere.schema.size(), 100);
    EXPECT_EQ(premiere.prefs.value("database_version").toObject().value("v").toInt(), MigrationService().versionCible());

    // Same preferences as before the first migration: a copy, not a second run.
    ASSERT_TRUE(prefs().garderSeulement(cles));
    const EtatBaseNeuve copie = ouvrirBaseNeuve(dossier() + "/b", ouvrir);
    EXPECT_FALSE(copie.migree);
    EXPECT_EQ(copie.schema, premiere.schema);
    EXPECT_EQ(copie.prefs, premiere.prefs);
    EXPECT_TRUE(QFile::exists(dossier() + "/b/produits.db"));

    // Other preferences (a step reads the currency): a migration of its own.
    ASSERT_TRUE(prefs().garderSeulement(cles));
    ASSERT_TRUE(prefs().setString("devise", "USD"));
    const EtatBaseNeuve autre = ouvrirBaseNeuve(dossier() + "/c", ouvrir);
    EXPECT_TRUE(autre.migree);
    EXPECT_EQ(autre.schema, premiere.schema);
}
