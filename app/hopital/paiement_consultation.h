#pragma once
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {
class Transaction;
}

namespace zolt::hopital {

// What a consultation costs and what its live receipts of the branch have paid.
struct EtatConsultation {
    bool trouvee = false;
    double cout = 0;
    double paye = 0;
};
EtatConsultation etatConsultation(const QString& iuConsultation);

struct PaiementConsultation {
    QString iuPatient;
    QString client;          // nom + " " + prenom
    QString iuConsultation;
    double montant = 0;
    QString mode = QStringLiteral("Cash");
};

// Records one payment of a consultation in one transaction: the receipt row ("FS" number, moved
// to the next free second of the branch), the paid total on the consultation with its status,
// and on the patient when it is his latest consultation (an older one leaves his figure).
// Refuses, writing nothing, an amount not above 0 or one that would take the paid total above
// the cost, and a patient the branch does not hold. Returns the receipt number, or empty with
// `erreur` set.
QString payerConsultation(const PaiementConsultation& p, QString* erreur);

// The dialog "Paiement - <names>" of a patient's latest consultation; the receipt print screen
// is pushed once a payment is recorded. True when one was.
QCoro::Task<bool> paiement(QWidget* ecran, QVariantMap patient);
}
