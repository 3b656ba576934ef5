#pragma once
#include "services/migration_service.h"

namespace zolt {

// The school's holder triggers (a learner, an enrolment written by a form, an import or a
// download) fire only for a holder one of whose payments is here: one without any pays one probe
// of the payments' index, and neither the sum nor the mark of the triggers' own work.
class MigrationV74 : public Migration {
public:
    int version() const override { return 74; }
    QString description() const override { return QStringLiteral("Écoles : totaux payés suivis sans frais pour un apprenant sans paiements ici"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
