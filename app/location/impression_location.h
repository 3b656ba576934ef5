#pragma once
#include "impression/ecran_recu_document.h"
#include <QDateTime>

namespace zolt {

// The receipt of a payment on a rental contract: printed once on A4 when it opens, printed again
// on a roll or on A4 on request, shared as text. The receipt data is only read.
class ImpressionLocation : public EcranRecuDocument {
    Q_OBJECT
public:
    explicit ImpressionLocation(QVariantMap recu, QWidget* parent = nullptr);

    const QVariantMap& recu = enregistrement;

    QString textePartageAt(const QDateTime& quand) const;
};
}
