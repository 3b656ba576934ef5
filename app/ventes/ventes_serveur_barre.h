#pragma once
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

namespace zolt {

class EcranModule;

// The bar and the search row that the tills and the cash register share.
namespace barreTill {

// The back arrow leads to the main dashboard whatever lies below.
void retourAccueil(EcranModule* ecran);
// The three-dot menu at the right of the bar, filled afresh at each opening (the rights it
// follows change while the screen stays open).
QToolButton* boutonMenu(EcranModule* ecran, const QString& nom, const std::function<void(QMenu*)>& remplir);
// A small grey line beside the title (the date, or the cart's count and the user).
QLabel* sousTitre(EcranModule* ecran, const QString& nom);
// The cart button with its line count beside the icon.
QToolButton* boutonPanier(EcranModule* ecran);
void afficherCompte(QToolButton* panier, int lignes);
// The search field between a magnifier and the scanner button, added to the screen's body.
QLineEdit* ligneRecherche(EcranModule* ecran, const QString& nom, const QString& indication, QToolButton** scanner);

// The bar and the search row of a till: the back arrow to the main dashboard, the date line, the
// cart button, the logo and the menu (filled by `remplir`); then the body emptied and the search
// field added to it. The screen connects the cart and scanner buttons.
struct Till {
    QLabel* sousTitre = nullptr;
    QToolButton* panier = nullptr;
    QToolButton* menu = nullptr;
    QLineEdit* champ = nullptr;
    QToolButton* scanner = nullptr;
};
Till construireTill(EcranModule* ecran, const std::function<void(QMenu*)>& remplir);

// A till's "Ajouter au panier" and "Vendre" buttons, disabled until a product is chosen, in a row
// added to the screen's body; the context menu of the tile list offers "Ajouter au panier" too.
struct BoutonsProduit {
    QPushButton* ajouter = nullptr;
    QPushButton* vendre = nullptr;
};
BoutonsProduit boutonsProduit(EcranModule* ecran, QListView* liste);
// Pushes the sales overview above the till; false when the overview is not available.
bool ouvrirApercu(QWidget* ecran);

// Opens the line editor for a product row of a till (its name, prices, stock, nature and pack
// size), starting from the product's cart quantity and discount; no lots. The dialog deletes
// itself and plays the tap sound when it closes; `enregistrer` receives what was validated.
void ouvrirEditeurLigne(QWidget* ecran, const QVariantMap& produit, double qtePanier, double remisePanier, bool prixModifiable,
                        bool sansStockPermis, std::function<void(double quantite, double remise, double prix, bool gros)> enregistrer);
// Pushes the sale-by-amount screen above the till for a product row and its cart quantity.
void ouvrirVenteParTotal(QWidget* ecran, const QVariantMap& produit, double qtePanier);

// Entries of a till's menu: each named by its value, with its icon and its effect.
class Entrees {
public:
    Entrees(QMenu* menu, QWidget* ecran);
    void ajouter(const QString& valeur, const QString& libelle, const QString& icone, std::function<void()> effet);
    // An entry that pushes a new screen above the till.
    void pousser(const QString& valeur, const QString& libelle, const QString& icone, std::function<QWidget*()> fabrique);
private:
    QMenu* _menu;
    QPointer<QWidget> _ecran;
};
}
}
