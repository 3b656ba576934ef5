#pragma once
#include "impression/ecran_recu_document.h"

namespace zolt {

// The receipt of one agent deposit or withdrawal: printed once in A4 when it opens, then again
// on a roll or in A4, or shared as text, from the receipt record and the operator's name.
class ImpressionOperation : public EcranRecuDocument {
    Q_OBJECT
public:
    explicit ImpressionOperation(QVariantMap recu, QWidget* parent = nullptr);

    const QVariantMap& operation = enregistrement;
};
}
