#pragma once
#include "services/migration_service.h"

namespace zolt {

// A savings-and-credit member's page shows his live operations per currency, of every type: the
// database keeps those totals beside the operations, counted once here from the rows already
// there, so that the page reads them without summing his history.
// Its count walks every operation of the file: the start screen says it in a shop's words.
class MigrationV76 : public MigrationLongue {
public:
    int version() const override { return 76; }
    QString description() const override { return QStringLiteral("Épargne et crédit : totaux de chaque membre par devise"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
