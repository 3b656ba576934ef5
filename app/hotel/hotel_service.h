#pragma once
#include "hotel/hotel_clients.h"
#include "hotel/hotel_remote.h"
#include "hotel/hotel_statistiques.h"
#include "hotel/hotel_tarification.h"
#include "services/montants_par_devise.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

namespace hotel {
class HotelLocalStore;
// One stored value of a hotel record with its default; the default's type is the column's.
struct ChampHotel {
    const char* nom;
    QVariant defaut;
};
using ChampsHotel = QList<ChampHotel>;
}

// A money row of the shared ledgers written with a hotel operation: a receipt in `ventes` or a
// refund in `depenses`, with its key drawn once, so that sending it again stores it once.
struct LigneCaisseHotel {
    QString table;    // "ventes" or "depenses"
    QString action;   // the server script's action that records it
    QVariantMap record;
    ChampsFormulaire champs;   // the fields of that action
    QString iu() const { return record.value(QStringLiteral("iu")).toString(); }
};

// The one data service behind every hotel screen. Each call reads the merchant, the branch and
// the data mode anew from the preferences, then works either on the local hotel tables (and
// tells the synchronisation once the write is committed) or on the hotel server script.
// Errors reach the caller: hotel::ErreurHotel for a refusal, with its French message.
class HotelService {
public:
    HotelService() = default;

    bool online() const { return _online == QLatin1String("oui"); }
    QString idm() const { return _idm; }
    QString idSuc() const { return _idSuc; }
    void _ensure();

    // Row keys, days and display helpers.
    static QString _iu(const QString& prefixe);
    static QString _jour(const QDateTime& t);
    static QString fmtDateConso(const QVariant& v);
    static QString _fmtQte(double q);
    // ISO 8601 local time of now with milliseconds, as `date_creation` holds it.
    static QString maintenantIso();

    // Settings: exactly nuitee_type, heure_cutoff, devise_defaut, entete_facture, pied_facture, iu.
    QCoro::Task<QVariantMap> getConfig();
    QCoro::Task<> saveConfig(QVariantMap valeurs);

    // Rooms and tariffs of the branch.
    QCoro::Task<Lignes> getChambres();
    QCoro::Task<> saveChambre(QVariantMap valeurs);
    QCoro::Task<> deleteChambre(QString iu);
    QCoro::Task<> setChambreStatut(QString iu, QString statut);
    QCoro::Task<Lignes> getTarifs();
    QCoro::Task<> saveTarif(QVariantMap valeurs);
    QCoro::Task<> deleteTarif(QString iu);

    // Pricing with the current settings.
    QCoro::Task<double> montantChambre(QVariantMap sejour);
    // {unites, total}.
    QCoro::Task<QVariantMap> estimerSejour(QDateTime entree, QDateTime sortie, QString mode, double prixUnitaire);

    // Reservations.
    QCoro::Task<Lignes> getReservations();
    // Refused with the collision's text when the room is taken over the period (the test and the
    // write are one transaction locally; the server repeats the test online).
    QCoro::Task<> saveReservation(QVariantMap valeurs);
    QCoro::Task<> changerStatutReservation(QString iu, QString statut, QString chambreIu);
    QCoro::Task<QString> conflitChambre(QString numero, QDateTime debut, QDateTime fin, QString excludeReservationIu = {});

