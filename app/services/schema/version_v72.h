#pragma once
#include "services/migration_service.h"

namespace zolt {

// A hospital stay's paid amount and the patient's stay and consultation totals kept by the
// database with every write of their rows, so that a receipt deleted from the sales history
// shows the stay as owed again.
class MigrationV72 : public Migration {
public:
    int version() const override { return 72; }
    QString description() const override { return QStringLiteral("Hôpital : totaux des séjours et des patients tenus par la base"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
