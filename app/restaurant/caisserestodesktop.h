#pragma once
#include "components/ecran_module.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "services/sqlite_db.h"
#include "ventes/fidelite_service.h"
#include "ventes/panier.h"
#include <QHash>
#include <QMap>
#include <memory>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QProgressBar;
class QTimer;
class QStandardItem;
class QStandardItemModel;
class QTableWidget;

namespace zolt {


class ModifyProductDialog;

// The restaurant's desktop till: the tables, the products and the selected table's bill side
// by side; taps put units on the table, the buttons print the order tickets and the bill, and
// "Valider la Vente" records the sale and opens the print screen.
class RestaurantManagementScreen : public EcranModule {
    Q_OBJECT
public:
    explicit RestaurantManagementScreen(QWidget* parent = nullptr);

    bool pret() const { return _pret; }
    QString tableChoisie() const { return _tableid; }
    double totalTtc() const { return _ttc; }

    void choisirTable(const QString& iu);
    // A click on a table: a table without waiter first gets one of the branch's waiters.
    QCoro::Task<> choisirServeurPuisTable(QVariantMap table);
    // The table dialogs: "Ajouter une table", "Modifier la table" and the confirmation of a
    // deletion; an open bill or a role other than "Admin" refuses the last two.
    void demanderNouvelleTable();
    void demanderRenommer(QVariantMap table);
    void demanderSuppression(QVariantMap table);
    QCoro::Task<> supprimerTable(QVariantMap table);
    QCoro::Task<> ajouterProduit(QVariantMap produit);
    // The line editor for a product of the selected table (nothing without a table).
    ModifyProductDialog* modifierProduit(const QVariantMap& produit);
    QCoro::Task<> imprimer(restaurant::Ticket genre);
    QCoro::Task<> imprimerAddition();
    QCoro::Task<> imprimerCommandesEnCours();
    QCoro::Task<> validerVente();
    void recharger();
    // The amount received in francs: "Montant reçu", read as dollars with "USD" and completed by
    // "Montant reçu FC".
    double montantRecuFc() const;
    // Why "Montant reçu" or "Montant reçu FC" does not read as money of its currency (after the
    // field's name), or nothing when both read.
    QString refusMontantsRecus() const;
    double pointsGagnes() const { return _points; }
    SoldeFidelite solde() const { return _solde; }
    // Runs one exchange of tables or waiters with the server, shows its message, reloads the tables.
    QCoro::Task<> echanger(QCoro::Task<QString> echange);
    // True while an online reload or line change is under way (tests wait for it).
    bool occupe() const { return _chargements > 0 || _occupe || _enregistrement; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> _demarrer();
    bool _tableModifiable(const QVariantMap& table);
    void _occuper(int n);
    void _majAttente();
    QCoro::Task<> _ajouterTable(QString nom);
    QCoro::Task<> _renommerTable(QVariantMap table, QString nom);
    void _chargerTables();
    void _remplirTables(const Lignes& tables, const QMap<QString, double>& ouverts);
    void _chargerProduits();
    QCoro::Task<> _chargerProduitsServeur();
    void _remplirProduits(const Lignes& produits);
    QStandardItem* _carteProduit(const QVariantMap& produit) const;
    void _majCartesProduits();
    // The product cards drawn again where the bill's figures of their product changed.
    void _appliquerChiffres(const QHash<qint64, ChiffresProduit>& surNote);
    ModifyProductDialog* _ouvrirModification(const QVariantMap& produit, const ChiffresProduit& chiffres);
    QCoro::Task<> _modifierProduitEnLigne(QVariantMap produit);
    // After a change of the table's cart: the bill, then the tiles.
    void _actualiser();
    QCoro::Task<> _actualiserEnLigne(bool purger);
    QCoro::Task<> _modifierEnLigne(qint64 id, Panier::Modification m);
    QCoro::Task<> _chercherClients(QString texte);
    void _planifierSolde(const QString& texte);
    QCoro::Task<> _calculerSolde(QString client);
    QCoro::Task<> _calculerPoints();
    void _afficherFidelite();
    void _afficherPanier();
    void _filtrer(QListView* vue, QStandardItemModel* modele, const QString& texte);
    QVariantMap _produitChoisi() const;

    QString _tableid, _nomTable, _serveur, _devise;
    // What the table-name field of both table dialogs holds.
    QString _nomSaisi;
    // The open total of each table shown, by its key.
    QMap<QString, double> _ouverts;
    double _taux = 0, _ttc = 0;
    bool _pret = false, _enregistrement = false, _occupe = false;
    // The products panel is a fifth of a window up to 1200 px: the price and stock go under the name.
    bool _produitsEtroits = false;
    int _generation = 0, _chargements = 0;
    Lignes _lignes;
    QStandardItemModel* _tables = nullptr;
    QStandardItemModel* _produits = nullptr;
    // The row of each product's card, and what the selected table's bill holds of each product.
    QHash<qint64, int> _rangsProduits;
    QHash<qint64, ChiffresProduit> _surNote;
    QListView* _vueTables = nullptr;
    QListView* _vueProduits = nullptr;
    QLabel* _entete = nullptr;
    QTableWidget* _panier = nullptr;
    QGridLayout* _totaux = nullptr;
    QLabel* _ttcLabel = nullptr;
    QHBoxLayout* _panneaux = nullptr;
    QProgressBar* _attente = nullptr;
    QLineEdit* _recu = nullptr;
    QLineEdit* _client = nullptr;
    QLineEdit* _telephone = nullptr;
    QComboBox* _mode = nullptr;
    QCheckBox* _emporter = nullptr;
    QLabel* _rendu = nullptr;
    QCheckBox* _usd = nullptr;
    QLineEdit* _recuFc = nullptr;
    QLabel* _libelleRecuFc = nullptr;
    QListWidget* _suggestions = nullptr;
    QLabel* _fidelite = nullptr;
    QTimer* _minuterieSolde = nullptr;
    int _rechercheClients = 0, _rechercheSolde = 0;
    double _points = 0;
    SoldeFidelite _solde;
    std::shared_ptr<restaurant::en_ligne::CacheServeurs> _cacheServeurs = std::make_shared<restaurant::en_ligne::CacheServeurs>();
};
}
