#pragma once
#include "services/migration_service.h"

namespace zolt {

// A count is the shelf at its moment: a count line records what its stock counted when it was
// saved, and the count's movement carries it to the server and the other devices.
class MigrationV97 : public Migration {
public:
    int version() const override { return 97; }
    QString description() const override { return QStringLiteral("Inventaire : un comptage retient ce que son stock comptait"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
