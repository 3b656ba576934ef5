#pragma once
#include "components/feuille_bas.h"
#include "components/graphiques.h"
#include "taxes/outils_taxes.h"
#include <QDate>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QIODevice;
class QImage;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace zolt {

class VoileTaxes;

// The home of the tax-collection sector. An administrator follows the totals of a period and
// branch, the counts, the collection per service and reaches every tax screen; an agent sees his
// own collections of the day and records payments. The totals refresh every ten seconds.
class DashboardTaxesScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardTaxesScreen(QWidget* parent = nullptr);
    ~DashboardTaxesScreen() override;

    QCoro::Task<> _initAndLoad();
    void _startRefreshTimer();
    QCoro::Task<> _loadData();
    QCoro::Task<> _loadStats();
    QCoro::Task<> _loadUsers();
    QCoro::Task<> _loadTotaux();
    QCoro::Task<> _loadTotauxUser();
    QCoro::Task<> _loadPieData();
    QCoro::Task<> _loadLineData();
    QCoro::Task<> _refreshTick();
    QCoro::Task<> _chooseSuccursale();
    QCoro::Task<> _pickCustomRange();
    QCoro::Task<> _downloadLogo();
    void _selectPeriod(const QString& cle);
    void _showExportDialog();
    // The operations sheet: the period's latest payments, which an administrator may cancel.
    QCoro::Task<> _showOpsSheet();
    QCoro::Task<> _loadOps();
    QCoro::Task<> _deleteOp(QString iu);
    QString opsPeriod() const { return _opsPeriod; }
    const QList<QVariantMap>& ops() const { return _ops; }
    FeuilleBas* feuilleOperations() const { return _feuilleOps; }
    void choisirPeriodeOps(const QString& cle);
    // The collection report: the dialog of its dates and user, then the A4 PDF and its actions.
    void _showRapportDialog();
    QCoro::Task<> _generateRapportPdf(QString du, QString au, QString utilisateur);
    // The report's document from its totals (devise, nb, total) and its detail rows, written to
    // `sortie` as its pages come: `details` hands each payment (date_operation, heure,
    // libelle_taxes, nom_service, nom_contribuable, montant, devise, mode_paiement) to its
    // callback, each time the document walks them, so that a year is never held whole.
    using DetailsRapport = std::function<void(const std::function<void(const QVariantMap&)>&)>;
    static void rapportPdf(QIODevice& sortie, const QString& du, const QString& au, const QString& utilisateur, const QList<QVariantMap>& totaux,
                           const DetailsRapport& details, qint64 nombre, const QImage& logo);
    // The nine colours of the charts; the item at position i takes colour i modulo 9.
    static const QList<QColor>& couleursGraphiques();
    // The per-service rows folded per currency then service ("FC", "Autre" when missing), in
    // the order of first appearance.
    struct Repartition {
        QString devise;
        QList<graphiques::Part> parts;
    };
    static QList<Repartition> repartition(const QList<QVariantMap>& pieData);
    // The months in order ("yyyy-MM") and one line per currency with a value for every month.
    static QList<graphiques::Courbe> tendance(const QList<QVariantMap>& lineData, QStringList& mois);
    // The path of the generated report, after a generation.
    QString dernierRapport() const { return _dernierRapport; }
    QDialog* dialogueRapport() const { return _dialogueRapport; }

    // The period's first and last days ("yyyy-MM-dd") and its caption.
    QString _dateFrom() const;
    QString _dateTo() const;
    QString _periodLabel() const;

    bool isAdmin() const { return _session.admin(); }
    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    bool demarre() const { return _demarre; }
    const QMap<QString, double>& totaux() const { return _totaux; }
    int nbServices() const { return _nbServices; }
    int nbLibelles() const { return _nbLibelles; }
    int nbContribuables() const { return _nbContribuables; }
    const QList<QVariantMap>& pieData() const { return _pieData; }
    const QList<QVariantMap>& lineData() const { return _lineData; }
    const QStringList& users() const { return _users; }
    QString period() const { return _period; }
    std::optional<QString> filterSuc() const { return _filterSuc; }
    QString filterSucNom() const { return _filterSucNom; }
    QStringList entreesMenu();
    QMenu* menu() const { return _menu; }
    QTimer* minuterie() const { return _refreshTimer; }
    // The home's period and branch as a test sets them.
    void setPeriode(const QString& cle, std::optional<QPair<QDate, QDate>> plage = std::nullopt);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void afficher();
    // Writes the counts and the totals into the administrator's page as it stands, when the page
    // shows the same currencies; false when the page must be built again.
    bool mettreAJourChiffres(const QMap<QString, double>& avant);
    void construireAdmin(QVBoxLayout* l, bool large);
    void construireAgent(QVBoxLayout* l, bool large);
    QWidget* carteRepartition();
    QWidget* carteTendance();
    void reconstruireMenu();
    void ouvrir(const QString& ecran, const QVariantMap& arguments = {});
    QCoro::Task<> ouvrirLibelles();
    QCoro::Task<> actualiserTout();
    void remplirOperations();
    QCoro::Task<> supprimerChoisie();
    void setBusy(bool oui);
    // Totals per currency of rows with `devise` and `total` (a row without currency is "FC").
    static QMap<QString, double> additionner(const QList<QVariantMap>& lignes);
    // Loads the totals map (a failure only goes to the console, after `erreur`).
    QCoro::Task<> chargerTotaux(ChampsFormulaire champs, QString sql, QVariantList args, QString erreur);
    // Rows of a home load: online the list `cle` of a 200 answer (nothing for another status),
    // locally the query's rows.
    static QCoro::Task<std::optional<QList<QVariantMap>>> lignesDe(bool enLigne, ChampsFormulaire champs, QString cle, QString sql, QVariantList args);
    // Adds the branch condition when a branch is chosen.
    static void filtrerSuccursale(QString& sql, QVariantList& args, const QString& portee, const QString& colonne);

    taxes::Session _session;
    QString _period = QStringLiteral("day");
    std::optional<QPair<QDate, QDate>> _customRange;
    std::optional<QString> _filterSuc;
    QString _filterSucNom = QStringLiteral("Toutes les succursales");
    bool _loading = true;
    bool _busy = false;
    bool _demarre = false;
    QMap<QString, double> _totaux;
    int _nbServices = 0, _nbLibelles = 0, _nbContribuables = 0;
    QList<QVariantMap> _pieData, _lineData;
    QString _opsPeriod = QStringLiteral("today");
    QList<QVariantMap> _ops;
    QPointer<FeuilleBas> _feuilleOps;
    QPointer<QDialog> _dialogueRapport;
    QString _dernierRapport;
    QStringList _users;
    QTimer* _refreshTimer = nullptr;
    int _largeur = 0;

    QLabel* _titre = nullptr;
    QLabel* _sousTitre = nullptr;
    QMenu* _menu = nullptr;
    QScrollArea* _defil = nullptr;
    QWidget* _page = nullptr;
    QVBoxLayout* _corps = nullptr;
    VoileTaxes* _voile = nullptr;
};
}
