#pragma once
#include "services/migration_service.h"

namespace zolt {

// Rental contracts name their item by the item's key `iu_item` beside its local number: the
// number belongs to one device's table, so a contract read back from the server finds its item
// by that key. The rental records of goods are indexed by the good's key.
class MigrationV53 : public Migration {
public:
    int version() const override { return 53; }
    QString description() const override { return QStringLiteral("Location : clé de l'article iu_item sur loc_contrats, index des fiches de location"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
