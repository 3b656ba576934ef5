#pragma once
#include "services/migration_service.h"

namespace zolt {

// An upgrade changes no hotel figure it cannot know: the hotel's triggers become a fresh file's,
// which count the part of an invoice's paid amount tied to no payment and give it back when a
// payment counted there takes its key; a payment certainly made here gets its key from its own
// row link. The earlier release's received-figure triggers go. A subscription formula carries an
// upload flag.
class MigrationV99 : public Migration {
public:
    int version() const override { return 99; }
    QString description() const override { return QStringLiteral("Hôtel : la mise à jour ne change aucun montant au jugé"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
