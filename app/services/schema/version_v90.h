#pragma once
#include "services/migration_service.h"

namespace zolt {

// The kept totals a reception moves on a synchronised row go up when they then differ from the
// server's figure: the records of those figures and their triggers. Kept on this device only.
class MigrationV90 : public Migration {
public:
    int version() const override { return 90; }
    QString description() const override { return QStringLiteral("Totaux : le chiffre du serveur que revoit une réception"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
