#pragma once
#include "services/migration_service.h"

namespace zolt {

// Every table whose rows go up by a flag records which of its rows are received copies, as the
// stock's two tables do: a forced resend never sends them back. A payment moves its hotel
// invoice's or its learner's figures without marking the holder to go up: the server keeps them
// from the payments it holds.
class MigrationV98 : public Migration {
public:
    int version() const override { return 98; }
    QString description() const override { return QStringLiteral("Synchronisation : les copies reçues ne remontent plus"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
