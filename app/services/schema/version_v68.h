#pragma once
#include "services/migration_service.h"

namespace zolt {

// A school's two paid totals, the enrolment's for its year and the learner's school fee of the
// current year, kept by the database with every write of the payments they sum, whatever road
// writes, cancels or removes one; the totals that had drifted from their rows take their sums.
class MigrationV68 : public Migration {
public:
    int version() const override { return 68; }
    QString description() const override { return QStringLiteral("Écoles : totaux payés tenus par la base"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
