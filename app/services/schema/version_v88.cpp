#include "services/schema/version_v88.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV88> v88;

// A change the previous release left unmarked, as the file shows it: the rows of `table` that
// `condition` finds, marked in `drapeau` unless they already wait to go up. Only rows with a key
// go up.
struct Envoi {
    const char* table;
    const char* drapeau;
    const char* condition;
};

// An admission set the patient's bed and the bed's patient, a deletion the patient's status, a
// discharge the state of the stay's care lines and invoice items: none of these states is reached
// otherwise than by those writes (or received from the server, whose copy sent again is the same).
// A discharge's freeing of the patient and of his bed leaves them as a patient or a bed that was
// never taken: those are not found.
const Envoi envois[] = {
    {"patients", "etat", "status = '0' AND COALESCE(code_lit, 'no') NOT IN ('no', '')"},
    {"admissionHopital", "etat", "status = '0' AND COALESCE(codepatient, 'no') NOT IN ('no', '')"},
    {"patients", "etat", "status = '1'"},
    {"soins", "etat_sync", "etat = 'archive'"},
    {"facturepatient", "etat_sync", "etat = 'archive'"},
};
}

// The version the run began from is the preference the runner writes once its steps are done: a
// file a later program already brought past the previous release's version has nothing to send.
// Without it (a sign-out removes it) the file's origin is unknown and its rows are marked: sent
// again, a row the server already holds changes nothing there. One statement per kind of row, in
// the step's savepoint: a run cut short marks nothing, and a run again finds the rows already
// marked.
void MigrationV88::upgrade(SqliteDb& db, PreferencesStore& prefs)
{
    // The server import gives a status to the merchant's categories this device left without one:
    // it finds them through an index of their own, whatever the number of the others.
    if (db.tableExiste(QStringLiteral("categories")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_categories_sans_statut ON categories (idm) WHERE COALESCE(status, '') = ''"));
    const int depart = int(prefs.getInt(QStringLiteral("database_version")).value_or(0));
    const int n = int(std::size(envois));
    avancer(0, n);
    if (depart >= premiereVersionQuiMarque) {
        avancer(n, n);
        return;
    }
    int faits = 0;
    for (const Envoi& e : envois) {
        const QString table = QString::fromLatin1(e.table);
        const QString drapeau = QString::fromLatin1(e.drapeau);
        if (db.tableExiste(table)) {
            bool colonnes = true;
            QStringList presentes;
            for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(identifiant(table)))) presentes << c.value(QStringLiteral("name")).toString();
            for (const QString& c : {drapeau, QStringLiteral("iu"), QStringLiteral("status")}) colonnes = colonnes && presentes.contains(c);
            if (colonnes)
                db.execute(QStringLiteral("UPDATE %1 SET %2 = 'no' WHERE %3 AND %2 IS NOT 'no' AND COALESCE(iu, '') NOT IN ('', 'no', '0')")
                               .arg(identifiant(table), identifiant(drapeau), QString::fromLatin1(e.condition)));
        }
        avancer(++faits, n);
    }
}
}
