#pragma once
#include "impression/ecran_recu_document.h"

namespace zolt {

// The receipt of a card sale, a deposit or a withdrawal: its lines on screen, the A4 printed once
// when it opens, printed again on A4 or on a roll, and shared as text, from the fields it is given
// and the company's identity.
class ImprimerCarteEpargne : public EcranRecuDocument {
    Q_OBJECT
public:
    explicit ImprimerCarteEpargne(QVariantMap donnees, QWidget* parent = nullptr);

    const QVariantMap& donnees = enregistrement;

    QString _type() const;
    QString _titre() const;
    // The receipt's label and value lines, shared by the screen and both layouts.
    QList<QPair<QString, QString>> _lignes() const;
};
}
