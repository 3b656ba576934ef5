#pragma once
#include "services/migration_service.h"

namespace zolt {

// The exchange desk's cash balances are read from the ledger on every exchange: a covering
// index answers a cashier's balance, and every cashier's, without reading the ledger's rows.
class MigrationV54 : public Migration {
public:
    int version() const override { return 54; }
    QString description() const override { return QStringLiteral("Change : index couvrant des soldes de caisse"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
