#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include <QApplication>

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

bool toucheDuFormulaire(const QWidget* ecran, const QObject* destinataire)
{
    if (!ecranToujoursAffiche(ecran) || !ecranCourant(ecran)) return false;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    const auto* recu = qobject_cast<const QWidget*>(destinataire);
    if (!recu) return false;
    // A key nobody takes climbs from the focused field up to the window: when it reaches the
    // window, where it started (the window's focused field) is what counts.
    const QWidget* fenetre = ecran->window();
    const QWidget* origine = recu;
    if (recu == fenetre && fenetre->focusWidget()) origine = fenetre->focusWidget();
    // With no focused field the key goes to the window itself, which also means this screen.
    return origine == ecran || origine == fenetre || ecran->isAncestorOf(origine);
}
}
