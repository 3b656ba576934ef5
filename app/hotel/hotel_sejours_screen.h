#pragma once
#include "hotel/hotel_service.h"
#include "hotel/outils_ecrans_hotel.h"
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zolt {

// The front desk's stays: the running ones and the closed ones, searched by name, room, company
// or telephone. A running stay checks out from its card; the floating button checks a guest in,
// and a reservation handed over on arrival opens the check-in once the lists are loaded.
class HotelSejoursScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelSejoursScreen(const QVariantMap& reservation = {}, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<> _checkin(QVariantMap reservation = {});
    QCoro::Task<> _checkout(QVariantMap sejour);
    QCoro::Task<> _annulerSejour(QVariantMap sejour);
    // The estimate of a running stay for the guest: planned units, total, deposit and remainder.
    QCoro::Task<> _bonSejour(QVariantMap sejour);

    // The stays of the tab shown that the search text finds, in the service's order.
    Lignes _filtrer() const;
    // The room amount of a closed stay: its stored units at its price less its discount, never below 0.
    static double _montantCloture(const QVariantMap& sejour);
    // The live availability of a room over a period, on the lists as last loaded; empty when free.
    QString _collision(const QString& numero, const QDateTime& debut, const QDateTime& fin, const QString& exclure) const;
    // The identity record of a check-in: the client type and each filled field of that type;
    // empty text when nothing else was filled.
    static QString infosJson(const QString& clientType, const QMap<QString, QString>& champs);
    // What the remainder due per currency becomes with a discount in the stay's currency.
    static MontantsParDevise resteApresRemise(const MontantsParDevise& reste, const QString& devise, double remise);
    static QString noteSolde(const hotel::InfosCheckout& i, double remise, const MontantsParDevise& encaisse);
    static QString noteRemboursement(const hotel::InfosCheckout& i);

    // What a receipt is given: the holder, its payment lines, the number, the title, the mode and the note.
    struct Recu {
        QVariantMap titulaire;
        QList<QVariantMap> lignes;
        QString numero, titre, modePaiement, note;
    };
    const Recu& dernierRecu() const { return _dernierRecu; }

    bool chargement() const { return _loading; }
    // Stays shown and cards built so far.
    int affichees() const { return int(_affichees.size()); }
    int cartesConstruites() const { return _construites; }
    static constexpr int lotCartes = 40;
    bool estAdmin() const { return _role.toLower() == QLatin1String("admin"); }
    bool ongletClotures() const { return _clotures; }
    const Lignes& enCours() const { return _enCours; }
    const Lignes& cloturesListe() const { return _cloturesListe; }

protected:
    // A tap on a stay's card opens its client file.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void remplir();
    // Builds the cards of the stays shown up to that count (fewer when the list is shorter).
    void construireCartes(int jusqua);
    // The next batch when the list is scrolled near its end or does not fill its view.
    void suiteSiProche();
    QWidget* carteSejour(const QVariantMap& s, const QDateTime& maintenant);
    void choisirOnglet(bool clotures);
    QString chambreIuDe(const QVariantMap& sejour) const;
    void _recuPaiementMulti(const QString& chambre, const QString& client, const QString& tel, const QString& mode,
                            const MontantsParDevise& montants, const QString& note, const QString& numero,
                            const QString& titre = QStringLiteral("REÇU DE PAIEMENT"));

    HotelService _service;
    QVariantMap _reservationArrivee;
    bool _loading = true;
    bool _clotures = false;
    int _generation = 0;
    QString _role;
    QVariantMap _config;
    Lignes _enCours, _cloturesListe, _chambres, _tarifs, _reservations;
    QStringList _modes{QStringLiteral("Cash")};
    Recu _dernierRecu;

    hotel::CadreEcranHotel _cadre;
    QLineEdit* _recherche;
    QPushButton* _ongletEnCours;
    QPushButton* _ongletClotures;
    QLabel* _aucun;
    QVBoxLayout* _liste;
    QScrollArea* _defil = nullptr;
    QWidget* _flottant;
    // The stays the list shows, and how many of their cards are built: a branch holds tens of
    // thousands of closed stays, so the cards come a batch at a time as the list is scrolled.
    Lignes _affichees;
    int _construites = 0;
    // The lower-cased searched text of each stay of either list, made at its first search.
    mutable QStringList _textesEnCours, _textesClotures;
};
}
