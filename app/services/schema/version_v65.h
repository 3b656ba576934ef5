#pragma once
#include "services/migration_service.h"

namespace zolt {

// The trip journal's revenue and expenses per trip and currency, kept by the database beside the
// receipts and the expenses with each of their writes: a month's journal reads one row per trip
// and currency instead of summing the hundreds of thousands of receipt lines of its trips.
class MigrationV65 : public Migration {
public:
    int version() const override { return 65; }
    QString description() const override { return QStringLiteral("Totaux des courses tenus par la base"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
