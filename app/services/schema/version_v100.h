#pragma once
#include "services/migration_service.h"

namespace zolt {

// The record of received copies takes only what a receiving road writes; a hotel row names its
// parent by the parent's key, and a row received before its parent is linked when it arrives.
class MigrationV100 : public Migration {
public:
    int version() const override { return 100; }
    QString description() const override { return QStringLiteral("Copies reçues : seules les réceptions les notent"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
