#pragma once
#include "services/migration_service.h"

namespace zolt {

// The tax home and the parking home read a merchant's rows of a period over every branch: the
// tax payments by status and date with the columns their totals need, the parking tickets by
// date and by business state, so that neither reads the rows of other days.
class MigrationV56 : public Migration {
public:
    int version() const override { return 56; }
    QString description() const override { return QStringLiteral("Taxes et parking : index par date et par état"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
