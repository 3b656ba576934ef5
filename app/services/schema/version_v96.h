#pragma once
#include "services/migration_service.h"

namespace zolt {

// A product is found by its key on every receiving road (its index), and the changes of its code
// are recorded for good: this product of the branch held that code and holds the other since then.
class MigrationV96 : public Migration {
public:
    int version() const override { return 96; }
    QString description() const override { return QStringLiteral("Produits : trouvés par leur clé, changements de code retenus"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
