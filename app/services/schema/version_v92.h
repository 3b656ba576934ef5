#pragma once
#include "services/migration_service.h"

namespace zolt {

// A hotel payment whose link to its invoice the earlier filling of the invoice's key may have made
// from another device's row number loses its key until the server gives it again, save one
// certainly made here; the invoice it was counted in keeps its figures. The payments are counted
// again per currency, and every invoice whose payments' links are all known takes its paid
// amount, balance and status from them.
class MigrationV92 : public Migration {
public:
    int version() const override { return 92; }
    QString description() const override { return QStringLiteral("Hôtel : soldes et statuts des factures suivant leurs paiements"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
