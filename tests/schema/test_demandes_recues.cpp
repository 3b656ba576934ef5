// The schema step of the local-network server's request keys: the table and its index on a file
// of the version before, a second run, a failure part-way, the lookups through their indexes, and
// a table that stays on this device.
#include "aide_schema_v19_v51.h"
#include "fixture.h"
#include "services/migration_service.h"
#include "services/schema/version_v80.h"
#include "services/sqlite_db.h"
#include "services/sync_registry.h"

using namespace zolt;

namespace {

class DemandesRecues : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        db.ouvrir(dossier() + "/avant_demandes.db");
        db.exec("PRAGMA synchronous = OFF");
        prefs().remove("database_version");
        MigrationService(test::etapesDe(1, 79)).migrate(db, prefs());
        ASSERT_EQ(MigrationService::readDbVersion(db), 79);
    }
    void monter() { MigrationService(test::etapesDe(80, 80)).migrate(db, prefs()); }
    QString schema()
    {
        return db.scalaire("SELECT GROUP_CONCAT(name || ' ' || COALESCE(sql, ''), char(10)) FROM (SELECT * FROM sqlite_master ORDER BY type, name)").toString();
    }
    QString plan(const QString& sql)
    {
        const Lignes p = db.query("EXPLAIN QUERY PLAN " + sql, {"x"});
        return p.isEmpty() ? QString() : p.first().value("detail").toString();
    }
    SqliteDb db;
};

TEST_F(DemandesRecues, LaTableEtSonIndexSontFaitsUneFoisEtLesRecherchesPassentParEux)
{
    ASSERT_FALSE(db.tableExiste("demandes_reseau_recues"));
    monter();
    ASSERT_EQ(MigrationService::readDbVersion(db), 80);
    ASSERT_TRUE(db.tableExiste("demandes_reseau_recues"));
    // A repeat is found by its key, the oldest keys by their time.
    EXPECT_TRUE(plan("SELECT methode, chemin, statut, type, corps FROM demandes_reseau_recues WHERE cle = ?").contains("USING INDEX sqlite_autoindex_demandes_reseau_recues_1"))
        << plan("SELECT * FROM demandes_reseau_recues WHERE cle = ?").toStdString();
    EXPECT_TRUE(plan("DELETE FROM demandes_reseau_recues WHERE recue < ?").contains("USING INDEX idx_demandes_reseau_recues_recue"))
        << plan("DELETE FROM demandes_reseau_recues WHERE recue < ?").toStdString();
    // One answer per key.
    const QString insertion = "INSERT INTO demandes_reseau_recues (cle, methode, chemin, statut, type, corps, recue) VALUES ('K', 'POST', '/ventes', 200, "
                              "'application/json', X'7B7D', '2026-03-05T14:07:09.000')";
    db.exec(insertion);
    EXPECT_THROW(db.exec(insertion), SqliteErreur);

    // Run again, it finds them: nothing written, the schema as it was.
    const QString avant = schema();
    const qint64 ecrites = db.scalaire("SELECT total_changes()").toLongLong();
    MigrationV80().upgrade(db, prefs());
    EXPECT_EQ(db.scalaire("SELECT total_changes()").toLongLong(), ecrites);
    EXPECT_EQ(schema(), avant);
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM demandes_reseau_recues").toInt(), 1);

    // Kept on this device: no upload pass sends it.
    for (const SyncSpec& s : SyncRegistry::specs()) EXPECT_STRNE(s.table, "demandes_reseau_recues");
}

TEST_F(DemandesRecues, UneEtapeQuiEchoueEnCheminNeLaisseRienEtRepartAuLancementSuivant)
{
    // The index's name taken: the table made before it is taken back with the step.
    db.exec("CREATE TABLE idx_demandes_reseau_recues_recue (x)");
    monter();
    EXPECT_EQ(MigrationService::readDbVersion(db), 79);
    EXPECT_FALSE(db.tableExiste("demandes_reseau_recues"));

    db.exec("DROP TABLE idx_demandes_reseau_recues_recue");
    monter();
    EXPECT_EQ(MigrationService::readDbVersion(db), 80);
    EXPECT_TRUE(db.tableExiste("demandes_reseau_recues"));
}
}
