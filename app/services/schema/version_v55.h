#pragma once
#include "services/migration_service.h"

namespace zolt {

// The exchange and mobile-money desk reads its figures from a ledger and operation tables that
// grow by hundreds of thousands of rows: every cashier's balances come from a running total per
// cashier, branch and currency that triggers keep with each write of the ledger, and the home's
// synthesis, the statement's opening balances and the networks report read covering indexes.
class MigrationV55 : public Migration {
public:
    int version() const override { return 55; }
    QString description() const override { return QStringLiteral("Change et mobile money : soldes tenus par la base et index des synthèses"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
