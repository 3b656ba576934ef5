#include "services/schema/version_v65.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_tenus.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV65> v65;
// On a table kept from an older program without one of the columns read, the journal sums that
// table's rows as it did before.
const QString quoiCourses = QStringLiteral("Totaux des courses");
// Both tables keep one amount per merchant, branch, trip and currency.
const QString colonnesCourses = QStringLiteral("idm TEXT NOT NULL, id_suc TEXT NOT NULL, numero TEXT NOT NULL, devise TEXT NOT NULL, montant REAL NOT NULL DEFAULT 0");
}

void MigrationV65::upgrade(SqliteDb& db, PreferencesStore&)
{
    // A receipt line belongs to the trip whose number it carries in `tableid`; cancelled (1) and
    // deleted (3) lines never count. Restaurant tables carry their number there too: their totals
    // are kept alike and read by nothing.
    const totaux::Tenus recettes{QStringLiteral("ventes"),
                                 QStringLiteral("recettes_courses"),
                                 {totaux::cle("idm"), totaux::cle("id_suc"), {QStringLiteral("numero"), QStringLiteral("%1.tableid")}, totaux::cle("devise")},
                                 {totaux::somme(QStringLiteral("montant"), QStringLiteral("COALESCE(%1.tot_pv, 0) - COALESCE(%1.remise, 0) + COALESCE(%1.tva, 0)"))},
                                 QStringLiteral("%1.tableid IS NOT NULL AND %1.tableid <> '' AND CAST(%1.status AS TEXT) NOT IN ('1', '3')"),
                                 QStringLiteral("idm, id_suc, tableid, devise, status, tot_pv, remise, tva")};
    if (totaux::tenirOuNoter(db, recettes, colonnesCourses, quoiCourses))
        db.exec(QStringLiteral("DROP INDEX IF EXISTS idx_ventes_course"));
    // An expense of a trip names it; only live ones count.
    const totaux::Tenus depenses{QStringLiteral("depenses"),
                                 QStringLiteral("depenses_courses"),
                                 {totaux::cle("idm"), totaux::cle("id_suc"), {QStringLiteral("numero"), QStringLiteral("%1.numero_course")}, totaux::cle("devise")},
                                 {totaux::somme(QStringLiteral("montant"), QStringLiteral("COALESCE(%1.montant, 0)"))},
                                 QStringLiteral("%1.numero_course IS NOT NULL AND %1.numero_course <> '' AND CAST(%1.status AS TEXT) = '0'"),
                                 QStringLiteral("idm, id_suc, numero_course, devise, status, montant")};
    if (totaux::tenirOuNoter(db, depenses, colonnesCourses, quoiCourses))
        db.exec(QStringLiteral("DROP INDEX IF EXISTS idx_depenses_course"));
}
}
