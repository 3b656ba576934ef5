#pragma once
#include "services/migration_service.h"

namespace zolt {

// Lays down the base tables of every sector, then makes sure the six ledgers carry a currency.
class MigrationV1 : public Migration {
public:
    int version() const override { return 1; }
    QString description() const override { return QStringLiteral("Création des tables initiales"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
