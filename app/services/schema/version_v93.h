#pragma once
#include "services/migration_service.h"

namespace zolt {

// What the server holds of a stock movement or a sale line that a change made here keeps waiting
// to go up: the row's state as it was last sent or received, recorded by triggers when a change
// here first makes it wait, and dropped when the row is marked sent or received again. A balance
// laid from the server's figure counts that state, which the figure already counts, and not the
// change waiting here, which counts on top.
class MigrationV93 : public Migration {
public:
    int version() const override { return 93; }
    QString description() const override { return QStringLiteral("Stock : l'état que le serveur tient des lignes en attente d'envoi"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
