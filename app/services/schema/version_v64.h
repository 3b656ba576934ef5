#pragma once
#include "services/migration_service.h"

namespace zolt {

// The passengers of a period by branch and day, each listed column carried in the index: a
// month's list reads one range of it instead of visiting a table page for each passenger (the
// table's pages hold a month's passengers among those of every other month).
class MigrationV64 : public Migration {
public:
    int version() const override { return 64; }
    QString description() const override { return QStringLiteral("Index de la liste des passagers"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
