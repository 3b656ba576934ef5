#pragma once
#include "impression/ecran_recu_document.h"

namespace zolt {

// The proof of one tax payment: printed once in A4 when it opens, then again in A4 or on a roll,
// or shared as text, from the payment record and the company's identity. Every printed form
// carries the payment's key in a QR code, which the receipt search reads back.
class ImprimerRecuTaxesScreen : public EcranRecuDocument {
    Q_OBJECT
public:
    explicit ImprimerRecuTaxesScreen(QVariantMap operation, QWidget* parent = nullptr);

    const QVariantMap& operation = enregistrement;
};
}
