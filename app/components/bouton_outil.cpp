/*
 * Makes a flat button with a 22-pixel icon; nom becomes its object name, libelle both its tooltip
 * and its accessible name.
 */
#include "components/bouton_outil.h"
#include "components/icone.h"
#include <QToolButton>

namespace zolt {
QToolButton* boutonOutil(QWidget* parent, const QString& nom, const QString& libelle, const QString& icone)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    poserIcone(b, icone);
    b->setIconSize(QSize(22, 22));
    b->setToolTip(libelle);
    b->setAccessibleName(libelle);
    b->setAutoRaise(true);
    return b;
}
}
