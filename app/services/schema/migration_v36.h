#pragma once
#include "services/migration_service.h"

namespace zolt {

// The eleven tables of the hotel, apartment and rental-of-goods sectors, each with the index its
// lists read.
class MigrationV36 : public Migration {
public:
    int version() const override { return 36; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;

private:
    // Creates one table (a failure fails the version) and its index (a failure is only logged).
    static void _t(SqliteDb& db, const QString& table, const QString& colonnes, const QString& colonnesIndex);
};
}
