#pragma once
#include "services/sqlite_db.h"
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QSortFilterProxyModel;

namespace zolt {

class FeuilleBas;

// The supplier purchase order in progress: the branch's products, each tapped one becoming a
// line of bons_commandes (purchase price, selling price, quantity) numbered with the signed-in
// user's identifier until the preview gives the order its number. A purchase order leaves the
// stock alone; its lines travel with the background upload.
class BonEntreesScreen : public QWidget {
    Q_OBJECT
public:
    enum Role { RoleLigne = Qt::UserRole + 1, RoleBarcode };

    explicit BonEntreesScreen(QWidget* parent = nullptr);

    // The screens this one opens that belong to the purchase-order previews and history.
    static void definirApercu(std::function<QWidget*()> f);
    static void definirHistorique(std::function<QWidget*()> f);

    void checkAndCreabons();
    void _getRole();
    QCoro::Task<> _initializeDatabase();
    void _getProductCount();
    void fetchProduits();
    void _filterProduits();
    FeuilleBas* _showAddQuantityModal(const QVariantMap& produit);
    // Removes the zero-quantity lines of the user's order in progress.
    int deleteZeroQuantityVentes();
    void valider();
    void retour();

    int nombreLignes() const { return _nombre; }
    double totalCommande() const { return _total; }
    QString sousTitre() const;
    // The amount as the subtitle writes it: 37.5, 1250.0, or 0 for an empty order.
    static QString montantBrut(double x, int lignes);
    // The key of a line: the moment to the second, then four random capital letters.
    static QString cleLigne();
    QSortFilterProxyModel* produitsAffiches() const { return _filtre; }
    bool produitsRecus() const { return _produitsRecus; }

private:
    void construire();
    void majEntete();
    bool ajouterLigne(const QVariantMap& produit, double pa, double pv, double qte);

    QLabel* _sousTitre;
    QLineEdit* _recherche;
    QStackedWidget* _pages;
    QListView* _liste;
    QStandardItemModel* _produits;
    QSortFilterProxyModel* _filtre;
    QPushButton* _valider;
    QString _devise;
    int _nombre = 0;
    double _total = 0;
    bool _produitsRecus = false;
};
}
