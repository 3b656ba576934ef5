#pragma once
#include "impression/ecran_recu.h"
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
class ImpressionTransactionTransport : public EcranRecu {
    Q_OBJECT
public:
    explicit ImpressionTransactionTransport(QVariantMap ticket, QWidget* parent = nullptr);

    void _loadInfos();
    QByteArray _createPdfThermique() const;
    QByteArray _createPdfA4() const;
    QString textePartage() const;

private:
    ContenuRecu contenu() const;
    QVariantMap _ticket;
    QImage _logo;
    QString _entreprise, _adresse, _telephone, _mention, _zolt, _operateur;
};
}
