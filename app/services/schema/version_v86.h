#pragma once
#include "services/migration_service.h"

namespace zolt {

// A products import that meets a category it does not know asks the file, in the batch that
// writes it, whether another writer made it since the import began: the merchant's categories are
// found through an index of their own instead of a walk of every merchant's categories.
class MigrationV86 : public Migration {
public:
    int version() const override { return 86; }
    QString description() const override { return QStringLiteral("Catégories : index par commerçant"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
