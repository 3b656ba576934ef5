#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// What a parking exit gives the mobile-money payment screen: the ticket's currency, and the
// recording of a confirmed payment. The screen converts the confirmed amount into the ticket's
// currency at its own rate before handing it over.
//
// A recording may be asked again after a failure (the screen's "Réessayer l'enregistrement"):
// an implementation makes its row keys once, before the first attempt, and reuses them, so a
// second attempt never records the exit twice.
class SortieParkingMobile {
public:
    virtual ~SortieParkingMobile() = default;
    // The currency the exit is cashed in; empty: the parking's own currency.
    virtual QString deviseTicket() const = 0;
    // Closes the ticket and records its cashing of that amount in that currency. Throws, with
    // a French message, when nothing or not everything was recorded.
    virtual QCoro::Task<> enregistrer(double montant, QString devise) = 0;
    // Offers the exit's receipt on the screen; its failures are the implementation's own.
    virtual QCoro::Task<> proposerRecu(QWidget* ecran, double montant, QString devise) = 0;
};
}
