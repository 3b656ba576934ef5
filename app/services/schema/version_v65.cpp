#include "services/schema/version_v65.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_liste.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV65> v65;
// On a table kept from an older program without one of the columns read, the journal sums that
// table's rows as it did before.
const QString quoiCourses = QStringLiteral("Totaux des courses");
}

void MigrationV65::upgrade(SqliteDb& db, PreferencesStore&)
{
    const totaux::TableTenue& recettes = totaux::recettesCourses();
    if (totaux::tenirOuNoter(db, recettes.tenus, recettes.definitions, quoiCourses))
        db.exec(QStringLiteral("DROP INDEX IF EXISTS idx_ventes_course"));
    const totaux::TableTenue& depenses = totaux::depensesCourses();
    if (totaux::tenirOuNoter(db, depenses.tenus, depenses.definitions, quoiCourses))
        db.exec(QStringLiteral("DROP INDEX IF EXISTS idx_depenses_course"));
}
}
