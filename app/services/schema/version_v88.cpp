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

// The version the run began from is the file's own record, which a sign-out does not remove: a
// file a later program already brought past the previous release's version has nothing to send,
// and its rows, sent long ago, would go back up over other devices' later changes. A file that
// told no version at all is none any release of this program wrote (each records its version in
// the file at every step): what the server lacks of it already waits to go up (a new row is marked
// by every release), and a row marked again would go up over whatever another device changed
// since; nothing is marked. One statement per kind of row, in the step's savepoint: a run cut
// short marks nothing, and a run again finds the rows already marked.
void MigrationV88::upgrade(SqliteDb& db, PreferencesStore&)
{
    // The server import gives a status to the merchant's categories this device left without one:
    // it finds them through an index of their own, whatever the number of the others.
    if (db.tableExiste(QStringLiteral("categories")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_categories_sans_statut ON categories (idm) WHERE COALESCE(status, '') = ''"));
    const int depart = MigrationService::versionDeDepart(db);
    const int n = int(std::size(envois));
    avancer(0, n);
    if (depart <= 0 || depart >= premiereVersionQuiMarque) {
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
