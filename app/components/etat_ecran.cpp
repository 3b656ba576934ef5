#include "components/etat_ecran.h"
#include "navigateur.h"

namespace zolt {

bool ecranToujoursAffiche(const QWidget* ecran)
{
    if (!ecran) return false;
    auto* nav = navigateurDe(const_cast<QWidget*>(ecran));
    if (!nav) return true;
    // Screens are direct pages of the navigator; widgets inside a screen ask for their screen.
    for (const QWidget* w = ecran; w && w != nav; w = w->parentWidget())
        if (w->parentWidget() && qobject_cast<const QStackedWidget*>(w->parentWidget()) == nav) return nav->indexOf(const_cast<QWidget*>(w)) >= 0;
    return nav->indexOf(const_cast<QWidget*>(ecran)) >= 0;
}

bool ecranCourant(const QWidget* ecran)
{
    if (!ecran) return false;
    auto* nav = navigateurDe(const_cast<QWidget*>(ecran));
    if (!nav) return true;
    return nav->courant() == ecran;
}
}
