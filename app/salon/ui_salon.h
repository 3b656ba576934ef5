#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zolt {
class BarreEcran;
}

namespace zolt::salon {

// The salon's screen bar: the back arrow (running `retour`), the title with an optional grey
// line under it (its label named nomSousTitre), the menu button, then the logo.
BarreEcran* barreSalon(QWidget* ecran, const QString& titre, const QString& sousTitre, const QString& nomSousTitre,
                       std::function<void()> retour, QToolButton** menu);

// The frame of the salon's period reports: the bar (back arrow running `retour`, the title, a
// menu), a busy page and a scrolling column returned for the content, and the floating
// "Changer la période" button.
struct CadreRapportSalon {
    QStackedWidget* pages = nullptr;
    QVBoxLayout* contenu = nullptr;
    QMenu* menu = nullptr;
    QToolButton* periode = nullptr;
};
CadreRapportSalon cadreRapportSalon(QWidget* ecran, const QString& titre, std::function<void()> retour);
// Empties the column (its stretch kept last).
void viderColonne(QVBoxLayout* colonne);
// A card titled `titre` holding lines of text; each line a label named nom + index.
QWidget* carteLignes(QWidget* parent, const QString& titre, const QStringList& lignes, const QString& nom, const QString& couleur = {});
}
