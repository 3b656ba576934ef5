#include "services/schema/version_v98.h"
#include "services/schema/copies_recues.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_ecole.h"
#include "services/schema/totaux_hotel.h"
#include "services/schema/totaux_recus.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV98> v98;
}

// Triggers only: a run again makes the same ones, no figure is counted again and no row's flag
// changes. The rows held when the step runs get no record of received copies: nothing here says
// whether they came from the server as they are, so a forced resend sends them as before. The
// hotel's and the school's totals keep their figures and move as before, without marking their
// holder to go up; a fresh file and an upgraded one end with the same triggers.
void MigrationV98::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 2);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS copies_recues (tbl TEXT NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (tbl, id)) WITHOUT ROWID"));
    copies_recues::tenirTout(db);
    avancer(1, 2);
    totaux_hotel::remplacerTriggers(db);
    totaux_ecole::remplacerTriggers(db);
    totaux_recus::tenir(db);
    avancer(2, 2);
}
}
