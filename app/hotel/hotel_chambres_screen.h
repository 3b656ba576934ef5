#pragma once
#include "hotel/hotel_service.h"
#include "hotel/outils_ecrans_hotel.h"
#include <QColor>
#include <QWidget>

class QLabel;

namespace zolt {

class ListeAdaptative;

// The branch's rentable units (rooms, apartments, goods) with their status, as a table from
// 820 pixels wide and as cards below; each can be added, edited, set out of service or deleted.
class HotelChambresScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelChambresScreen(QWidget* parent = nullptr);

    static constexpr int largeurTable = 820;

    QCoro::Task<> _load();
    // A new room for an empty record.
    QCoro::Task<> _editer(QVariantMap chambre = {});
    QCoro::Task<> _supprimer(QVariantMap chambre);

    // "occupee" red, "reservee" orange, "maintenance" grey, anything else green.
    static QColor couleurStatut(const QString& statut);
    // The status as shown: an absent one reads "libre".
    static QString statutAffiche(const QVariantMap& chambre);

    bool chargement() const { return _loading; }
    const Lignes& chambres() const { return _chambres; }
    ListeAdaptative* liste() const { return _liste; }

private:
    void remplir();
    QList<QToolButton*> actions(const QVariantMap& chambre, QWidget* parent);

    HotelService _service;
    bool _loading = true;
    int _generation = 0;
    Lignes _chambres;
    hotel::CadreEcranHotel _cadre;
    QLabel* _aucune;
    ListeAdaptative* _liste;
};
}
