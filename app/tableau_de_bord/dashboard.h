#pragma once
#include "tableau_de_bord/cartes_dashboard.h"
#include "tableau_de_bord/dashboard_stats_service.h"
#include "tableau_de_bord/menu_dashboard.h"
#include "tableau_de_bord/valeurs_dashboard.h"
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace zolt {

class DatabaseService;
class GrilleCartes;

// The home of every signed-in start. It sends a role or sector that has its own home there
// after its first frame, runs the start's housekeeping whoever the user, and otherwise shows the
// day's figures on the cards and the menu that the role, rights and sector allow.
class Dashboard : public QWidget {
    Q_OBJECT
public:
    explicit Dashboard(QWidget* parent = nullptr);
    ~Dashboard() override;

    // The home the routing chose (class name; empty: this dashboard).
    QString accueil() const { return _accueil; }
    bool housekeepingTermine() const { return _housekeepingTermine; }
    bool chargementFigures() const { return _chargementFigures; }
    const DashboardStats& figures() const { return _figures; }
    const ValeursDashboard& valeurs() const { return _valeurs; }
    QString idSucVue() const { return _idSucVue.value_or(QString()); }
    QString nomAffiche() const;
    GrilleCartes* grille() const { return _grille; }

    QList<EntreeMenu> _buildMenuItems() const;
    QCoro::Task<> _onMenuSelected(QString cle);
    QCoro::Task<> _refreshStats();
    QCoro::Task<QList<QVariantMap>> _loadSuccursalesList();
    QCoro::Task<> _showSuccursaleSelector();
    QCoro::Task<> _applySuccursaleView(QString id, QString nom, QString secteur = {});
    QCoro::Task<> checkAndDownloadLogo();
    QCoro::Task<> _openBonsdeSortie();
    void _onVentesCardTap();

private:
    void demarrer();
    QCoro::Task<> inittt();
    void _checkNetworkPreferenceAndRedirect();
    void _loadBusinessName();
    QCoro::Task<> _chargerFigures(std::optional<QString> idSuc);
    void initiateCategorie(DatabaseService& db);
    void showCategoriesAlertDialog();
    void reconstruire();
    void reconstruireMenu();
    void ouvrirCarte(const DefCarte& def);
    void _navigateTo(QWidget* ecran);
    void _navigateTo10(QWidget* ecran);
    void ouvrirNuage(bool appuiLong);
    void _doExport();
    void _doImport();
    QCoro::Task<> ouvrirSynchronisation(int onglet);
    void _onImportProgress();
    QCoro::Task<> _doLogout();
    bool affiche() const;

    DatabaseService& _db;
    DashboardStatsService _stats;
    ValeursDashboard _valeurs;
    DashboardStats _figures;
    bool _chargementFigures = true;
    int _generationFigures = 0;
    std::optional<QString> _idSucVue;
    QString _nomVue;
    QString _accueil;
    bool _housekeepingTermine = false;

    QToolButton* _titre = nullptr;
    QLabel* _sousTitre = nullptr;
    QToolButton* _theme = nullptr;
    QToolButton* _menuBtn = nullptr;
    QMenu* _menu = nullptr;
    QStackedWidget* _corps = nullptr;
    QLabel* _bienvenue = nullptr;
    QWidget* _bandeau = nullptr;
    GrilleCartes* _grille = nullptr;
    QWidget* _analyse = nullptr;
};
}
