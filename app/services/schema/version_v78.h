#pragma once
#include "services/migration_service.h"

namespace zolt {

// A row found by its key within its branch (`iu = ? AND idm = ? AND id_suc = ?`) through an index
// that names all three: once the first upload pass has made the index of the branch's pending
// rows (idm, id_suc and the flag), the planner otherwise took that one, which names two of them,
// and walked every row of the branch for each write. The sales a download merges get the index
// its merge looks them up by, made at the start rather than by the first download.
class MigrationV78 : public MigrationLongue {
public:
    int version() const override { return 78; }
    QString description() const override { return QStringLiteral("Écritures : chaque ligne trouvée par sa clé dans sa succursale"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
