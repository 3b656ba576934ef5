#pragma once
#include "services/migration_service.h"

namespace zolt {

// The index of the three-character pieces of the learners' eleven searched columns, with the
// database's notes of the learners changed since it was last brought up to date. A keystroke of
// the learners' search finds the few learners holding a text of three characters or more through
// it instead of testing every column of every learner of the branch.
class MigrationV63 : public Migration {
public:
    int version() const override { return 63; }
    QString description() const override { return QStringLiteral("Index des fragments des apprenants"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
