#pragma once
#include "impression/ecran_recu.h"
#include "impression/entete_recu.h"
#include <QDateTime>
#include <QImage>
#include <QVariantMap>

namespace zolt {

// The receipt of a payment on a rental contract: printed once on A4 when it opens, printed again
// on a roll or on A4 on request, shared as text. The receipt data is only read.
class ImpressionLocation : public EcranRecu {
    Q_OBJECT
public:
    explicit ImpressionLocation(QVariantMap recu, QWidget* parent = nullptr);

    const QVariantMap recu;

    QString devise() const;
    // The currency code, a blank and the amount in the French way ("USD 1 500,00").
    QString montant(const char* cle) const;
    // Contract, client, total paid, amount due and print time, joined by "|".
    QString texteQr(const QDateTime& quand) const;
    QString textePartageAt(const QDateTime& quand) const;

    QByteArray _createPdfA4() const;
    QByteArray _createPdfThermique() const;

private:
    ContenuRecu contenu() const;
    void loadLogo();
    void _loadInfos();

    EnteteRecu _entete;
};
}
