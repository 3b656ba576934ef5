#pragma once
#include <QList>
#include <QVariantMap>
#include <functional>
#include <memory>

class QLineEdit;
class QObject;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zolt {

namespace carte { struct Pages; struct Contenu; }
class ModeleCartesDepenses;

// The body the two expense screens share: a search field, the list of expense cards (a
// spinner while loading, a note when empty, a thin bar while an upload runs), "Supprimer" and
// "Imprimer" for the selected row (also in the row's context menu; Delete asks as a swipe
// does) and the floating add button.
struct ListeDepenses {
    QLineEdit* recherche = nullptr;
    ModeleCartesDepenses* modele = nullptr;
    std::shared_ptr<carte::Pages> pages;
    QProgressBar* barreEnvoi = nullptr;
    QPushButton* supprimer = nullptr;
    QPushButton* imprimer = nullptr;
    QToolButton* ajouter = nullptr;

    struct Actions {
        std::function<void(const QString& rechercheMinuscule)> rechercher;
        std::function<void(bool balayage)> supprimer;
        std::function<void()> imprimer;
        std::function<void()> ajouter;
    };
    // Lays the search field at the top of the layout given and the rest at its end.
    void construire(QWidget* ecran, QVBoxLayout* corps, const QString& libelleAjout, Actions actions, QVBoxLayout* avantListe = nullptr);
    // The selected row, when shown.
    QVariantMap choisie() const;
    // Refills the cards; rows that fail the test stay in the list, hidden.
    void remplir(const QList<QVariantMap>& lignes, const std::function<bool(const QVariantMap&)>& visible, bool typeEtMode, bool chargement);
    // The same over `n` rows: each one's card and its row by column name, made when the view
    // paints it or the row is chosen (so both hold what they read), and whether it shows.
    void remplir(int n, std::function<carte::Contenu(int)> carteDe, std::function<QVariantMap(int)> ligneDe,
                 const std::function<bool(int)>& visible, bool chargement);
    void envoi(bool enCours);
    // Keeps the add button at the bottom right of the screen.
    void placerAjout(QWidget* ecran);
};
}
