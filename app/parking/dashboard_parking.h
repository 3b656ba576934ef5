#pragma once
#include "services/parking_service.h"
#include <QFrame>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

// A count tile of the parking home: the icon and the value in its colour, the title under it.
class _ParkingCountCard : public QFrame {
    Q_OBJECT
public:
    _ParkingCountCard(const QString& titre, const QString& icone, const QColor& couleur, QWidget* parent = nullptr);
    void setValeur(const QString& v);
    QString titre() const;
    QString valeur() const;

private:
    QLabel* _valeur;
    QLabel* _titre;
};

// The home of a parking operator: the vehicles present, the day's tickets, the active
// subscribers, the day's takings per currency, six quick actions, the takings of the last seven
// days and today's takings by kind; its menu leads to every parking screen and the shared ones.
class DashboardParkingScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardParkingScreen(QWidget* parent = nullptr);

    QCoro::Task<> _loadAll();
    void _onMenu(const QString& cle);
    void _go(const QString& ecran);
    static QString _labelType(const QString& type);

    bool chargement() const { return _chargement; }
    // For readers and tests.
    QStringList compteurs() const;
    QString recetteJour() const;
    QStringList entreesMenu();
    QStringList actionsRapides() const;
    QString salutation() const;
    QString sousTitre() const;
    // The currencies of the bar charts, the seven bars of one of them (oldest day first) and the
    // top of its axis, and the rings' parts as "currency label=percent%", one ring per currency.
    QStringList devisesBarres() const;
    QList<double> barres(const QString& devise) const;
    double hautAxe(const QString& devise) const { return _hautsAxe.value(devise, 1.2); }
    QStringList partsAnneau() const { return _parts; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void afficher();
    void reconstruireMenu();
    void placerFlottant();
    QWidget* _chartCard(const QString& nom, QVBoxLayout*& blocs);
    void _barChart();
    void _pieChart();
    QString deviseDe(const QVariantMap& ligne) const;
    bool avantDevise(const QString& a, const QString& b) const;
    void trierDevises(QStringList& devises) const;

    ParkingService _service;
    bool _chargement = true;
    QString _nom, _sousTitre;
    QVariantMap _stats;
    QList<QVariantMap> _sept, _repartition;
    QList<QPair<QString, QList<double>>> _barres;
    QStringList _parts;
    QHash<QString, double> _hautsAxe;

    QStackedWidget* _pile;
    QLabel* _bonjour;
    QLabel* _sousTitreLbl;
    QList<_ParkingCountCard*> _cartes;
    QLabel* _recette;
    QWidget* _bandeau;
    QWidget* _carteBarres;
    QWidget* _carteAnneau;
    QVBoxLayout* _blocsBarres;
    QVBoxLayout* _anneaux;
    QMenu* _menu;
    QPushButton* _flottant;
};
}
