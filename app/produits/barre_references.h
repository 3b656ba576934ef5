#pragma once
#include <QString>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace zolt {

// The app bar of the product reference screens: a back arrow, the title (with a grey line under
// it when `sousTitre` is asked for, or the given widget in its place), the logo and a menu that
// the caller fills. The back arrow runs `retour`.
QMenu* barreReferences(QVBoxLayout* racine, QWidget* ecran, const QString& titre, QLabel** sousTitre, const QString& nomMenu,
                       std::function<void()> retour, QWidget* centre = nullptr);
// The back action of the screens the dashboard's menu opens: a new dashboard in their place.
std::function<void()> retourTableauDeBord(QWidget* ecran);
// The round "+" button at the foot of a list.
QPushButton* boutonAjouter(QWidget* parent, const QString& libelle);

// The data mode and the signed-in merchant and branch, read once when a screen opens; the mode
// is written to the console under the screen's name.
struct SessionProduits {
    QString mode, idm, idSuc;
    bool enLigne() const { return mode == QLatin1String("oui"); }
};
SessionProduits lireSessionProduits(const QString& ecran);

// A dimmed cover with a progress bar over the whole screen, hidden until a save shows it.
QWidget* voileProgres(QWidget* ecran, const QString& nom);

// A modal wait that a tap outside does not close, shown while an exchange with the server runs.
QWidget* attenteModale(QWidget* ecran);
}
