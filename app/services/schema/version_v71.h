#pragma once
#include "services/migration_service.h"

namespace zolt {

// The school's, the consultations' and the savings-and-credit accounts' kept totals follow their
// rows by each row's own amount, fire only for the rows they keep, and leave a total none of
// whose rows is here as it came. Replaces the triggers that versions 68 to 70 made.
class MigrationV71 : public MigrationLongue {
public:
    int version() const override { return 71; }
    QString description() const override { return QStringLiteral("Totaux tenus : suivis ligne à ligne, gardés sans leurs lignes"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
