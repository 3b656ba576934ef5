#include "components/bouton_outil.h"
#include <QToolButton>

namespace zolt {
QToolButton* boutonOutil(QWidget* parent, const QString& nom, const QString& libelle, const QString& symbole)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setText(symbole);
    b->setToolTip(libelle);
    b->setAccessibleName(libelle);
    b->setAutoRaise(true);
    return b;
}
}
