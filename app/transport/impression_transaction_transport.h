#pragma once
#include "components/ecran_module.h"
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
class ImpressionTransactionTransport : public EcranModule {
    Q_OBJECT
public:
    explicit ImpressionTransactionTransport(QVariantMap ticket, QWidget* parent = nullptr);

    void _loadInfos();
    QCoro::Task<> _imprimer();
    QByteArray _createPdfThermique() const;
    QByteArray _createPdfA4() const;
    QCoro::Task<> _showFormatDialog();
    QString textePartage() const;
    void _partagerTicket();

    QString format() const { return _format; }
    void setFormat(const QString& f) { _format = f; }
    bool impressionEnCours() const { return _impression; }
    int impressions() const { return _impressions; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QVariantMap _ticket;
    QString _entreprise, _adresse, _telephone, _mention, _zolt, _operateur;
    QImage _logo;
    QString _format = QStringLiteral("thermique");
    bool _impression = false, _autoFaite = false;
    int _impressions = 0;
    QPushButton* _reimprimer;
};
}
