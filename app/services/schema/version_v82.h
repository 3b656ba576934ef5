#pragma once
#include "services/migration_service.h"

namespace zolt {

// Transport registers. The rows of the destinations, seats and drivers changed here that the
// register's export has not carried to the server yet, each with the count of its changes, so
// that an export marks sent only the rows that did not change while it ran. Local to this
// device, never synchronised: the registers' tables are, and a mark among their columns would
// travel with the rows to the other devices.
class MigrationV82 : public Migration {
public:
    int version() const override { return 82; }
    QString description() const override { return QStringLiteral("Registres de transport : lignes à exporter"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
