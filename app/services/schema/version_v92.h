#pragma once
#include "services/migration_service.h"

namespace zolt {

// A hotel payment received from another device, which the earlier filling of the invoice's key
// linked to the invoice here of the same row number, is unlinked; the payments are counted again
// per currency and every invoice whose payments are here takes its paid amount, balance and
// status from them, those that change going up once.
class MigrationV92 : public Migration {
public:
    int version() const override { return 92; }
    QString description() const override { return QStringLiteral("Hôtel : soldes et statuts des factures suivant leurs paiements"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