    // Stays.
    QCoro::Task<Lignes> getSejours(QString statut);
    // The running stays, then the closed ones, each newest entry first.
    QCoro::Task<Lignes> sejoursEnCoursEtClotures();
    QCoro::Task<QString> checkinSejour(QVariantMap valeurs, QString chambreIu, QString reservationIu);
    QCoro::Task<hotel::InfosCheckout> checkoutInfo(QVariantMap sejour);
    // Closes a running stay with the billed units the user was shown and the discount; frees the
    // room and writes the money rows in the same step. Returns {nb_unites, montant}. Refused with
    // "Ce séjour n'est plus en cours." for a stay that is not running.
    QCoro::Task<QVariantMap> checkoutSejour(QVariantMap sejour, QString chambreIu, double remise, double nbUnites,
                                            QList<LigneCaisseHotel> lignes = {});
    QCoro::Task<> annulerSejour(QString iu, QString chambreIu);
    QCoro::Task<Lignes> getConsommations(QString sejourIu);
    // Bills a consumption to the stay (amount = quantity x unit price). Locally, a product served
    // from stock ("restaurant", id above 0, quantity above 0) also leaves the stock in one
    // transaction; a failure of that side is logged and the consumption stays billed. Returns its key.
    QCoro::Task<QString> ajouterConsommation(QString devise, qint64 idProduit, QString sejourIu, QString libelle, QString source,
                                             double pu, double qte);
    // Removes a consumption; locally its stock exit is cancelled and the stock recomputed.
    QCoro::Task<> supprimerConsommation(QString iu);
    // The branch's products for the consumption picker (id, produit, pv, qte, devise), 60 at most.
    QCoro::Task<Lignes> getProduits(QString recherche);

    // Known clients (nom, tel, societe, client_type) for the name fields' suggestions: the
    // server's rows online; locally the stays, reservations and shop customers, one per name.
    QCoro::Task<Lignes> clientsConnus();
    // What the stay has cost so far, with its consumptions (the client file's figures).
    QCoro::Task<hotel::ActiviteSejour> activiteSejour(QVariantMap sejour);
    // Running and closed stays entered over the days, filtered by the search text, newest first.
    QCoro::Task<Lignes> historiqueClients(QDate du, QDate au, QString recherche);

    // Ledger rows (built with their key; written by the operations above or the writers below).
    LigneCaisseHotel recuHotel(const QString& client, const QString& tel, const QString& devise, const QString& libelle,
                               const QString& reference, double montant, const QString& mode, const QString& nature) const;
    LigneCaisseHotel recuPaiementSejour(const QString& chambre, const QString& client, const QString& tel, const QString& devise,
                                        const QString& mode, double montant, const QString& sejourIu) const;
    LigneCaisseHotel remboursement(const QString& client, const QString& devise, double montant, const QString& chambre,
                                   const QString& mode = QStringLiteral("Cash"), const QString& categorie = {},
                                   const QString& motifPerso = {}) const;
    // Writes one ledger row; an empty key and nothing written for an amount of 0 or less.
    QCoro::Task<QString> enregistrerLigne(LigneCaisseHotel ligne);
    QCoro::Task<QString> enregistrerAcompteVente(QString chambre, QString client, QString tel, QString devise, QString mode,
                                                 double montant, QString reservationIu);
    // The key and payment mode a deposit receipt reprints with: those of the reservation's live
    // deposit row, else the reservation's key and "Cash".
    QCoro::Task<QPair<QString, QString>> recuAcompte(QString reservationIu);
    // Withdraws a reservation's deposit: its live deposit receipts are cancelled and the
    // reservation's deposit set to 0, together.
    QCoro::Task<> annulerAcompteVente(QString reservationIu);

