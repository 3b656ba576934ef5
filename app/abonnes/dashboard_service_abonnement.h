#pragma once
#include "tableau_de_bord/dashboard_stats_service.h"
#include <QAbstractButton>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QMenu;
class QStackedWidget;

namespace zolt {

// A figure card of the subscription home: its title in capitals over its value (two lines at
// most); the whole card is a button.
class CarteAbonnement : public QAbstractButton {
    Q_OBJECT
public:
    CarteAbonnement(const QString& titre, const QColor& couleur, QWidget* parent = nullptr);
    void setValeur(const QString& v);
    QString valeur() const { return _valeur; }
    // The title as the card paints it, in capitals.
    QString titre() const { return _titre.toUpper(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString _titre, _valeur;
    QColor _couleur;
};

// The home of the sector "SERVICE ABONNEMENT": the greeting, the subscriber count and the
// day's cash figures as cards opening their screens, and the sector's menu.
class DashboardServiceAbonnement : public QWidget {
    Q_OBJECT
public:
    explicit DashboardServiceAbonnement(QWidget* parent = nullptr);

    // The number of live subscribers of the branch (on the server when online); 0 on any failure.
    static QCoro::Task<int> _loadAbonnesCount();
    QCoro::Task<> _refresh();
    void _go(const QString& ecran, const QVariantMap& arguments = {});
    void _onMenuSelected(const QString& valeur);
    bool _isAdmin() const { return _role.toLower() == QLatin1String("admin"); }
    static int colonnesPour(int largeur);

    bool pret() const { return _pret; }
    const QList<CarteAbonnement*>& cartes() const { return _cartes; }
    QMenu* menu() const { return _menu; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void _loadPrefs();
    void reconstruireMenu();
    void placerCartes();

    DashboardStatsService _stats;
    QString _nomSuccursale, _nom, _secteur = QStringLiteral("SERVICE ABONNEMENT"), _online = QStringLiteral("non"), _role;
    QLabel* _succursale = nullptr;
    QLabel* _bienvenue = nullptr;
    QStackedWidget* _pages = nullptr;
    QMenu* _menu = nullptr;
    QGridLayout* _grille = nullptr;
    QList<CarteAbonnement*> _cartes;
    int _colonnes = 0;
    int _demandes = 0;
    bool _pret = false;
};
}
