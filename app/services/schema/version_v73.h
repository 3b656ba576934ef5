#pragma once
#include "services/migration_service.h"

namespace zolt {

// The savings-and-credit accounts' triggers move an account by one statement per operation
// written, and an account written by a screen or a download reads only that account's live
// operations, not its member's whole history.
class MigrationV73 : public Migration {
public:
    int version() const override { return 73; }
    QString description() const override { return QStringLiteral("Comptes d'épargne et de crédit : totaux suivis en une écriture par opération"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
