#pragma once
#include "services/migration_service.h"

namespace zolt {

// The subscribers register over tens of thousands of subscribers and prestations: the list in
// name order and the pending totals read from indexes, and rows found again by their key.
class MigrationV58 : public Migration {
public:
    int version() const override { return 58; }
    QString description() const override { return QStringLiteral("Abonnés et prestations : index du registre et des clés"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
