#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// A daily marker per key and branch in the local table produits_attente. The first call of the
// day for a key in the current branch writes the marker and answers true; later calls that day
// answer false. Callers only log the answer. The table stays on this device.
class ServiceProduitEnAttente {
public:
    explicit ServiceProduitEnAttente(DatabaseService& base) : _base(base) {}

    // True when this call wrote today's marker; false when it existed already or the check
    // failed (the failure is written to the console, never raised).
    QCoro::Task<bool> fonctionVerification(QString cle);

private:
    DatabaseService& _base;
};

// The process-wide instance, made on first use with the database gateway.
ServiceProduitEnAttente& serviceProduitEnAttente();
}
