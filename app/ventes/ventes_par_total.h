#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "services/nombres.h"
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace zolt {

struct InscriptionEcriture;

// The amount typed on a keypad: "0" at first; a digit replaces a lone "0"; a second point is
// ignored; erasing the last character of a one-character text gives "0".
struct SaisieMontant {
    QString texte = QStringLiteral("0");
    void touche(const QString& t);
    void effacer();
    // The amount to the cent under the bound of typed amounts; a refusal carries its reason.
    nombres::Saisie lue() const;
    double valeur() const;   // 0 when refused
};

// Builds the 4 x 3 keypad (digits, point, erase) and routes its keys; the keys are named
// "touche_<label>" and "effacer".
QGridLayout* claviersMontant(QWidget* parent, int diametre, const std::function<void(const QString&)>& touche,
                             const std::function<void()>& effacer);

// The sale-by-amount sheet of the shop sales screen: the amount typed, the quantity it buys at
// the net unit price (price with tax, less the unit discount), and "Ajouter", which closes the
// sheet and hands the quantity to `ajouter`. It reads and writes nothing.
class VenteParTotalSheet : public FeuilleBas {
    Q_OBJECT
public:
    struct Entrees {
        QString produit;
        double pv = 0;
        double remise = 0;
        double tva = 0;
        double stock = 0;
        QString nature;
        QString devise;
        bool depassementPermis = false;
    };
    VenteParTotalSheet(QWidget* ecran, Entrees e, std::function<void(double)> ajouter);

    double _montant() const { return _saisie.valeur(); }
    double _prixNet() const { return _e.pv * (1 + _e.tva / 100) - _e.remise; }
    double _quantite() const;
    bool _isService() const { return _e.nature != QLatin1String("Produit"); }
    bool _gereStock() const { return !_isService() && !_e.depassementPermis; }
    bool _stockInsuffisant() const { return _gereStock() && _quantite() > _e.stock; }
    bool _prixValide() const { return _prixNet() > 0; }
    bool _peutAjouter() const;

    void _tape(const QString& t);
    void _efface();
    void _valider();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void placerPanneau(const QSize& fenetre) override;

private:
    void redessiner();
    Entrees _e;
    SaisieMontant _saisie;
    std::function<void(double)> _ajouter;
    QLabel* _montantLabel;
    QLabel* _banniere;
    QPushButton* _bouton;
};

// The sale-by-amount screen of the local-network tills: the amount typed, the quantity at the
// plain sale price, and "Ajouter", which writes that quantity as the product's line of the
// user's open cart (replacing the quantity of a line already there) and goes back to the shop
// sales screen.
class VentesParTotalScreen : public EcranModule {
    Q_OBJECT
public:
    struct Entrees {
        QString nature;
        QString idCategorie;
        QString barcode;
        qint64 idProduit = 0;
        QString produit;
        double pa = 0;
        double pv = 0;
        double stock = 0;
        double tva = 0;
        double quantitePanier = 0;
    };
    explicit VentesParTotalScreen(Entrees e, QWidget* parent = nullptr);

    QString montantTexte() const { return _saisie.texte; }
    double quantite() const { return _quantite; }
    bool stockDepasse() const { return _stockDepasse; }
    int nombreLignes() const { return _nombre; }

    void _onKeyPressed(const QString& t);
    void _onDeletePressed();
    QCoro::Task<> _onAddPressed();
    QCoro::Task<> afficherArticlesVentes();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void _calculateQuantity();
    void _getSalesCount();
    void redessiner();
    // The product's line of the user's open cart set to that quantity; static, as it may be
    // made once this screen has gone (after a long write it waited for).
    static void ecrire(const Entrees& e, double quantite);
    // Its applier, the write kept as data while it waits.
    static const InscriptionEcriture ligneParTotal;
    QCoro::Task<> supprimer(QVariantMap ligne, QPointer<FeuilleBas> feuille);

    Entrees _e;
    SaisieMontant _saisie;
    double _quantite = 0;
    bool _stockDepasse = false;
    bool _ajoutEnCours = false;
    int _nombre = 0;
    QLabel* _montantLabel;
    QLabel* _alerte;
    QLabel* _badge;
    QPushButton* _ajouter;
    QToolButton* _panier;
};
}
