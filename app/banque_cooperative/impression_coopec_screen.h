#pragma once
#include "impression/ecran_recu_document.h"
#include <QDateTime>

namespace zolt {

// The receipt of a cooperative deposit: its summary, the A4 printed once when it opens, printed
// again on A4 or on a roll on request, and a text to share. A reprint is marked "DUPLICATA" on
// the screen, on both layouts and in the text.
class ImpressionCoopecScreen : public EcranRecuDocument {
    Q_OBJECT
public:
    ImpressionCoopecScreen(QVariantMap donnees, bool duplicata, QWidget* parent = nullptr);

    const QVariantMap& donnees = enregistrement;
    const bool duplicata;

    QString texteQr(const QDateTime& quand) const;
    QString textePartage(const QDateTime& quand) const;
};
}
