#include "services/schema/version_v63.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV63> v63;

// The searched columns, in the search's order.
const char* const colonnesApprenants = "sexe, postnom, prenom, code, tel_mere, tel_pere, nom, tel_tutaire, section, classe, optiona";
}

void MigrationV63::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (!db.tableExiste(QStringLiteral("apprenants"))) return;
    const QString c = QString::fromLatin1(colonnesApprenants);
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS apprenants_fragments USING fts5(%1, tokenize='trigram')").arg(c));
    // As for the products' pieces: a download of thousands of learners writes one note per row,
    // and the search brings the pieces up to date in one pass before it reads them.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS apprenants_fragments_attente (id INTEGER PRIMARY KEY)"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS apprenants_fragments_ajout AFTER INSERT ON apprenants BEGIN "
                           "INSERT OR IGNORE INTO apprenants_fragments_attente (id) VALUES (NEW.id); END"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS apprenants_fragments_retrait AFTER DELETE ON apprenants BEGIN "
                           "INSERT OR IGNORE INTO apprenants_fragments_attente (id) VALUES (OLD.id); END"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS apprenants_fragments_modification AFTER UPDATE OF id, %1 ON apprenants BEGIN "
                           "INSERT OR IGNORE INTO apprenants_fragments_attente (id) VALUES (OLD.id); "
                           "INSERT OR IGNORE INTO apprenants_fragments_attente (id) VALUES (NEW.id); END")
                .arg(c));
    // The learners already there; a step run again builds the pieces afresh.
    db.exec(QStringLiteral("DELETE FROM apprenants_fragments"));
    db.exec(QStringLiteral("DELETE FROM apprenants_fragments_attente"));
    db.exec(QStringLiteral("INSERT INTO apprenants_fragments (rowid, %1) SELECT id, %1 FROM apprenants").arg(c));
}
}
