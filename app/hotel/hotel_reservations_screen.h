#pragma once
#include "hotel/hotel_service.h"
#include "hotel/outils_ecrans_hotel.h"
#include <QDate>
#include <QTime>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace zolt {

// The front desk's pending reservations: searched by name, room or telephone, cancelled, turned
// into a stay on arrival, their deposit receipt printed again and, for an administrator, their
// deposit withdrawn from the till. Its floating button books a room ahead.
class HotelReservationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelReservationsScreen(QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<> _ajouter();
    QCoro::Task<> _annuler(QVariantMap reservation);
    void _arrivee(const QVariantMap& reservation);
    QCoro::Task<> _annulerAcompte(QVariantMap reservation);
    QCoro::Task<> _reimprimerRecu(QVariantMap reservation);

    // The start of a stay: the day at midnight, or at the given time for the hourly mode.
    static QDateTime _combineDateTime(const QDate& jour, const std::optional<QTime>& heure, const QString& mode);
    // The live availability of a room over a period, on the lists as last loaded; empty when free.
    QString _collision(const QString& numero, const QDateTime& debut, const QDateTime& fin) const;
    // The three lines of a deposit receipt's estimate of the stay.
    static QString noteEstimation(double total, double unites, const QString& mode, double acompte, const QString& devise);

    // What the deposit receipt is given: the holder, its one payment line, the reference key, the
    // title, the payment mode and the estimate note.
    struct RecuAcompte {
        QVariantMap titulaire;
        QList<QVariantMap> lignes;
        QString reference, titre, modePaiement, note;
    };
    static RecuAcompte recuAcompte(const QString& chambre, const QString& client, const QString& tel, const QString& devise,
                                   const QString& note, double acompte, const QString& reference, const QString& modePaiement);
    void _ouvrirRecuAcompte(const QString& chambre, const QString& client, const QString& tel, const QString& devise,
                            const QString& note, double acompte, const QString& reference,
                            const QString& modePaiement = QStringLiteral("Cash"));

    Lignes _reservationsFiltrees() const;
    bool chargement() const { return _loading; }
    bool estAdmin() const { return _role.toLower() == QLatin1String("admin"); }
    const Lignes& reservations() const { return _reservations; }
    const QStringList& modesPaiement() const { return _modes; }
    const Lignes& chambres() const { return _chambres; }
    const Lignes& tarifs() const { return _tarifs; }
    // The last receipt opened (tests).
    const RecuAcompte& dernierRecu() const { return _dernierRecu; }

private:
    void remplir();

    HotelService _service;
    bool _loading = true;
    int _generation = 0;
    QString _role;
    Lignes _reservations, _chambres, _tarifs, _sejours;
    QStringList _modes{QStringLiteral("Cash")};
    RecuAcompte _dernierRecu;

    hotel::CadreEcranHotel _cadre;
    QLineEdit* _recherche;
    QLabel* _aucune;
    QVBoxLayout* _liste;
};
}
