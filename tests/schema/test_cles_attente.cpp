// The made keys of the writes that waited for a long write: a local table of their own, made
// again without harm, one row per key.
#include "fixture.h"
#include "services/preferences_service.h"
#include "services/schema/version_v81.h"
#include "services/sqlite_db.h"

using namespace zolt;

namespace {
class ClesAttente : public test::ZoltTest {};

TEST_F(ClesAttente, LaTableDesClesFaitesSeFaitUneFoisEtGardeChaqueCleUneFois)
{
    SqliteDb db;
    db.ouvrir(dossier() + "/v81.db");
    MigrationV81 v81;
    EXPECT_EQ(v81.version(), 81);
    v81.upgrade(db, PreferencesService::instance().init());
    db.execute(QStringLiteral("INSERT INTO ecritures_attente_faites (cle) VALUES ('K1')"));
    // Run again (a start cut short after the step, before its version was written): nothing lost.
    v81.upgrade(db, PreferencesService::instance().init());
    EXPECT_EQ(db.scalaire(QStringLiteral("SELECT COUNT(*) FROM ecritures_attente_faites")).toInt(), 1);
    EXPECT_EQ(db.execute(QStringLiteral("INSERT OR IGNORE INTO ecritures_attente_faites (cle) VALUES ('K1')")), 0);
    EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO ecritures_attente_faites (cle) VALUES ('K1')")), SqliteErreur);
    // Not a synchronised table: no row state, no merchant, nothing an upload would pick.
    for (const char* colonne : {"etat", "idm", "iu"})
        EXPECT_TRUE(db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('ecritures_attente_faites') WHERE name = ?"), {colonne}).isEmpty()) << colonne;
}
}
