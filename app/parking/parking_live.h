#pragma once
#include "parking/ecran_parking.h"
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zolt {

class FeuilleBas;
class ListeAdaptative;

// The attendant's working screen: the vehicles present, found by plate or ticket code; a new
// entry with its printed QR ticket; exits from the list or by scanning the ticket; the
// lost-ticket penalty.
class ParkingLiveScreen : public EcranParking {
    Q_OBJECT
public:
    explicit ParkingLiveScreen(QWidget* parent = nullptr);

    QCoro::Task<> _load() override { return _loadAll(); }
    QCoro::Task<> _loadAll();
    QList<QVariantMap> _filtered() const;
    QString _elapsed(const QVariantMap& ticket) const;
    static QString _fmtDuree(int minutes);
    // The entry tariffs (every mode but "abonnement") and one of them by id.
    QList<QVariantMap> _tarifsPourEntree() const;
    std::optional<QVariantMap> tarifById(const QString& id) const;
    double _penaliteDefaut() const;

    FeuilleBas* _nouvelleEntree();
    QCoro::Task<> _imprimerTicket(QVariantMap ticket);
    QDialog* _sortie(const QVariantMap& ticket);
    QCoro::Task<> _scannerSortie();
    QDialog* _ticketPerdu();

    const QList<QVariantMap>& tickets() const { return _tickets; }
    const QStringList& comptes() const { return _comptes; }
    ListeAdaptative* liste() const { return _liste; }

private:
    void afficher() override;
    QPushButton* _boutonSortie(QWidget* parent);
    // The exit of the ticket a row shows now.
    void _sortieLigne(const QWidget* cellule);
    QCoro::Task<> _validerEntree(QPointer<FeuilleBas> f, std::shared_ptr<OperationParking> op);
    QCoro::Task<> _validerSortie(QPointer<QDialog> d, std::shared_ptr<OperationParking> op, QVariantMap ticket, int minutes, QString devise);
    // Leaves for the mobile-money payment page, which closes the ticket once the customer paid.
    void _sortieMobile(const QVariantMap& ticket, int minutes, const QString& devise, const QString& reseau, double montant);
    QCoro::Task<> _encaisserPenalite(QPointer<QDialog> d, QString plaque, QString mode, double penalite);

    QList<QVariantMap> _tickets;
    QList<QPair<QString, QString>> _cles;   // each ticket's plate and code, lower-cased
    QList<QVariantMap> _affiches;            // the tickets the list shows, in its order
    QList<QVariantMap> _tarifs;
    QStringList _comptes{QStringLiteral("Cash")};
    QLineEdit* _recherche;
    QLabel* _compte;
    ListeAdaptative* _liste;
};
}
