#pragma once
#include "services/migration_service.h"

namespace zolt {

// The lookup indexes that the shop's own screens read through: the invoices and the credit, the
// sales history and the profit of a period, the pro-forma and order histories, the customers,
// the dashboard's day, the checkout's pages and invoice numbers, the loyalty ledger, the
// catalogue, the savings members, the school's and the hospital's registers. Each was made by
// its screen on first use, so the first open of a large file paid for building it inside its
// load; here it is made once, when the file is brought up to date. The definitions are the ones
// the screens made, so a file that already has them keeps them as they are.
class MigrationV62 : public MigrationLongue {
public:
    int version() const override { return 62; }
    QString description() const override { return QStringLiteral("Index de lecture des écrans de la boutique"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
