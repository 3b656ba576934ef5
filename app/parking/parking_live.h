#pragma once
#include "parking/ecran_parking.h"
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class QDialog;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace zolt {

class FeuilleBas;
class ModelePresents;
class EnteteVehicules;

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
    // The present vehicles: one view painted row by row, laid out as a table from 820 px of
    // width and as cards below.
    QListView* vue() const { return _vue; }
    bool enTable() const;
    // The texts a row shows, in the order it paints them (the table's cells, or the card's lines).
    QStringList textesLigne(int ligne) const;
    // Where a row paints its "Sortie" button, in the view's viewport.
    QRect rectSortie(int ligne) const;
    // The exit of the ticket a row shows now.
    void _sortieLigne(int ligne);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void afficher() override;
    void _majSelection();
    QCoro::Task<> _validerEntree(QPointer<FeuilleBas> f, std::shared_ptr<OperationParking> op);
    QCoro::Task<> _validerSortie(QPointer<QDialog> d, std::shared_ptr<OperationParking> op, QVariantMap ticket, int minutes, QString devise);
    // Leaves for the mobile-money payment page, which closes the ticket once the customer paid.
    void _sortieMobile(const QVariantMap& ticket, int minutes, const QString& devise, const QString& reseau, double montant);
    QCoro::Task<> _encaisserPenalite(QPointer<QDialog> d, QString plaque, QString mode, double penalite);

    QList<QVariantMap> _tickets;
    QList<QPair<QString, QString>> _cles;   // each ticket's plate and code, lower-cased
    QList<QVariantMap> _tarifs;
    QStringList _comptes{QStringLiteral("Cash")};
    QLineEdit* _recherche;
    QLabel* _compte;
    QWidget* _zoneListe;
    EnteteVehicules* _entete;
    QListView* _vue;
    ModelePresents* _modele;
    QPushButton* _sortieSelection;
    QString _idSelection;                    // the ticket selected, kept across searches
};
}
