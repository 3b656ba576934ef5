#include "services/schema/version_v58.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV58> v58;
}

void MigrationV58::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (!db.tableExiste(QStringLiteral("produits"))) return;
    // The pieces point at the product rows (the text is read from them) and keep where each
    // stands, so that a fragment is found as consecutive pieces without reading the rows.
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS produits_fragments USING fts5(produit, barcode, content='produits', "
                           "content_rowid='id', tokenize='trigram')"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS produits_fragments_ajout AFTER INSERT ON produits BEGIN "
                           "INSERT INTO produits_fragments (rowid, produit, barcode) VALUES (NEW.id, NEW.produit, NEW.barcode); END"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS produits_fragments_retrait AFTER DELETE ON produits BEGIN "
                           "INSERT INTO produits_fragments (produits_fragments, rowid, produit, barcode) "
                           "VALUES ('delete', OLD.id, OLD.produit, OLD.barcode); END"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS produits_fragments_modification AFTER UPDATE OF id, produit, barcode ON produits BEGIN "
                           "INSERT INTO produits_fragments (produits_fragments, rowid, produit, barcode) "
                           "VALUES ('delete', OLD.id, OLD.produit, OLD.barcode); "
                           "INSERT INTO produits_fragments (rowid, produit, barcode) VALUES (NEW.id, NEW.produit, NEW.barcode); END"));
    // The products already there; a step run again builds the pieces afresh.
    db.exec(QStringLiteral("INSERT INTO produits_fragments (produits_fragments) VALUES ('rebuild')"));
}
}
