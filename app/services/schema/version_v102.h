#pragma once
#include "services/migration_service.h"

namespace zolt {

// The rows this device deleted itself, by key: a later reception that writes the server's copy
// over such a row keeps it known as deleted here, so that an open count's record still names its
// deletion as made after the count.
class MigrationV102 : public Migration {
public:
    int version() const override { return 102; }
    QString description() const override { return QStringLiteral("Inventaire : les suppressions faites sur ce poste"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
