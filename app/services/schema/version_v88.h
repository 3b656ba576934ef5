#pragma once
#include "services/migration_service.h"

namespace zolt {

// The previous release wrote some changes of synchronised rows without marking them to go up, so
// they never reached the server and the next download undid them here. Where the file still shows
// such a change, the rows are marked once, and the next upload pass sends them: the hospital's live
// admissions (the patients in a bed and the beds holding them), its deleted patients, and the care
// lines and invoice items of its discharged stays. The merchant's categories without status get an
// index of their own, which the server import's repair of them reads.
class MigrationV88 : public Migration {
public:
    int version() const override { return 88; }
    QString description() const override { return QStringLiteral("Envoi : les changements que la version précédente n'a pas marqués"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;

    // The first schema version whose program marks every write of a synchronised row: a file
    // that started this run at it or later holds no unmarked change.
    static constexpr int premiereVersionQuiMarque = 85;
};
}
