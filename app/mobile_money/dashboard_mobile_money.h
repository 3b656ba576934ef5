#pragma once
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zolt {

// Sums per currency code, in the order each currency first appeared. Amounts of two currencies
// are never added together.
class SommesParDevise {
public:
    void ajouter(const QString& devise, double valeur);
    double valeur(const QString& devise) const { return _valeurs.value(devise, 0); }
    bool contient(const QString& devise) const { return _valeurs.contains(devise); }
    const QStringList& devises() const { return _ordre; }
    bool estVide() const { return _ordre.isEmpty(); }
    bool operator==(const SommesParDevise& o) const { return _ordre == o._ordre && _valeurs == o._valeurs; }
    // A sum as rows and answers give it: a number as it is, a text read as a number, else 0.
    static double lire(const QVariant& v);

private:
    QStringList _ordre;
    QHash<QString, double> _valeurs;
};

// The five sums of the home's synthesis, per currency.
struct SynthesesAccueil {
    SommesParDevise mmDepot, mmRetrait, chRecu, chRestitue, profit;
};

// What the profit report lays out, gathered and computed before any page is drawn.
struct DonneesRapportProfit {
    QString entreprise, portee;   // the title bar: company name and branch scope
    QList<QPair<QString, QString>> infos;   // the information block, in order
    bool dime = false;
    QList<QStringList> resultats, gains, depenses;
};

// The home of the sector "CHANGE ET MOBILE MONEY": the counts of currencies, currency pairs and
// networks (each card opens its screen in place of the home), the cash-ledger card while the
// ledger is in use, the period's synthesis per currency and the menu of the sector's screens,
// the profit report among them. It reads the server in online mode, the local tables otherwise.
class DashboardMobileMoney : public QWidget {
    Q_OBJECT
public:
    explicit DashboardMobileMoney(QWidget* parent = nullptr);
    ~DashboardMobileMoney() override;

    bool isAdmin() const { return _role == QLatin1String("Admin"); }
    int nbDevises() const { return _nbDevises; }
    int nbServicesChange() const { return _nbServicesChange; }
    int nbReseaux() const { return _nbReseaux; }
    bool chargementComptes() const { return _loadingDevises || _loadingServicesChange || _loadingReseaux; }
    bool chargementSyntheses() const { return _loadingSummaries; }
    QDateTime dateDebut() const { return _dateDebut; }
    QDateTime dateFin() const { return _dateFin; }
    QString sucScopeId() const { return _sucScopeId; }
    QString sucScopeLabel() const { return _sucScopeLabel; }
    const SommesParDevise& mmDepot() const { return _mmDepot; }
    const SommesParDevise& mmRetrait() const { return _mmRetrait; }
    const SommesParDevise& chRecu() const { return _chRecu; }
    const SommesParDevise& chRestitue() const { return _chRestitue; }
    const SommesParDevise& profit() const { return _profit; }
    // The menu's entries as shown now (separators left out).
    QStringList entreesMenu() const;
    // The rows of a synthesis card ("Mobile Money", "Change", "Profit"), cells joined by "|";
    // its empty text when it has no currency; nothing when the card is not shown.
    QStringList lignesSection(const QString& titre) const;

    QCoro::Task<> _loadData();
    void _loadUserData();
    QCoro::Task<> checkAndDownloadLogo();
    // One server call of the home: the answer when its status is "success", else an error with
    // the answer's message ("Erreur serveur" without one), "HTTP " and the status, or the cause.
    static QCoro::Task<QJsonObject> _api(QString script, ChampsFormulaire champs);

    // The synthesis of the period.
    QCoro::Task<> _loadSummaries();
    QString _effectiveSucId() const;
    // The synthesis read from the local tables: the merchant's live rows of the period's days
    // ("yyyy-MM-dd", both included), of one branch when one is given.
    static SynthesesAccueil synthesesLocales(const QString& idm, const QString& suc, const QString& debut, const QString& fin);
    QCoro::Task<> _pickDate(bool debut);
    QCoro::Task<> _resetToday();
    QCoro::Task<> _pickSucScope();
    // Tests and the pickers: the period and the branch, each followed by a reload.
    QCoro::Task<> choisirPeriode(QDate debut, QDate fin);
    QCoro::Task<> choisirPortee(QString id, QString libelle);
    static SommesParDevise _rowsToMap(const Lignes& lignes, const QString& colonneSomme = QStringLiteral("total"));
    static SommesParDevise _listToMap(const QJsonValue& valeur);
    static SommesParDevise _mergeAdd(const SommesParDevise& a, const SommesParDevise& b);
    static QString _fmt(double v);

    // The profit report.
    QCoro::Task<> _openProfitReportDateDialog();
    QCoro::Task<> _generateProfitReport(QDate debut, QDate fin);
    // Gathers and computes the report of the period (local tables or server); throws on failure.
    QCoro::Task<DonneesRapportProfit> donneesRapportProfit(QDate debut, QDate fin);
    static QByteArray construireRapportProfit(const DonneesRapportProfit& d);
    static QList<QVariantMap> _coerceList(const QJsonValue& valeur);
    static QString _dfmt(const QVariant& valeur);
    // The last report written to the temporary folder (tests).
    QString dernierRapport() const { return _dernierRapport; }

private:
    void construire();
    void reconstruireMenu();
    void _onMenu(const QString& valeur);
    void pousser(const QString& ecran);
    QCoro::Task<> attendreEtRecharger(QWidget* ecran);
    void remplacer(const QString& ecran);
    void redessinerComptes();
    void _buildSummaryArea();
    QWidget* _buildSectionCard(const QStringList& colonnes, const QString& couleur, const QString& icone,
                               const QList<const SommesParDevise*>& sommes, const QString& titre);
    QCoro::Task<int> _count(QString table, QString script);
    QCoro::Task<> compter(int quoi);
    QCoro::Task<> _showPdf(QByteArray pdf);

    QString _entreprise, _idm, _idSuc, _role;
    bool _internetOnly = false, _gestionSoldeCaisse = false;
    int _nbDevises = 0, _nbServicesChange = 0, _nbReseaux = 0;
    bool _loadingDevises = true, _loadingServicesChange = true, _loadingReseaux = true;
    QDateTime _dateDebut, _dateFin;
    QString _sucScopeId, _sucScopeLabel = QStringLiteral("Toutes les succursales");
    bool _loadingSummaries = true;
    SommesParDevise _mmDepot, _mmRetrait, _chRecu, _chRestitue, _profit;
    // Overlapping loads of the synthesis: only the one started last is shown.
    int _generationSyntheses = 0;
    bool _rapportEnCours = false;
    QString _dernierRapport;

    QLabel* _titreEntreprise = nullptr;
    QMenu* _menu = nullptr;
    QList<QPushButton*> _cartes;
    QFrame* _carteSolde = nullptr;
    QVBoxLayout* _zoneSynthese = nullptr;
    QPushButton* _theme = nullptr;
};
}
