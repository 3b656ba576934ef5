#pragma once
#include "transport/ecran_recu_module.h"
#include <QImage>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace zolt {

// The services of a ticket: one entry per map of its list, with its label, amount and currency.
QVariantList servicesDuTicket(const QVariantMap& ticket);
// The text put in the ticket's QR codes.
QString texteVerificationTicket(const QVariantMap& ticket, const QDateTime& quand);

// The ticket shown after a sale: printed once in A4 when the screen opens, then printed again
// on a roll or in A4, or shared as text.
class ImpressionTransactionTransport : public EcranRecuModule {
    Q_OBJECT
public:
    explicit ImpressionTransactionTransport(QVariantMap ticket, QWidget* parent = nullptr);

    void _loadInfos();
    QByteArray _createPdfThermique() const;
    QByteArray _createPdfA4() const;
    QByteArray pdfRouleau() const override { return _createPdfThermique(); }
    QByteArray pdfA4() const override { return _createPdfA4(); }
    QString textePartage() const override;
    void _partagerTicket() { partager(); }

protected:
    bool aImprimer() const override { return !_ticket.isEmpty(); }

private:
    QVariantMap _ticket;
    QString _entreprise, _adresse, _telephone, _mention, _zolt, _operateur;
};
}
