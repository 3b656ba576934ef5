#pragma once
#include "services/migration_service.h"

namespace zolt {

// A consultation's paid amount kept by the database with every write of its receipts, so that a
// receipt deleted from the sales history no longer leaves it above them.
class MigrationV69 : public Migration {
public:
    int version() const override { return 69; }
    QString description() const override { return QStringLiteral("Hôpital : total payé des consultations tenu par la base"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
