#pragma once
#include "services/migration_service.h"

namespace zolt {

// The start's stock repair finds the merchant's negative opening balances, and after a correction
// those at zero, through indexes of their own: it walked every movement of the merchant (every
// opening balance, with the table's statistics) to find, on nearly every start, none. Both
// indexes hold only the opening balances they name, a few rows; a write of any other movement,
// or of an opening balance out of them, costs the test of their condition.
class MigrationV85 : public Migration {
public:
    int version() const override { return 85; }
    QString description() const override { return QStringLiteral("Stock : index des reports initiaux négatifs et nuls"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
