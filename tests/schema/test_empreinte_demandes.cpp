// The fingerprint beside each key of the local-network server: a column added to the table the
// keys already live in, without touching the keys kept so far, made again without harm.
#include "fixture.h"
#include "services/preferences_service.h"
#include "services/schema/version_v80.h"
#include "services/schema/version_v83.h"
#include "services/sqlite_db.h"

using namespace zolt;

namespace {
class EmpreinteDemandes : public test::ZoltTest {};

TEST_F(EmpreinteDemandes, LaColonneSAjouteUneFoisEtLesClesGardeesRestentSansEmpreinte)
{
    struct Cas {
        const char* quoi;
        bool tableAvant;
    };
    for (const Cas& c : {Cas{"table des clés déjà là", true}, Cas{"table absente", false}}) {
        SCOPED_TRACE(c.quoi);
        SqliteDb db;
        db.ouvrir(dossier() + QStringLiteral("/v83_%1.db").arg(c.tableAvant));
        if (c.tableAvant) {
            demandes_recues::creer(db);
            db.execute(QStringLiteral("INSERT INTO demandes_reseau_recues (cle, methode, chemin, statut, type, corps, recue) "
                                      "VALUES ('K0123456789abcdef', 'POST', '/ventes', 200, 'application/json', '{}', '2026-03-05T14:07:09.000')"));
        }
        MigrationV83 v83;
        EXPECT_EQ(v83.version(), 83);
        v83.upgrade(db, PreferencesService::instance().init());
        // Run again (a start cut short after the step, before its version was written).
        v83.upgrade(db, PreferencesService::instance().init());
        EXPECT_EQ(db.scalaire(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('demandes_reseau_recues') WHERE name = 'empreinte'")).toInt(), 1);
        EXPECT_EQ(db.scalaire(QStringLiteral("SELECT COUNT(*) FROM demandes_reseau_recues")).toInt(), c.tableAvant ? 1 : 0);
        EXPECT_EQ(db.scalaire(QStringLiteral("SELECT COUNT(*) FROM demandes_reseau_recues WHERE empreinte IS NULL")).toInt(), c.tableAvant ? 1 : 0);
        // Still a table of this device only: nothing an upload would pick.
        for (const char* colonne : {"etat", "idm", "iu"})
            EXPECT_TRUE(db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('demandes_reseau_recues') WHERE name = ?"), {colonne}).isEmpty()) << colonne;
    }
}
}
