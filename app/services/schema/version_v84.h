#pragma once
#include "services/migration_service.h"

namespace zolt {

// Transport registers. Their export now carries what the background synchronisation carries,
// the rows whose upload flag says "no", and the server keeps one copy of each row for both
// roads; the export's own marks (version 82) go. In a file of any earlier program the flag
// already tells what the server lacks: every change made here (a register's form, a deletion, a
// seat sold or freed) set it to "no", and only an acknowledged upload or a received row set it
// to "ok". A row merely refreshed by an earlier import was flagged "no" too, but its background
// upload followed within seconds on the same connection; one whose upload never came cannot be
// told from a change made here, and goes up as the earlier program would have sent it. A row
// marked by version 82 and flagged "ok" is on the server already.
class MigrationV84 : public Migration {
public:
    int version() const override { return 84; }
    QString description() const override { return QStringLiteral("Registres de transport : l'export suit le drapeau d'envoi"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
