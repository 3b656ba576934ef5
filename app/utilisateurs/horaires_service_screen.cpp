/*
 * Builds a page with a back button and a title at the top and a stretch filling the rest. A click
 * on the back button looks up the navigator from this widget and pops the page.
 */
#include "utilisateurs/horaires_service_screen.h"
#include "components/bouton_outil.h"
#include "components/navigateur.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

HorairesServiceScreen::HorairesServiceScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HorairesServiceScreen"));
    auto* l = new QVBoxLayout(this);
    auto* barre = new QHBoxLayout;
    auto* retour = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retour, &QToolButton::clicked, this, [this] {
        // The lookup happens at click time; when it finds no navigator, the click does nothing.
        if (auto* nav = navigateurDe(this)) nav->pop();
    });
    barre->addWidget(retour);
    auto* titre = new QLabel(QStringLiteral("Horaires de service"), this);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    barre->addWidget(titre, 1);
    l->addLayout(barre);
    l->addStretch();
}
}
