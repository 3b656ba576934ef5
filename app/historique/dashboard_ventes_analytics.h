/*
 * Declares a panel holding two independent sales views, a trend over a year and a split by
 * category for one month. Each view has its own year, currency and branch choices, its own rows,
 * loading flag and counter, so one can be reloaded without disturbing the other. Choices arrive
 * through the public setters, the loaders are coroutines, and the const accessors let callers read
 * the resulting state without touching widgets.
 */
#pragma once
#include <QFrame>
#include <QList>
#include <QPair>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace zolt {

class DatabaseService;

// One row of the trend, for one currency. The numbers start at zero, so a row filled only in part
// holds no indeterminate value.
struct LigneTendance {
    int m = 0;
    QString devise;
    double ca = 0, qte = 0;
};

struct LigneCategorie {
    QString cat, devise;
    double val = 0;
};

// The administrator's sales panel under the dashboard's cards: the monthly trend of a year per
// currency (curve, line, area, bars or dashes) and one month's sales by category (a pie).
class DashboardVentesAnalytics : public QFrame {
    Q_OBJECT
public:
    explicit DashboardVentesAnalytics(QWidget* parent = nullptr);

    static const QList<QColor>& palette();
    static QStringList mois();
    static QStringList moisCourts();
    static double _d(const QVariant& v);

    bool pret() const { return _ready; }
    bool chargementTendance() const { return _trendLoading; }
    bool chargementCamembert() const { return _pieLoading; }
    QStringList annees() const { return _years; }
    QStringList devises() const { return _devises; }
    QString anneeTendance() const { return _trendYear; }
    QString anneeCamembert() const { return _pieYear; }
    int moisCamembert() const { return _pieMonth; }
    QString succursaleTendance() const { return _trendSucName; }
    QString succursaleCamembert() const { return _pieSucName; }
    // This accessor and the next return references to the panel's own lists, not copies. A caller
    // that keeps rows across a co_await should copy them first, because a load may replace the
    // contents meanwhile.
    const QList<LigneTendance>& lignesTendance() const { return _trendRows; }
    const QList<LigneCategorie>& lignesCamembert() const { return _pieRows; }
    int styleGraphique() const { return _chartStyle; }

    QStringList _seriesDevises() const;
    double _valMois(int mois, const QString& devise) const;
    QList<QPair<QString, double>> _pieAgg() const;

    // Filters, as the user's choices set them.
    QCoro::Task<> choisirAnneeTendance(QString annee);
    // The setters take their strings by value on purpose: a coroutine parameter passed by
    // reference could dangle once the caller's frame is gone, while a value is kept in the
    // coroutine's own frame until it ends.
    QCoro::Task<> choisirDeviseTendance(QString devise);
    QCoro::Task<> choisirProduit(QString barcode, QString nom);
    QCoro::Task<> choisirSuccursaleTendance(QString id, QString nom);
    // The only setter that is not a coroutine, so its caller has nothing to await.
    void choisirStyle(int style);
    QCoro::Task<> choisirAnneeCamembert(QString annee);
    QCoro::Task<> choisirMois(int mois);
    QCoro::Task<> choisirDeviseCamembert(QString devise);
    QCoro::Task<> choisirSuccursaleCamembert(QString id, QString nom);

    QCoro::Task<> _init();
    QCoro::Task<> _loadTrend();
    QCoro::Task<> _loadPie();
    QCoro::Task<QList<QVariantMap>> _queryProducts(QString recherche, int offset);
    QCoro::Task<> _showProductPicker();

protected:
    void resizeEvent(QResizeEvent* e) override;
    // The loads start when the panel is first shown (the dashboard shows it to administrators).
    void showEvent(QShowEvent* e) override;

private:
    QCoro::Task<QList<QVariantMap>> _post(QString action, QList<QPair<QString, QString>> champs);
    QCoro::Task<QStringList> _loadYears();
    QCoro::Task<QStringList> _loadDevises();
    QCoro::Task<QList<LigneTendance>> _trendOffline();
    QCoro::Task<QList<LigneCategorie>> _pieOffline();
    QCoro::Task<> _chooseSuc();
    QCoro::Task<> _choosePieSuc();
    void construire();
    void disposer();
    void peindreTendance();
    void peindreCamembert();
    void remplirListes();

    // A reference member must be bound in the constructor and cannot be changed later, so the
    // service has to outlive the panel.
    DatabaseService& _db;
    QString _idm, _idSuc;
    bool _online = false, _ready = false, _ecole = false;
    QStringList _years, _devises;
    QString _trendYear, _barcode, _productName = QStringLiteral("Tous les produits");
    QString _trendSuc, _trendSucName = QStringLiteral("Toutes les succursales"), _trendDevise;
    int _chartStyle = 2;
    bool _trendLoading = false;
    QList<LigneTendance> _trendRows;
    // One counter per view: sharing a single one would tie the trend and the pie together,
    // although their filters change separately.
    quint64 _trendGen = 0, _pieGen = 0;
    QString _pieYear;
    int _pieMonth;
    QString _pieDevise, _pieSuc, _pieSucName = QStringLiteral("Toutes les succursales");
    bool _pieLoading = false;
    QList<LigneCategorie> _pieRows;
    bool _large = false;
    bool _demarre = false;

    // These widget pointers have no default value, so each must be assigned before anything reads
    // it, including code run from a resize or show event.
    QStackedWidget* _pages;
    QBoxLayout* _cartes;
    QWidget* _carteTendance;
    QWidget* _carteCamembert;
    QLabel* _titreTendance;
    QGridLayout* _filtresTendance;
    QGridLayout* _filtresCamembert;
    QList<QWidget*> _champsTendance, _champsCamembert;
    QComboBox* _anneeT;
    QPushButton* _produit;
    QPushButton* _sucT;
    QComboBox* _deviseT;
    QComboBox* _style;
    QComboBox* _anneeP;
    QComboBox* _moisP;
    QComboBox* _deviseP;
    QPushButton* _sucP;
    QWidget* _chips;
    QStackedWidget* _zoneTendance;
    QWidget* _vueTendance;
    QLabel* _legendeTendance;
    QStackedWidget* _zoneCamembert;
    QWidget* _vueCamembert;
    QLabel* _legendeCamembert;
};
}
