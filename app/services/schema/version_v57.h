#pragma once
#include "services/migration_service.h"

namespace zolt {

// The exchange operations are found again by their key when a period's copy comes back from the
// server: without an index each of a year's rows read the whole table.
class MigrationV57 : public Migration {
public:
    int version() const override { return 57; }
    QString description() const override { return QStringLiteral("Opérations de change : index par clé"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
