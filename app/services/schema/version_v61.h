#pragma once
#include "services/migration_service.h"

namespace zolt {

// The lookup indexes that the sectors' screens read through: the trip journal, the bus rental,
// the savings operations, the card savings archive, the gym's home and registers, the hotel's
// overview, the staff attendance import, the expenses' periods, the salon's revenue and the
// stock screens. Each was made by its screen on first use, so the first open of a large file
// paid for building it inside its load; here it is made once, when the file is brought up to
// date. The indexes on the receipts table that only one sector reads hold only the rows that
// sector's reads can match, so a shop's sale does not keep them.
class MigrationV61 : public MigrationLongue {
public:
    int version() const override { return 61; }
    QString description() const override { return QStringLiteral("Index de lecture des écrans des secteurs"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
