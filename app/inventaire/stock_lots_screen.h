#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QToolButton;
class QTreeView;
class QWidget;

namespace zolt {

// The branch's products page by page with their stock, each opening onto the remaining balance
// of its lots with the expiry date and the days left; the view exports as a PDF.
class StockLotsScreen : public EcranModule {
    Q_OBJECT
public:
    static constexpr int taillePage = 50;

    explicit StockLotsScreen(QWidget* parent = nullptr);

    QCoro::Task<> _charger();
    // The lots of a product row (numero_lot, date_expiration, restant), from the cache or
    // fetched and cached; none for a product without barcode.
    QCoro::Task<Lignes> _lotsDe(QVariantMap produit);
    void actualiser();
    void pagePrecedente();
    void pageSuivante();

    // Calendar days from `aujourdhui` to the date; nothing for an unreadable date.
    static std::optional<int> _joursRestants(const QString& date, const QDate& aujourdhui);
    // "#,##0.##" in French.
    static QString _fmt(double v);
    // The lot's second line on screen ("" without a date) and its colour.
    static QString ligneExpiration(const QString& date, const QDate& aujourdhui);
    static QColor couleurExpiration(const QString& date, const QDate& aujourdhui);
    // The days column of the PDF.
    static QString joursPdf(const QString& date, const QDate& aujourdhui);
    // The PDF of the products shown with their lots.
    static QByteArray rapportPdf(const Lignes& produits, const QHash<QString, Lignes>& lots, const QString& succursale,
                                 const QDateTime& quand);
    QCoro::Task<> _exporterPdf();

    int pageCourante() const { return _page; }
    int nombreProduits() const { return _total; }
    int nombrePages() const;
    bool chargement() const { return _chargement; }
    const Lignes& produits() const { return _produits; }
    QString textePager() const;
    bool pagerVisible() const;
    QStandardItemModel* modele() const { return _modele; }

private:
    void afficher();
    void remplirLots(QStandardItem* produit, const Lignes& lots);
    bool enLigne() const { return _enLigne; }

    QString _idm, _idSuc, _nomSuccursale;
    bool _enLigne = false;
    bool _chargement = true;
    bool _export = false;
    int _page = 0;
    int _total = 0;
    int _affichage = 0;
    Lignes _produits;
    QHash<QString, Lignes> _cache;
    QStandardItemModel* _modele;
    QLineEdit* _recherche;
    QStackedWidget* _pile;
    QWidget* _pageChargement;
    QWidget* _pageVide;
    QTreeView* _arbre;
    QWidget* _pager;
    QPushButton* _precedent;
    QPushButton* _suivant;
    QLabel* _textePager;
    QToolButton* _exporter;
};
}
