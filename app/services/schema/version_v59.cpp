#include "services/schema/version_v59.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV59> v59;
}

void MigrationV59::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (!db.tableExiste(QStringLiteral("produits"))) return;
    // The pieces keep where each stands, so that a fragment is found as consecutive pieces, and
    // a copy of the two texts, so that a product's former pieces can be taken out by its row
    // number alone.
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS produits_fragments USING fts5(produit, barcode, tokenize='trigram')"));
    // Writing the pieces of one product at a time costs the index a write of its own each time
    // (a sheet of 20,000 products took seconds more): the database only notes which products
    // changed, and the search brings the pieces up to date in one pass before it reads them.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS produits_fragments_attente (id INTEGER PRIMARY KEY)"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS produits_fragments_ajout AFTER INSERT ON produits BEGIN "
                           "INSERT OR IGNORE INTO produits_fragments_attente (id) VALUES (NEW.id); END"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS produits_fragments_retrait AFTER DELETE ON produits BEGIN "
                           "INSERT OR IGNORE INTO produits_fragments_attente (id) VALUES (OLD.id); END"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS produits_fragments_modification AFTER UPDATE OF id, produit, barcode ON produits BEGIN "
                           "INSERT OR IGNORE INTO produits_fragments_attente (id) VALUES (OLD.id); "
                           "INSERT OR IGNORE INTO produits_fragments_attente (id) VALUES (NEW.id); END"));
    // The products already there; a step run again builds the pieces afresh.
    db.exec(QStringLiteral("DELETE FROM produits_fragments"));
    db.exec(QStringLiteral("DELETE FROM produits_fragments_attente"));
    db.exec(QStringLiteral("INSERT INTO produits_fragments (rowid, produit, barcode) SELECT id, produit, barcode FROM produits"));
}
}
