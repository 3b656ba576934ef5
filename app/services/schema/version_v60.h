#pragma once
#include "services/migration_service.h"

namespace zolt {

// The hotel's overview sums the live invoices of a branch per currency: an index by currency then
// balance, and one by currency then payment, give each sum as one range of its index, without
// touching the table or sorting. They replace the two indexes by amount alone that the overview
// made for itself.
class MigrationV60 : public Migration {
public:
    int version() const override { return 60; }
    QString description() const override { return QStringLiteral("Hôtel : index des factures par devise et montant"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
