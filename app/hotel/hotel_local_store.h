#pragma once
#include "hotel/hotel_statistiques.h"
#include "services/database_service.h"
#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace zolt::hotel {

// The hotel tables of one merchant and branch, read and written through one open transaction
// (the device's database, or the demo server's store, which keeps the same tables by the same
// rules). Lists hold the branch's live rows; changes find their row by merchant and key. It
// tells the synchronisation nothing: its caller does, once the transaction is committed.
class HotelLocalStore {
public:
    HotelLocalStore(Transaction& t, QString idm, QString idSuc);

    // The merchant's newest live settings row, whatever the branch; empty when none.
    QVariantMap config();
    Lignes chambres();
    Lignes tarifs();
    // Pending reservations, latest start first (of one start, the first stored first).
    Lignes reservations();
    // Stays in that status, newest entry first (of one entry, the first stored first).
    Lignes sejours(const QString& statut);
    // Live consumptions of the stay of that key.
    Lignes consommations(const QString& sejourIu);
    // The clients named in the branch's live stays, reservations and shop customers, by name
    // ignoring case (rows repeating the same name, telephone, company and type come once: the
    // caller merges the rest).
    Lignes clientsConnus();
    // The branch's live products whose name contains the text (id, produit, pv, qte, devise), by
    // name ignoring case, at most 60.
    Lignes produitsConso(const QString& recherche);
    // The stock exit of a consumption served from stock ("HCONS_" + its key), with the product's
    // opening balance laid first and its stock recomputed after; false, and nothing written, for
    // an unknown product, one without barcode or a service.
    bool sortieStockConsommation(const QString& iuConso, qint64 idProduit, double qte, double pu, const QString& devise,
                                 const QString& libelle, qint64 idSejour);
    // Cancels that exit and recomputes the product's stock in the exit's branch; false when the
    // consumption had none.
    bool restaurerStockConsommation(const QString& iuConso);

    // The overview, summed and filtered by the database over the branch's rows; the same figures
    // as the pure functions give over the whole lists, without carrying every row to them.
    StatistiquesHotel statistiques(const Lignes& loyersRetard);
    AlertesHotel alertes(const Lignes& loyersRetard, const QDateTime& maintenant);
    PlanningHotel planning(const QDate& debut);
    // The stays in that status that may have entered between the two days (those whose entry does
    // not read included), newest entry first: `historiqueDansListes` makes the exact choice.
    Lignes sejoursEntres(const QString& statut, const QDate& du, const QDate& au);

    // Inserts the whole record, or rewrites the merchant's row of the same key.
    void enregistrer(const QString& table, const QVariantMap& record);
    // Inserts a new row (a check-in records a new stay whatever its key).
    void inserer(const QString& table, const QVariantMap& record);
    // Soft deletion; false when no row has that key.
    bool supprimer(const QString& table, const QString& iu);
    bool statutChambre(const QString& iu, const QString& statut);
    bool statutReservation(const QString& iu, const QString& statut);
    // Close or cancel a running stay; false when the stay is not running (any more).
    bool cloturerSejour(const QString& iu, const QDateTime& sortie, double unites, double remise);
    bool annulerSejour(const QString& iu);
    // The first collision of the room over the period with the pending reservations and the
    // running stays, read now; empty when free.
    QString conflit(const QString& numero, const QDateTime& debut, const QDateTime& fin, const QString& exclureReservationIu);
    // The local row number of the merchant's row of that key; 0 when none.
    qint64 idLocal(const QString& table, const QString& iu);
    // The reservation's live deposit receipt (its `iu` and `mode_paiement`), newest first; empty
    // when none is live.
    QVariantMap recuAcompte(const QString& reservationIu);
    // Cancels the reservation's live deposit receipts and sets its deposit to 0.
    void retirerAcompte(const QString& reservationIu);
    // Whether the branch already has an invoice of that number.
    bool numeroFacturePris(const QString& numero);

    // The branch's live invoices, newest first; the merchant's invoice of that key (empty when none).
    Lignes factures();
    QVariantMap facture(const QString& iu);
    // An invoice's live payments, newest first.
    Lignes paiements(const QString& iuFacture);
    // What the invoice showed paid before an upgrade that could not tie it to its payments, per
    // currency, as payment-like rows (devise, montant): its kept figures count it too.
    Lignes payeAvantMiseAJour(const QString& iuFacture);
    // Stores a new invoice under a number the branch does not hold yet (drawn in this very
    // transaction); returns the number. An invoice whose key is already stored is kept as it is.
    QString insererFacture(const QVariantMap& record);
    bool annulerFacture(const QString& iu);
    // One collection on an invoice with its figures recomputed from every live payment: refused
    // for a cancelled invoice; a payment key already stored is not counted twice. Returns the
    // invoice's {montant_paye, solde, statut}.
    QVariantMap encaisser(const QVariantMap& paiement, const QString& iuFacture);

    // Long-stay tenants of the branch, by name ignoring case.
    Lignes locataires();
    // The merchant's tenant of that key (live or not); empty when none.
    QVariantMap locataire(const QString& iu);
    // A tenant's live rent rows, latest period first, and live deposit movements, newest first.
    Lignes loyers(const QString& iuLocataire);
    Lignes garanties(const QString& iuLocataire);
    // Deposits less every other movement, in the tenant's currency only: movements in another
    // currency are never added to it.
    double soldeGarantie(const QString& iuLocataire);
    // Every live tenant with its unpaid months (`impayes`, as `moisImpayes` gives them) and
    // deposit balance (`solde_garantie`), in three reads whatever the number of tenants.
    Lignes locatairesAvecSituation();
    // The late rent months of the live tenants, as `loyersEnRetardDe` gives them over every
    // tenant with its stored rows ({locataire, periode, du, paye, devise}: tenants by name
    // ignoring case, each one's latest period first), read from the rows that may still owe.
    Lignes loyersEnRetard(const QString& moisCourant);
    // The tenant's row of the period: the live one, else the latest cancelled one; empty when none.
    QVariantMap ligneDuMois(qint64 idLocataire, const QString& periode);
    // Adds an instalment (and what the deposit covers) to the tenant's row of the period, live
    // again if it was cancelled (from the amounts and instalments it had), or starts that row
    // under `iu`; an instalment whose key the row already holds is not added twice. Returns
    // {montant_paye, statut, date_paiement}.
    QVariantMap trancheLoyer(const QString& iu, const QString& iuLocataire, const QString& periode, double du, double tranche,
                             double deduction, const QString& devise, const QString& mode, const QString& cleTranche);
    // Marks the period paid in full at that amount (its row, live again if it was cancelled,
    // else a new one under `iu`); false, and nothing written, for a live month that already
    // received money.
    bool loyerRegularise(const QString& iu, const QString& iuLocataire, const QString& periode, double du, double paye,
                         const QString& devise);
    // A deposit movement under its key; stored once whatever the number of sends.
    void mouvementGarantie(const QVariantMap& record, const QString& iuLocataire);

private:
    // The rent rows the late-rents count must read: those that may still owe something. The
    // schema's index of rents still owed is made under this same condition, word for word.
    static QString conditionLoyerDu();

    Transaction& _t;
    QString _idm, _idSuc;
};
}
