#pragma once
#include "services/migration_service.h"

namespace zolt {

// The stock movements and sale lines this device holds exactly as it last received them from the
// server, with nothing of its own in them: recorded by triggers when a reception writes the row,
// dropped when a change here first makes it wait, or when it goes. A forced resend of a period
// leaves those rows alone: sent again, such a copy could only replace a newer state the server
// holds (another device's deletion of the sale, its change of the movement) with this older one.
class MigrationV94 : public Migration {
public:
    int version() const override { return 94; }
    QString description() const override { return QStringLiteral("Stock : les lignes tenues telles que le serveur les a données"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
