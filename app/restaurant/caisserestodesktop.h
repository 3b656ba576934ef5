#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <qcoro/qcorotask.h>

class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QStandardItemModel;
class QTableWidget;

namespace zolt {

namespace restaurant { enum class Ticket; }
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
    QCoro::Task<> demanderNouvelleTable();
    QCoro::Task<> demanderRenommer(QVariantMap table);
    void supprimerTable(const QVariantMap& table);
    QCoro::Task<> ajouterProduit(QVariantMap produit);
    // The line editor for a product of the selected table (nothing without a table).
    ModifyProductDialog* modifierProduit(const QVariantMap& produit);
    QCoro::Task<> imprimer(restaurant::Ticket genre);
    QCoro::Task<> imprimerAddition();
    QCoro::Task<> imprimerCommandesEnCours();
    QCoro::Task<> validerVente();
    void recharger();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> _demarrer();
    void _chargerTables();
    void _chargerProduits();
    void _afficherPanier();
    void _filtrer(QListView* vue, QStandardItemModel* modele, const QString& texte);
    QVariantMap _produitChoisi() const;

    QString _tableid, _nomTable, _serveur, _devise;
    double _taux = 0, _ttc = 0;
    bool _pret = false, _enregistrement = false;
    QStandardItemModel* _tables = nullptr;
    QStandardItemModel* _produits = nullptr;
    QListView* _vueTables = nullptr;
    QListView* _vueProduits = nullptr;
    QLabel* _entete = nullptr;
    QTableWidget* _panier = nullptr;
    QLabel* _totaux = nullptr;
    QLabel* _ttcLabel = nullptr;
    QHBoxLayout* _panneaux = nullptr;
    QLineEdit* _recu = nullptr;
    QLineEdit* _client = nullptr;
    QLineEdit* _telephone = nullptr;
    QComboBox* _mode = nullptr;
    QCheckBox* _emporter = nullptr;
    QLabel* _rendu = nullptr;
};
}
