/*
 * Lays a title bar and an empty body out directly on the widget it is given, which must not have a
 * layout yet.
 */
#include "components/ecran_titre.h"
#include "components/bouton_outil.h"
#include "components/navigateur.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {
QVBoxLayout* construireEcranTitre(QWidget* ecran, const QString& titre)
{
    auto* racine = new QVBoxLayout(ecran);
    auto* barre = new QHBoxLayout;
    auto* retour = boutonOutil(ecran, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    // The navigator is looked up at the click, not when the screen is built; with none found, the
    // click does nothing.
    QObject::connect(retour, &QToolButton::clicked, ecran, [ecran] {
        if (auto* nav = navigateurDe(ecran)) nav->pop();
    });
    barre->addWidget(retour);
    auto* t = new QLabel(titre, ecran);
    t->setObjectName(QStringLiteral("titre"));
    t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    barre->addWidget(t, 1);
    racine->addLayout(barre);
    auto* corps = new QVBoxLayout;
    racine->addLayout(corps, 1);
    return corps;
}
}
