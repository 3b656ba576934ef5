#pragma once
#include "impression/ecran_recu.h"
#include "impression/entete_recu.h"
#include <QImage>
#include <QVariantMap>

namespace zolt {

// The proof of one tax payment: printed once in A4 when it opens, then again in A4 or on a roll,
// or shared as text. It reads no table: everything comes from the payment record and the
// company's identity. Every printed form carries the payment's key in a QR code, which the
// receipt search reads back.
class ImprimerRecuTaxesScreen : public EcranRecu {
    Q_OBJECT
public:
    explicit ImprimerRecuTaxesScreen(QVariantMap operation, QWidget* parent = nullptr);

    const QVariantMap operation;

    QString textePartage() const;
    QByteArray _createPdfA4() const;
    QByteArray _createPdfThermique() const;

private:
    ContenuRecu contenu() const;
    void _loadInfos();
    QString texte(const char* cle) const;
    QString agent() const;
    QString total() const;

    EnteteRecu _entete;
    QString _succursale;
};
}
