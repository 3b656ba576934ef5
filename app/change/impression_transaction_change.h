#pragma once
#include "impression/ecran_recu_document.h"

namespace zolt {

// The receipt of one exchange operation: printed once in A4 when it opens, then again on a roll
// or in A4, or shared as text, from the operation record and the operator's name.
class ImpressionTransactionChange : public EcranRecuDocument {
    Q_OBJECT
public:
    explicit ImpressionTransactionChange(QVariantMap operation, QWidget* parent = nullptr);

    const QVariantMap& operation = enregistrement;

    // A recorded date and time as "dd/MM/yyyy HH:mm:ss"; nothing gives an empty text, a text that
    // is no date is shown as it is.
    static QString _formatDate(const QVariant& valeur);
};
}
