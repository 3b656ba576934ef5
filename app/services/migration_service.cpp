/*
 * Brings a database file from the version it records to the highest registered step, one savepoint
 * per step, and stops at the first step that fails. The version lives in the file's `_zolt_meta`
 * table and is mirrored in a preference, which is consulted only when the file gives none. A
 * second record there keeps the version an unfinished upgrade began from, across several launches.
 * While steps run, their progress goes through `ProgresMigration`, which holds the last value
 * under a mutex and signals each change.
 */
#include "services/migration_service.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include <QMutexLocker>
#include <algorithm>

namespace zolt {

double MigrationProgres::ratio() const
{
    if (total < 1) return 0.0;
    // With 2 of 4 steps done and the third at 5 parts of 10, this is (2 + 0.5) / 4 = 0.625.
    return std::clamp((double(etape) + ratioEtape()) / double(total), 0.0, 1.0);
}

double MigrationProgres::ratioEtape() const
{
    if (parties < 1) return 0.0;
    return std::clamp(double(partiesFaites) / double(parties), 0.0, 1.0);
}

ProgresMigration& ProgresMigration::instance()
{
    static ProgresMigration p;
    return p;
}

std::optional<MigrationProgres> ProgresMigration::valeur() const
{
    QMutexLocker l(&_verrou);
    return _valeur;
}

void ProgresMigration::publier(const std::optional<MigrationProgres>& p)
{
    {
        // The lock ends with this block, before the signal: a slot called directly that reads
        // `valeur` would otherwise wait forever on a mutex its own thread holds.
        QMutexLocker l(&_verrou);
        _valeur = p;
    }
    if (p)
        emit change(true, p->etape, p->total, p->libelle, p->partiesFaites, p->parties);
    else
        emit change(false, 0, 0, {}, 0, 0);
}

MigrationService::MigrationService() : MigrationService(migrationsDuProgramme()) {}

MigrationService::MigrationService(std::vector<std::unique_ptr<Migration>> etapes) : _etapes(std::move(etapes))
{
    // `versionCible` reads the last element and `migrate` runs the list from front to back, so
    // both depend on this ascending order. Steps of equal version keep the order they were given
    // in.
    std::stable_sort(_etapes.begin(), _etapes.end(),
                     [](const auto& a, const auto& b) { return a->version() < b->version(); });
}

int MigrationService::versionCible() const { return _etapes.empty() ? 0 : _etapes.back()->version(); }

void MigrationService::migrate(SqliteDb& db, PreferencesStore& prefs)
{
    const int cible = versionCible();
    const int versionTable = readDbVersion(db);
    // 0 from the file means that it told nothing, and only then does the preference count. With
    // neither, the run starts from 0.
    const int courante = versionTable > 0 ? versionTable : int(prefs.getInt(QStringLiteral("database_version")).value_or(0));

    // Done before the version test, so that a database already up to date also receives the tables
    // and columns it lacks.
    ensureLazyTables(db);

    // A file ahead of this program ends here too and keeps its higher number. The write below
    // happens only when the version came from the preference, and copies it into the file.
    if (courante >= cible) {
        if (versionTable != courante) writeDbVersion(db, courante);
        oublierDepart(db);
        journal(QStringLiteral("✅ Base de données déjà à jour (v%1)").arg(courante));
        return;
    }
    // Written outside the steps' savepoints, so that rolling back a step does not take it away,
    // and before the first step, which can then read it with `versionDeDepart`.
    noterDepart(db, courante);

    journal(QStringLiteral("🚀 Migration de v%1 vers v%2").arg(courante).arg(cible));
    // Chosen before running so that the total shown is known: from version 3, steps 2, 4, 5 and 7
    // leave 4, 5 and 7, so `n` is 3. The pointers are borrowed from `_etapes`.
    std::vector<Migration*> aFaire;
    for (const auto& e : _etapes)
        if (e->version() > courante && e->version() <= cible) aFaire.push_back(e.get());
    const int n = int(aFaire.size());
    progres().publier(MigrationProgres{0, n, QStringLiteral("Préparation…")});

    int atteinte = courante;
    int faits = 0;
    for (Migration* etape : aFaire) {
        // The log keeps what the step does; the screen says it as its user reads it, and how far
        // the step is when it tells.
        journal(QStringLiteral("📋 Migration v%1: %2").arg(etape->version()).arg(etape->description()));
        const QString libelle = etape->libelle();
        progres().publier(MigrationProgres{faits, n, libelle});
        // The upper bound is raised to 0 first because `std::clamp` requires it not to be below
        // the lower one. A step telling 12 of 10 shows as 10 of 10, and a negative total as 0 of
        // 0.
        etape->setAvancement([faits, n, libelle](int partiesFaites, int parties) {
            progres().publier(MigrationProgres{faits, n, libelle, std::clamp(partiesFaites, 0, std::max(parties, 0)), std::max(parties, 0)});
        });
        // Its destructor takes the callback back however the step ends, by success or by the
        // `break` after an error.
        struct Oublier {
            Migration* etape;
            ~Oublier() { etape->setAvancement({}); }
        } oublier{etape};
        try {
            // A step and the version it reaches take effect together or not at all: a step cut
            // short (an error, the program closed) leaves nothing half-written behind it.
            db.pointDeSauvegarde(QStringLiteral("zolt_migration"), [&] {
                etape->upgrade(db, prefs);
                writeDbVersion(db, etape->version());
            });
            // The preference mirrors the version once the run ends: the database's own record,
            // written with each step, is the one a run cut short resumes from.
            atteinte = etape->version();
        } catch (const std::exception& e) {
            journal(QStringLiteral("⚠️ Migration v%1 échouée (non bloquant) : %2").arg(etape->version()).arg(QString::fromUtf8(e.what())));
            // Later steps may build on this one, so none is tried. If 4 succeeds and 5 fails,
            // `atteinte` stays 4 and the next run takes up again at 5.
            break;
        }
        ++faits;
        progres().publier(MigrationProgres{faits, n, libelle});
    }

    // The result is held rather than thrown at once: the file's version, the column cache and the
    // end of the progress are dealt with first, so a failed preference write does not leave the
    // run shown as under way.
    const bool ecrit = prefs.setInt(QStringLiteral("database_version"), atteinte);
    writeDbVersion(db, atteinte);
    // A partial run keeps its start: begun at 3 and stopped at 4, the next run reads 4 as its
    // current version while `versionDeDepart` still answers 3.
    if (atteinte == cible) oublierDepart(db);
    DatabaseService::viderCacheColonnes();
    progres().publier(std::nullopt);
    if (!ecrit) throw std::runtime_error("écriture de la préférence database_version impossible");

    if (atteinte == cible)
        journal(QStringLiteral("✅ Migration terminée avec succès (v%1) !").arg(cible));
    else
        journal(QStringLiteral("ℹ️ Migration partielle : base en v%1 (reprise au prochain lancement)").arg(atteinte));
}

// A missing table, a missing row, text that is not a number and a failed query all give 0, which
// `migrate` takes as no answer. The table is looked up first because selecting from an absent one
// is an error.
int MigrationService::readDbVersion(SqliteDb& db)
{
    try {
        if (db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='_zolt_meta'")).isEmpty())
            return 0;
        const Lignes l = db.query(QStringLiteral("SELECT valeur FROM _zolt_meta WHERE cle = 'schema_version' LIMIT 1"));
        if (l.isEmpty()) return 0;
        bool ok = false;
        const int v = l.first().value(QStringLiteral("valeur")).toString().trimmed().toInt(&ok);
        return ok ? v : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

namespace {
const QString cleDepart = QStringLiteral("depart_mise_a_jour");
}

int MigrationService::versionDeDepart(SqliteDb& db)
{
    try {
        if (!db.tableExiste(QStringLiteral("_zolt_meta"))) return 0;
        bool ok = false;
        const int v = db.scalaire(QStringLiteral("SELECT valeur FROM _zolt_meta WHERE cle = ?"), {cleDepart}).toString().trimmed().toInt(&ok);
        return ok ? v : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void MigrationService::noterDepart(SqliteDb& db, int version)
{
    // A run cut short and taken up again began where the first one did: its record stays.
    try {
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS _zolt_meta (cle TEXT PRIMARY KEY, valeur TEXT)"));
        // The key is the table's primary key, so IGNORE leaves an earlier start in place where
        // REPLACE would overwrite it.
        db.execute(QStringLiteral("INSERT OR IGNORE INTO _zolt_meta (cle, valeur) VALUES (?, ?)"), {cleDepart, QString::number(version)});
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ Écriture de la version de départ dans la base ignorée : ") + QString::fromUtf8(e.what()));
    }
}

void MigrationService::oublierDepart(SqliteDb& db)
{
    try {
        // Read first: an open with nothing to forget takes no write lock.
        if (db.tableExiste(QStringLiteral("_zolt_meta")) && !db.query(QStringLiteral("SELECT 1 FROM _zolt_meta WHERE cle = ?"), {cleDepart}).isEmpty())
            db.execute(QStringLiteral("DELETE FROM _zolt_meta WHERE cle = ?"), {cleDepart});
    } catch (const std::exception&) {
        // Left behind, it is read by no step until a later run, which takes it up as its own start:
        // that run began from a version at least as high.
    }
}

// A failure is logged and not thrown, so the caller carries on. The number is stored as text,
// which `readDbVersion` parses back.
void MigrationService::writeDbVersion(SqliteDb& db, int version)
{
    try {
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS _zolt_meta (cle TEXT PRIMARY KEY, valeur TEXT)"));
        db.execute(QStringLiteral("INSERT OR REPLACE INTO _zolt_meta (cle, valeur) VALUES ('schema_version', ?)"),
                   {QString::number(version)});
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ Écriture version schéma dans la base ignorée : ") + QString::fromUtf8(e.what()));
    }
}

// `definitions` follows the table name directly and brings its own parentheses. A failure is
// logged and thrown again, so that a step calling this fails and is rolled back, unlike with
// `addColumnIfNotExists`, which only logs.
void MigrationService::createTableIfNotExists(SqliteDb& db, const QString& table, const QString& definitions)
{
    try {
        if (!db.tableExiste(table)) {
            db.exec(QStringLiteral("CREATE TABLE ") + table + ' ' + definitions);
            journal(QStringLiteral("✅ Table ") + table + QStringLiteral(" créée"));
        } else {
            journal(QStringLiteral("ℹ️ Table ") + table + QStringLiteral(" existe déjà"));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur création table ") + table + ": " + QString::fromUtf8(e.what()));
        throw;
    }
}

void MigrationService::addColumnIfNotExists(SqliteDb& db, const QString& table, const QString& colonne,
                                            const QString& type, const QString& defaut)
{
    try {
        if (!db.tableExiste(table)) {
            journal(QStringLiteral("ℹ️ Table %1 absente : ajout de %2 ignoré (colonne incluse à la création de la table)").arg(table, colonne));
            return;
        }
        for (const auto& l : db.query(QStringLiteral("PRAGMA table_info(") + identifiant(table) + ')')) {
            if (l.value(QStringLiteral("name")).toString() == colonne) {
                journal(QStringLiteral("ℹ️ Colonne %1 existe déjà dans %2").arg(colonne, table));
                return;
            }
        }
        // `defaut` is joined to the type with no space between, so it must begin with one:
        // "INTEGER" and " DEFAULT 0" give "INTEGER DEFAULT 0".
        db.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + colonne + ' ' + type + defaut);
        journal(QStringLiteral("✅ Colonne %1 ajoutée à %2").arg(colonne, table));
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ Ajout colonne %1 à %2 ignoré (non bloquant) : %3").arg(colonne, table, QString::fromUtf8(e.what())));
    }
}
}

#include "services/schema/tables_paresseuses.h"

namespace zolt {
void MigrationService::ensureLazyTables(SqliteDb& db)
{
    for (const auto& t : schema::tablesParesseuses()) {
        // Caught for each table, so that one that cannot be created does not keep the following
        // ones, or the columns after them, from being made.
        try {
            createTableIfNotExists(db, QString::fromUtf8(t.nom), t.definition());
        } catch (const std::exception& e) {
            journal(QString::fromUtf8(t.nom) + QStringLiteral(" ignoré : ") + QString::fromUtf8(e.what()));
        }
    }
    for (const auto& c : schema::colonnesParesseuses())
        addColumnIfNotExists(db, QString::fromUtf8(c.table), QString::fromUtf8(c.colonne), QString::fromUtf8(c.type),
                             QString::fromUtf8(c.defaut));
}
}
