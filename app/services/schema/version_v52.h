#pragma once
#include "services/migration_service.h"

namespace zolt {

// The care lines and billed items of a hospital stay keep the stay's state in `etat` ("no" or
// "0" open, "archive" closed); the upload gets its own flag `etat_sync`, so that a line the
// server acknowledged still reads as part of the open stay.
class MigrationV52 : public Migration {
public:
    int version() const override { return 52; }
    QString description() const override
    {
        return QStringLiteral("Hôpital : drapeau d'envoi etat_sync distinct de l'état du séjour (soins, facturepatient)");
    }
    void upgrade(SqliteDb& db, PreferencesStore& prefs) override;

    // The step for one table, also run by the screens' own creation of a missing table.
    // `ouvert` is the stay state of an open row ("no" for care lines, "0" for billed items).
    static void separerDrapeau(SqliteDb& db, const QString& table, const QString& ouvert);
};
}
