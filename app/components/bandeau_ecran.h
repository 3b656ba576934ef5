#pragma once
#include <QString>
#include <functional>

class QHBoxLayout;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;

namespace zolt {

// The dark top bar of a screen: a back arrow when a way back is given, the title (with an
// optional smaller line under it), the screen's own buttons, the product logo, then buttons
// that stand after the logo (a menu).
struct BandeauEcran {
    QWidget* barre = nullptr;
    QHBoxLayout* avantLogo = nullptr;
    QHBoxLayout* apresLogo = nullptr;
};
BandeauEcran bandeauEcran(QWidget* ecran, const QString& titre, const std::function<void()>& retour, const QString& sousTitre = {});
// A white icon button of the bar, named for readers and tests; it stays readable under the mouse.
QToolButton* boutonBarre(QWidget* parent, const QString& nom, const QString& icone);
// Keeps a white icon button of a dark bar readable under the mouse and while pressed: flat, with
// a lighter patch of the bar's own colour behind the icon. The style's own raised panel is light,
// and a white icon vanishes on it. Rules of the button's own style sheet still apply.
void survolSurBarreSombre(QToolButton* bouton);
// The menu button after the logo; its menu, for the screen's entries.
QMenu* menuBandeau(const BandeauEcran& bandeau);
// The search field under the bar, with its symbol and its hint as its name.
QLineEdit* champRecherche(QWidget* parent, const QString& indice);
}
