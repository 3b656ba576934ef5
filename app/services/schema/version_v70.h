#pragma once
#include "services/migration_service.h"

namespace zolt {

// A savings-and-credit member's account totals kept by the database with every write of their
// operations, so that an operation deleted or received from the server moves its account at once.
class MigrationV70 : public Migration {
public:
    int version() const override { return 70; }
    QString description() const override { return QStringLiteral("Épargne et crédit : totaux des comptes tenus par la base"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
