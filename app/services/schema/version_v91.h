#pragma once
#include "services/migration_service.h"

namespace zolt {

// A hotel payment names its invoice by the invoice's key, so that every device sums an invoice's
// payments: the column, filled from the local link where the invoice is here, its index, the
// triggers that keep the invoice's paid amount, and the reception's records of that amount.
class MigrationV91 : public Migration {
public:
    int version() const override { return 91; }
    QString description() const override { return QStringLiteral("Hôtel : la clé de la facture d'un paiement"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
