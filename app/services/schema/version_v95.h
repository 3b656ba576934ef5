#pragma once
#include "services/migration_service.h"

namespace zolt {

// The hotel payments' triggers work out their invoice's paid amount, balance and status from the
// invoice's kept entries read once each: the same figures as before, at a row's cost.
class MigrationV95 : public Migration {
public:
    int version() const override { return 95; }
    QString description() const override { return QStringLiteral("Hôtel : paiements comptés sur leur facture à moindre coût"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
