#pragma once
#include "services/migration_service.h"

namespace zolt {

// Creates the tables that screens make on first use (rental of goods, pro-forma invoices,
// purchase orders, restaurant tables, school structure and fees, hospital) whatever screens were
// opened before, and makes them fit for the automatic upload. A table a screen already made keeps
// its columns.
class MigrationV23 : public Migration {
public:
    int version() const override { return 23; }
    QString description() const override;
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
