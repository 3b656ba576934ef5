#pragma once
#include "services/migration_service.h"

namespace zolt {

// The rows of the synchronised tables left without a row key (the categories an earlier import
// made) get one, so that the server takes them at the next upload instead of refusing them at
// every pass: the rows still to send, and those put aside after the refusals their missing key
// caused, which are sent again.
class MigrationV77 : public MigrationLongue {
public:
    int version() const override { return 77; }
    QString description() const override { return QStringLiteral("Synchronisation : une clé pour chaque ligne à envoyer"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
