#include "capture_console.h"
#include "fixture.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/migration_service.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <tuple>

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

// The allocation count is set off when the library loads: a use of SQLite before it (another
// library's, a static of this one) would leave every allocation behind the count's mutex.
TEST_F(DatabaseServiceTest, SQLiteNeComptePasSesAllocations)
{
    ouvrirBase();
    auto& d = DatabaseService::instance();
    for (int i = 0; i < 50; ++i) d.insert("clients", {{"client", QStringLiteral("Client %1").arg(i)}});
    ASSERT_EQ(d.rawQuery("SELECT COUNT(*) AS n FROM clients").first().value("n").toInt(), 50);
    EXPECT_EQ(sqlite3_memory_used(), 0);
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

// Every road that writes a synchronised row marks it to go up, a row already sent included; the
// receiving calls write it as sent; a flag the values name is written as named. Each road on a
// table whose flag is `etat`, and on one whose `etat` is a business state beside `etat_sync`.
namespace {
// The fixture's wait, for the roads' functions.
struct Attente : test::ZoltTest {
    using ZoltTest::attendre;
};

struct RouteDEcriture {
    const char* nom;
    bool recu;
    // Writes the row keyed `iu` of `table` (it exists, marked sent, unless the road inserts it).
    std::function<void(const QString& table, const QVariantMap& valeurs, const QString& iu)> ecrire;
    bool insere = false;
};

const QString ouCle = QStringLiteral("iu = ?");

const RouteDEcriture routesDEcriture[] = {
    {"passerelle_update", false, [](const QString& t, const QVariantMap& v, const QString& iu) { bdd().update(t, v, ouCle, {iu}); }},
    {"passerelle_insert", false, [](const QString& t, const QVariantMap& v, const QString&) { bdd().insert(t, v); }, true},
    {"passerelle_insert_si_absent", false,
     [](const QString& t, const QVariantMap& v, const QString& iu) { bdd().insertSiAbsent(t, v, ouCle, {iu}); }, true},
    {"transaction_update", false, [](const QString& t, const QVariantMap& v, const QString& iu) {
         bdd().transaction([&](Transaction& tr) { tr.update(t, v, ouCle, {iu}); });
     }},
    {"transaction_update_ou_echec", false, [](const QString& t, const QVariantMap& v, const QString& iu) {
         bdd().transaction([&](Transaction& tr) { tr.updateOuEchec(t, v, ouCle, {iu}); });
     }},
    {"transaction_insert", false, [](const QString& t, const QVariantMap& v, const QString&) {
         bdd().transaction([&](Transaction& tr) { tr.insert(t, v, Conflit::Remplacer); });
     }, true},
    {"transaction_imbriquee", false, [](const QString& t, const QVariantMap& v, const QString& iu) {
         bdd().transaction([&](Transaction&) { bdd().transaction([&](Transaction& tr) { tr.update(t, v, ouCle, {iu}); }); });
     }},
    {"lot", false, [](const QString& t, const QVariantMap& v, const QString& iu) {
         Batch b = bdd().batch();
         b.update(t, v, ouCle, {iu});
         b.commit();
     }},
    {"lot_insert", false, [](const QString& t, const QVariantMap& v, const QString&) {
         Batch b = bdd().batch();
         b.insert(t, v);
         b.commit();
     }, true},
    {"ecriture_en_fond", false, [](const QString& t, const QVariantMap& v, const QString& iu) {
         Attente::attendre(ecrireEnFond(bdd().chemin(), [t, v, iu](Transaction& tr, const RapportEcriture&) { return tr.update(t, v, ouCle, {iu}); }));
     }},
    {"passerelle_recu", true, [](const QString& t, const QVariantMap& v, const QString& iu) { bdd().updateRecu(t, v, ouCle, {iu}); }},
    {"passerelle_insert_recu", true, [](const QString& t, const QVariantMap& v, const QString&) { bdd().insertRecu(t, v); }, true},
    {"transaction_recu", true, [](const QString& t, const QVariantMap& v, const QString& iu) {
         bdd().transaction([&](Transaction& tr) { tr.updateRecu(t, v, ouCle, {iu}); });
     }},
    {"transaction_insert_recu", true, [](const QString& t, const QVariantMap& v, const QString&) {
         bdd().transaction([&](Transaction& tr) { tr.insertRecu(t, v); });
     }, true},
    {"lot_recu", true, [](const QString& t, const QVariantMap& v, const QString& iu) {
         Batch b = bdd().batch();
         b.updateRecu(t, v, ouCle, {iu});
         b.commit();
     }},
    {"lot_insert_recu", true, [](const QString& t, const QVariantMap& v, const QString&) {
         Batch b = bdd().batch();
         b.insertRecu(t, v);
         b.commit();
     }, true},
};

class MarquesDesEcritures : public test::ZoltTest, public ::testing::WithParamInterface<RouteDEcriture> {};
}

TEST_P(MarquesDesEcritures, ChaqueRouteMarqueLaLigneSelonCeQuElleEcrit)
{
    ouvrirBase();
    const RouteDEcriture& r = GetParam();
    auto& sync = AutoSyncService::instance();
    // `clients` carries its flag in `etat`; `loc_contrats` keeps a business state there, its flag
    // in `etat_sync`.
    for (const auto& [table, drapeau, etat] : {std::tuple<QString, QString, QString>{"clients", "etat", {}},
                                               std::tuple<QString, QString, QString>{"loc_contrats", "etat_sync", "en_cours"}}) {
        SCOPED_TRACE(table.toStdString());
        const QString iu = table + QStringLiteral("-1");
        QVariantMap valeurs{{"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}};
        if (!etat.isEmpty()) valeurs.insert("etat", etat);
        if (!r.insere) bdd().db().execute(QStringLiteral("INSERT INTO %1 (iu, idm, id_suc, status, %2) VALUES (?, 'M1', 'S1', '0', 'ok')").arg(table, drapeau), {iu});
        sync.reinitialiser();
        r.ecrire(table, valeurs, iu);
        const QVariantMap l = bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE iu = ?").arg(table), {iu}).value(0);
        ASSERT_FALSE(l.isEmpty());
        EXPECT_EQ(l.value(drapeau).toString(), r.recu ? "ok" : "no");
        if (!etat.isEmpty()) EXPECT_EQ(l.value("etat").toString(), etat) << "l'état du contrat n'est pas le drapeau";
        // A change made here tells the synchronisation once it is in the file; a row received asks
        // for no upload.
        EXPECT_EQ(sync.debounceArme(), !r.recu);
        // A flag the values name is written as named, whichever road.
        bdd().db().execute(QStringLiteral("DELETE FROM %1").arg(table));
        if (!r.insere) bdd().db().execute(QStringLiteral("INSERT INTO %1 (iu, idm, id_suc, status, %2) VALUES (?, 'M1', 'S1', '0', 'no')").arg(table, drapeau), {iu});
        QVariantMap nomme = valeurs;
        nomme.insert(drapeau, r.recu ? "no" : "ok");
        r.ecrire(table, nomme, iu);
        EXPECT_EQ(bdd().rawQuery(QStringLiteral("SELECT %1 FROM %2 WHERE iu = ?").arg(drapeau, table), {iu}).value(0).value(drapeau).toString(),
                  r.recu ? "no" : "ok");
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, MarquesDesEcritures, ::testing::ValuesIn(routesDEcriture),
                         [](const ::testing::TestParamInfo<RouteDEcriture>& i) { return std::string(i.param.nom); });

// A transaction tells the synchronisation once committed, never before (nothing is in the file
// yet) and never after a rollback; the tables of a savepoint undone are not told.
TEST_F(DatabaseServiceTest, UneTransactionAnnonceSesLignesUneFoisValidee)
{
    ouvrirBase();
    auto& sync = AutoSyncService::instance();
    sync.reinitialiser();
    bool armeDedans = true;
    bdd().transaction([&](Transaction& t) {
        t.insert("clients", {{"client", "A"}, {"iu", "C1"}});
        armeDedans = sync.debounceArme();
    });
    EXPECT_FALSE(armeDedans);
    EXPECT_TRUE(sync.debounceArme());
    sync.reinitialiser();
    EXPECT_THROW(bdd().transaction([](Transaction& t) {
        t.update("clients", {{"tel", "1"}}, "iu = ?", {"C1"});
        throw std::runtime_error("échec");
    }), std::runtime_error);
    EXPECT_FALSE(sync.debounceArme());
    // A table outside the synchronisation is written as it is and told nothing.
    bdd().transaction([](Transaction& t) { t.insert("login", {{"email", "a@b.cd"}}); });
    EXPECT_FALSE(sync.debounceArme());
    // The outer transaction commits, its savepoint was undone: only what stayed is told, and it is.
    const QString tel = bdd().rawQuery("SELECT tel FROM clients WHERE iu = 'C1'").value(0).value("tel").toString();
    bdd().transaction([](Transaction&) {
        try {
            bdd().transaction([](Transaction& t) {
                t.update("clients", {{"tel", "2"}}, "iu = ?", {"C1"});
                throw std::runtime_error("échec");
            });
        } catch (const std::runtime_error&) {
        }
    });
    EXPECT_FALSE(sync.debounceArme());
    EXPECT_EQ(bdd().rawQuery("SELECT tel FROM clients WHERE iu = 'C1'").value(0).value("tel").toString(), tel);
}

// The demo server keeps the rows devices send as they come: its transactions add no flag, where
// the program's mark the same writes (a product's flag has no default).
TEST_F(DatabaseServiceTest, LesTransactionsDuServeurNeMarquentRien)
{
    SqliteDb& db = ouvrirBase();
    for (const auto m : {Transaction::Marques::Aucune, Transaction::Marques::Programme}) {
        const bool serveur = m == Transaction::Marques::Aucune;
        SCOPED_TRACE(serveur ? "serveur" : "programme");
        db.execute("DELETE FROM produits");
        db.execute("INSERT INTO produits (produit, iu, etat) VALUES ('A', 'P1', 'ok')");
        db.exec("BEGIN IMMEDIATE");
        Transaction t(db, nullptr, m);
        t.update("produits", {{"pv", 2}}, "iu = ?", {"P1"});
        t.insert("produits", {{"produit", "B"}, {"iu", "P2"}});
        db.exec("COMMIT");
        EXPECT_EQ(t.tablesMarquees().isEmpty(), serveur);
        EXPECT_EQ(db.scalaire("SELECT etat FROM produits WHERE iu = 'P1'").toString(), serveur ? "ok" : "no");
        const QVariant neuve = db.scalaire("SELECT etat FROM produits WHERE iu = 'P2'");
        if (serveur) EXPECT_TRUE(neuve.isNull()) << neuve.toString().toStdString();
        else EXPECT_EQ(neuve.toString(), "no");
    }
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
