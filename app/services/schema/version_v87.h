#pragma once
#include "services/migration_service.h"

namespace zolt {

// What an opening balance laid from the server's figure of a product counts beyond the rows this
// device held when it was laid: the rows of the reception that brought the figure while it runs,
// and the rows older than the part of the journal the figure came with. Kept on this device only.
class MigrationV87 : public Migration {
public:
    int version() const override { return 87; }
    QString description() const override { return QStringLiteral("Stock : ce que compte un report posé d'après le serveur"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
