#pragma once
#include "services/migration_service.h"

namespace zolt {

// The tax payments' amounts per merchant, branch, day and currency, kept by the database with
// each write of a payment: the home's monthly trend reads a row per day instead of summing every
// payment of the merchant's history at each load.
class MigrationV66 : public Migration {
public:
    int version() const override { return 66; }
    QString description() const override { return QStringLiteral("Totaux journaliers des taxes tenus par la base"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