    // Long-stay tenants: their records, rent months with instalments and deposit movements.
    QCoro::Task<Lignes> getLocataires();
    // The live tenants each with `loyers` (live rent rows, latest period first) and
    // `solde_garantie`, read at once (one request online, three reads locally).
    QCoro::Task<Lignes> getLocatairesSituation();
    QCoro::Task<Lignes> getLoyers(QString iuLocataire);
    QCoro::Task<Lignes> getGaranties(QString iuLocataire);
    QCoro::Task<double> soldeGarantie(QString iuLocataire);
    // Returns the tenant's key (a new "HLC" key for a record without one); a new tenant's deposit
    // above 0 is recorded with it as "Garantie initiale".
    QCoro::Task<QString> saveLocataire(QVariantMap locataire, double garantieInitiale);
    QCoro::Task<> supprimerLocataire(QString iu, QString chambreIu);
    // One instalment of a month, with what the deposit covers and the cash receipt, as one
    // operation. Returns {montant_paye, statut, date_paiement}.
    QCoro::Task<QVariantMap> ajouterTrancheLoyer(QString nom, QString tel, QString devise, QString iuLocataire, QString mode,
                                                 double deduction, double montantDu, double tranche, QString periode);
    // Records a past month as paid in full; false for a month that already received money.
    QCoro::Task<bool> enregistrerLoyer(QString devise, QString iuLocataire, QString periode, double montantDu, double montantPaye);
    QCoro::Task<> annulerLoyer(QString iu);
    QCoro::Task<> annulerGarantie(QString iu);
    // A deposit movement ("depot", "deduction", "restitution"); through the till (a receipt for a
    // deposit, an expense for a refund) when enCaisse, as one operation.
    QCoro::Task<> addGarantie(QString iuLocataire, QString type, QString devise, QString motif, double montant, QString clientNom = {},
                              QString clientTel = {}, bool enCaisse = false, QString modePaiement = QStringLiteral("Cash"));

    // Overview: the branch's figures, today's alerts, the 14-day planning from a day, and the
    // late rent months.
    QCoro::Task<hotel::StatistiquesHotel> statistiques();
    QCoro::Task<hotel::AlertesHotel> alertes();
    QCoro::Task<hotel::PlanningHotel> planning(QDate debut);
    QCoro::Task<Lignes> loyersEnRetard();
    // The figures and the alerts together, as the occupancy dashboard shows them: locally in one
    // read, the late rents counted once for both; online the two operations one after the other.
    struct Apercu {
        hotel::StatistiquesHotel statistiques;
        hotel::AlertesHotel alertes;
    };
    QCoro::Task<Apercu> apercu();

    // Invoices: of one stay, or of a company's stays over a period (nothing stored, and an
    // empty key, when the company has none). Each returns the new invoice's key.
    QCoro::Task<QString> genererFactureSejour(QVariantMap sejour, double remise);
    QCoro::Task<QString> genererFactureSociete(QDateTime debut, QDateTime fin, QString societe, double remise);
    QCoro::Task<> _insererFacture(QVariantMap facture);
    QCoro::Task<Lignes> getFactures();
    QCoro::Task<> annulerFacture(QString iu);

    // Invoice payments and balances.
    static MontantsParDevise totauxFactureParDevise(const QVariantMap& facture);
    QCoro::Task<Lignes> getPaiements(QString iuFacture);
    struct Soldes {
        MontantsParDevise totaux, payes, soldes;
        QString statut;
    };
    QCoro::Task<Soldes> soldesFacture(QVariantMap facture);
    // One collection on the invoice (in its currency when `devise` is empty); refused with
    // "Facture annulée : encaissement impossible." on a cancelled invoice.
    QCoro::Task<> encaisser(QString devise, QVariantMap facture, QString mode, QString note, double montant);

    // A new invoice number the branch does not hold yet.
    QCoro::Task<QString> _numeroFacture();
    qint64 _idLocal(const QString& table, const QString& iu);

private:
    // Runs f on the local tables in one immediate transaction, then tells the synchronisation
    // about each table written.
    template <typename F>
    auto local(const QStringList& tables, F&& f) -> decltype(f(std::declval<hotel::HotelLocalStore&>()));
    ChampsFormulaire _base(const QString& action) const;
    // A whole record saved under its key (a new key of the prefix when none is given).
    // Soft deletion of the merchant's row of that key; nothing for an empty key.
    QCoro::Task<> supprimerParCle(QString table, QString action, QString iu);
    QCoro::Task<> sauverEntite(QString table, QString action, QString prefixe, hotel::ChampsHotel champs, QVariantMap valeurs);
    QVariantMap communes(const QString& iu) const;

    QString _idm = QStringLiteral("0");
    QString _idSuc = QStringLiteral("0");
    QString _online = QStringLiteral("non");
};
}
