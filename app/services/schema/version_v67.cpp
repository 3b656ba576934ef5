#include "services/schema/version_v67.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/morceaux_produits.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV67> v67;
}

void MigrationV67::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (!db.tableExiste(QStringLiteral("produits"))) return;
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS produits_morceaux (morceau TEXT NOT NULL, produit TEXT NOT NULL, id INTEGER NOT NULL, "
                           "PRIMARY KEY (morceau, produit, id)) WITHOUT ROWID"));
    // The products as they are now, whatever the three-letter pieces still have to catch up: the
    // search takes out the pieces of a changed product's former texts and writes its present
    // ones, which are then already there.
    db.exec(QStringLiteral("DELETE FROM produits_morceaux"));
    morceaux::ecrire(db, QStringLiteral("SELECT id, produit, barcode FROM produits"));
}
}
