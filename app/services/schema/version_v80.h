#pragma once
#include "services/migration_service.h"

namespace zolt {

// What the local-network server answered to each creating request that carried its sender's key
// (a client device's school payment, a learner added): a request sent again under that key, by
// the network layer after a dropped connection or by the user after a lost answer, gets the first
// answer instead of making its rows again. Kept on this device only, never sent to the server.
class MigrationV80 : public Migration {
public:
    int version() const override { return 80; }
    QString description() const override { return QStringLiteral("Réseau local : chaque demande d'un appareil faite une fois"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};

namespace demandes_recues {
inline constexpr const char* table = "demandes_reseau_recues";
// Makes the table and its index when absent; changes nothing when they are there.
void creer(SqliteDb& db);
}
}
