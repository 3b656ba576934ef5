#pragma once
#include "services/migration_service.h"

namespace zolt {

// A count made here keeps, after its validation, what this device does in its own minute: a sale
// (or a movement that carries its time) made here in that minute, and a deletion made here in it,
// join the count's record of the rows made or changed here after it, and the count goes up again.
class MigrationV101 : public Migration {
public:
    int version() const override { return 101; }
    QString description() const override { return QStringLiteral("Inventaire : la minute du compte après sa validation"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
