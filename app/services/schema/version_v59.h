#pragma once
#include "services/migration_service.h"

namespace zolt {

// The products' names and barcodes cut into pieces of three characters beside the products, with
// the list of products changed since the pieces were last brought up to date: a search for a
// fragment anywhere in them finds the few products that hold it without reading the whole
// catalogue.
class MigrationV59 : public Migration {
public:
    int version() const override { return 59; }
    QString description() const override { return QStringLiteral("Produits : index des fragments de nom et de code"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
