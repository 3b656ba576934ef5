#pragma once
#include "services/migration_service.h"

namespace zolt {

// The keys of the writes that waited for a long write in the side file beside the database, each
// written in the same transaction as that write's rows: at the start after a kill, an entry whose
// key is here was made and is only removed. Local to this device, never synchronised.
class MigrationV81 : public Migration {
public:
    int version() const override { return 81; }
    QString description() const override { return QStringLiteral("Écritures en attente : clés des écritures faites"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
