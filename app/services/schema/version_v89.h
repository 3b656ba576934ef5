#pragma once
#include "services/migration_service.h"

namespace zolt {

// What an opening balance laid from the server's figure of a product counts: the rows numbered at
// or before the position the server gave with the figure (its change numbers), whatever happens
// afterwards. The records of the previous release said it by a reception under way or a day; they
// go, and every row received afterwards counts on top of their balances. Kept on this device only.
class MigrationV89 : public Migration {
public:
    int version() const override { return 89; }
    QString description() const override { return QStringLiteral("Stock : la position du serveur que compte un report"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
