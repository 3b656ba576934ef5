#pragma once
#include "services/migration_service.h"

namespace zolt {

// One enrolment row per learner and school year; on a file with learners and no enrolment
// yet, the signed-in merchant's enrolment history is rebuilt from the register, the fee
// payments and the attendance.
class MigrationV27 : public Migration {
public:
    int version() const override { return 27; }
    QString description() const override
    {
        return QStringLiteral("Table inscriptions_ecole (1 ligne par élève et par année) + backfill historique");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;

private:
    static void _backfill(SqliteDb& db, PreferencesStore& prefs);
};
}
