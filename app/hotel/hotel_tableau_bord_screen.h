#pragma once
#include "hotel/hotel_service.h"
#include "hotel/outils_ecrans_hotel.h"
#include <QDateTime>
#include <QWidget>

class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zolt {

// The hotel at a glance: the occupancy rate, the open stays and reservations, what invoices and
// rents leave unpaid, and today's departures, arrivals, no-shows and late rents. It only reads.
class HotelTableauBordScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelTableauBordScreen(QWidget* parent = nullptr);

    QCoro::Task<> _load();
    // Amounts per currency without decimals, joined by " · "; "0" when there is none.
    static QString _fmtMap(const MontantsParDevise& m);
    // Red from 80 %, orange from 50 %, green below (the exact rate decides).
    static QColor couleurTaux(double taux);
    // Tiles per row for a width: 4 from 1200 pixels, 3 from 700, else 2.
    static int colonnesPour(int largeur);

    bool chargement() const { return _chargement.enCours; }
    const hotel::StatistiquesHotel& stats() const { return _stats; }
    const hotel::AlertesHotel& alertesChargees() const { return _alertes; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void remplir();
    QWidget* _kpi(const QString& icone, const QString& titre, const QString& valeur, const QColor& couleur, const QString& nom);
    QWidget* _section(const QString& titre, int nombre, const QString& icone, const QColor& couleur);
    QWidget* _tile(const QString& titre, const QString& sousTitre, const QString& icone, const QColor& couleur);
    void disposerTuiles();

    hotel::ChargementEcran _chargement;
    hotel::StatistiquesHotel _stats;
    hotel::AlertesHotel _alertes;
    hotel::CadreEcranHotel _cadre;
    QScrollArea* _defil = nullptr;
    QWidget* _page = nullptr;
    QVBoxLayout* _corps = nullptr;
    QGridLayout* _grille = nullptr;
    QList<QWidget*> _tuiles;
};

// Room by room over two weeks: free, occupied by a stay or held by a reservation.
class HotelPlanningScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelPlanningScreen(QWidget* parent = nullptr);

    QCoro::Task<> _load();
    void _decaler(int jours);
    static QColor _couleur(const QString& etat);

    bool chargement() const { return _chargement.enCours; }
    QDateTime debut() const { return _debut; }
    const hotel::PlanningHotel& planning() const { return _planning; }

private:
    void remplir();

    QDateTime _debut;
    hotel::ChargementEcran _chargement;
    hotel::PlanningHotel _planning;
    hotel::CadreEcranHotel _cadre;
    QLabel* _aucune = nullptr;
    QWidget* _contenu = nullptr;
    QScrollArea* _defil = nullptr;
};
}
