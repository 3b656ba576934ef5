#pragma once
#include "proforma/proforma_service.h"
#include <QWidget>
#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QAbstractItemModel;

namespace zolt {

class ModeleProduitsProforma;

// The pro-forma being built: the branch's products as cards; a tap adds one unit of the
// product, "Modifier" (context menu, or the card's button) sets the line's name, quantity,
// discount, price and detail; the bottom button leads to the preview.
class ProformaScreen : public QWidget {
    Q_OBJECT
public:
    enum Role { RoleProduit = Qt::UserRole + 1, RoleFigures, RoleId };

    explicit ProformaScreen(QWidget* parent = nullptr);

    QCoro::Task<> _init();
    QCoro::Task<> _initializeDatabase();
    QCoro::Task<> _getSalesCount();
    QCoro::Task<> fetchProduits();
    QCoro::Task<> _loadProformaStatsForIds(QList<qint64> ids);
    QCoro::Task<> _loadTotalVentes();
    QCoro::Task<> _enregistrerVente(QVariantMap produit);
    QCoro::Task<> enregistrerVente2(qint64 idProduit, QString nom, double qte, double remise, double pv, QString nature);
    QDialog* _showModifyModal(const QVariantMap& produit);
    void valider();

    proforma::Figures _statsFor(qint64 id) const { return _stats.value(id); }
    int nombre() const { return _count; }
    double total() const { return _total; }
    bool occupe() const { return _occupe; }
    bool charge() const { return !_chargement; }
    // The shown products, in the product list's order.
    QAbstractItemModel* affiches() const;
    // The text of an amount on the screen: two decimals, a point, no grouping.
    static QString montant(double v) { return QString::number(v, 'f', 2); }

private:
    void construire();
    void redessiner();
    void appliquerResultat(qint64 id, const QJsonObject& reponse, const QString& nature);
    void messageErreur(const QString& texte);

    proforma::Portee _p;
    QHash<qint64, proforma::Figures> _stats;
    int _count = 0;
    double _total = 0;
    bool _chargement = true;
    bool _occupe = false;
    QLabel* _sousTitre;
    QLineEdit* _recherche;
    QStackedWidget* _pages;
    QLabel* _vide;
    QListView* _liste;
    QWidget* _voile;
    ModeleProduitsProforma* _produits;
    QPushButton* _valider;
};
}
