#pragma once
#include <QDialog>
#include <QList>
#include <QVariantMap>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace zolt {

// The one cart-line editor of every till: quantity, discount, unit price, the wholesale price
// and, for the shop sales screen, the lot to draw from. It writes nothing: the result goes to a
// callback, and the dialog closes without waiting for the callback's work.
class ModifyProductDialog : public QDialog {
    Q_OBJECT
public:
    using Enregistrer = std::function<void(double quantite, double remise, double prix, bool gros)>;
    using EnregistrerLot = std::function<void(double quantite, double remise, double prix, bool gros, QString lot, QString dateLot)>;

    struct Entrees {
        QString titre;
        double quantite = 0;          // in the cart, in pieces
        double remise = 0;            // now on the product's line
        double remiseProduit = 0;     // shown instead when the current discount is exactly 0
        double prixGros = 0;          // per wholesale unit
        double prix = 0;              // retail, per piece
        double stock = 0;             // not counting the cart
        QString nature;
        double parGros = 0;           // pieces per wholesale unit; 0 or less: none
        bool prixModifiable = false;
        bool sansStockPermis = false;
        Enregistrer enregistrer;
        QList<QVariantMap> lots;      // numero_lot, date_expiration, restant
        EnregistrerLot enregistrerLot;  // given: receives the result instead of `enregistrer`
    };

    explicit ModifyProductDialog(Entrees e, QWidget* parent = nullptr);

    QLineEdit* champQuantite() const { return _qteController; }
    QLineEdit* champRemise() const { return _remiseController; }
    QLineEdit* champPrix() const { return _pvController; }
    QCheckBox* caseGros() const { return _caseGros; }
    QComboBox* choixLot() const { return _lot; }
    QLabel* erreurQuantite() const { return _erreur; }
    bool grosApplique() const { return _gros; }

    // A number as the fields show it: at least one decimal (2 shows as 2.0).
    static QString texteNombre(double v);

private:
    void _loadPreferences();
    void _togglePrice();
    void verifierQuantite();
    void valider();
    bool limiteStock() const;

    Entrees _e;
    QLineEdit* _qteController;
    QLineEdit* _remiseController;
    QLineEdit* _pvController;
    QLabel* _erreur;
    QCheckBox* _caseGros = nullptr;
    QComboBox* _lot = nullptr;
    bool _gros = false;
};
}
