#pragma once
#include "services/migration_service.h"

namespace zolt {

// The products' names and barcodes cut into pieces of six characters, each kept with the
// product's name: a search for a fragment of six characters or more walks the products that
// hold its rarest piece in the order of their names, so its page costs the same whatever the
// size of the catalogue. The pieces follow the products through the list of products changed
// since the last search, as the three-letter pieces do.
class MigrationV67 : public Migration {
public:
    int version() const override { return 67; }
    QString description() const override { return QStringLiteral("Produits : morceaux de nom et de code rangés par nom"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
