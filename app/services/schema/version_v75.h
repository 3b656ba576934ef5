#pragma once
#include "services/migration_service.h"

namespace zolt {

// Indexes that let every statement a write runs find its rows by the columns it names: the
// inventory's check that a product was adjusted once, the hotel's invoices by their key, and the
// others each write road looks its rows up by. The savings accounts take their operations' sums
// once more, and those received operations name are opened.
class MigrationV75 : public MigrationLongue {
public:
    int version() const override { return 75; }
    QString description() const override { return QStringLiteral("Écritures : chaque ligne trouvée par un index"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

namespace index_ecriture {
// Makes the write indexes of `table` (nothing when the table is absent or they exist): for the
// tables a screen makes on its first use, after this step has run.
void creer(SqliteDb& db, const QString& table);
}
}
