#pragma once
#include "services/migration_service.h"

namespace zolt {

// The request each key of the local-network server came with, as a fingerprint beside the key:
// a key sent again with another request (another payment, another pupil, from another device or
// for another branch) is then refused instead of answered as the first. Local to this device,
// never synchronised. The keys kept before this step have none and are compared by their method
// and path only, as they always were.
class MigrationV83 : public Migration {
public:
    int version() const override { return 83; }
    QString description() const override { return QStringLiteral("Réseau local : chaque clé de demande liée à sa demande"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

namespace demandes_recues {
// Gives the table its fingerprint column when it lacks it (making the table first when absent);
// changes nothing when the column is there.
void ajouterEmpreinte(SqliteDb& db);
}
}
