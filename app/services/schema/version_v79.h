#pragma once
#include "services/migration_service.h"

namespace zolt {

// Savings and credit. A download merges thousands of a member's operations in one transaction:
// the members' figures are made anew in the form such a merge moves itself, their triggers
// standing aside while it runs (each row's statement then no longer pays a journal that grew with
// the transaction). And an operation deleted here is kept to send until the server has it: the
// operations get the mark of what waits to be sent, every row already there waiting once.
// The figures are counted again over every operation of the file: the start screen says it.
class MigrationV79 : public MigrationLongue {
public:
    int version() const override { return 79; }
    QString description() const override { return QStringLiteral("Épargne et crédit : fusion des opérations en bloc, suppressions gardées jusqu'à leur envoi"); }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;
};
}
