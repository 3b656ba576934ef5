#pragma once
#include "services/parking_service.h"
#include "ventes/sortie_parking_mobile.h"
#include <QString>

namespace zolt {

// A present vehicle's exit paid by a mobile network, as the mobile-money payment screen records
// it once the customer confirmed: the ticket closed and its cashing written together (locally
// in one transaction), under keys made at the first attempt, then the receipt offered.
class SortieMobileParking : public SortieParkingMobile {
public:
    struct Ticket {
        QString id, code, plaque, devise;
        int minutes = 0;
    };
    // `reseau` is the network's name, kept as the exit's payment mode.
    SortieMobileParking(Ticket ticket, QString reseau);

    QString deviseTicket() const override { return _ticket.devise; }
    QCoro::Task<> enregistrer(double montant, QString devise) override;
    QCoro::Task<> proposerRecu(QWidget* ecran, double montant, QString devise) override;

    const OperationParking& operation() const { return _op; }

private:
    ParkingService _service;
    Ticket _ticket;
    QString _reseau;
    OperationParking _op;
    bool _prepare = false;
};
}
