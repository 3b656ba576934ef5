#pragma once
#include "ecrans_secteur/accueil_secteur.h"
#include "hotel/hotel_service.h"
#include <QAbstractButton>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace zolt {

// One card of the hotel home: an icon badge, the title in bold and the subtitle below, centred;
// the whole card is a button (read by its title, described by its subtitle).
class CarteHotel : public QAbstractButton {
    Q_OBJECT
public:
    CarteHotel(const QString& titre, const QString& sousTitre, const QString& icone, const QColor& couleur, QWidget* parent = nullptr);
    void setSousTitre(const QString& s);
    QString sousTitre() const { return _sousTitre; }
    QString titre() const { return _titre; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString _titre, _sousTitre, _icone;
    QColor _couleur;
};

// The home of the hotel, apartment and rental sectors: the branch, the free rooms, fifteen
// cards opening the hotel screens and the shared ones a hotel uses, and a menu. It holds no
// business data: it counts the branch's rooms again whenever the user comes back to it.
class HotelDashboard : public QWidget {
    Q_OBJECT
public:
    explicit HotelDashboard(QWidget* parent = nullptr);

    QCoro::Task<> _load();
    // Pushes the screen of that name and reloads the figures once it is closed.
    void _open(const QString& ecran, const QVariantMap& arguments = {});
    void _onMenu(const QString& valeur);
    bool _isAdmin() const { return _role == QLatin1String("Admin"); }
    static int colonnesPour(int largeur);

    QString titre() const;
    int totalChambres() const { return _total; }
    int chambresLibres() const { return _libres; }
    const QList<CarteHotel*>& cartes() const { return _cartes; }
    QMenu* menu() const { return _menu; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void reconstruireMenu();
    void appliquer();

    HotelService _service;
    QString _nomSuccursale, _role, _online = QStringLiteral("non");
    int _total = 0, _libres = 0;
    QLabel* _titre;
    QMenu* _menu;
    QWidget* _grille;
    accueil::GrilleCartes _disposition;
    QList<CarteHotel*> _cartes;
};
}
