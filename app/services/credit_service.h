#pragma once
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class Transaction;

// The one place that works out what a customer owes. A customer's credit is the set of its
// invoices on credit (sale lines with status '5' until settled, then '0') less its collection
// tickets (`journaliers`); the customer row's totals (`montant`, `montant_paye`,
// `montant_restant`) are only a cache of it. Every operation re-reads the settings and works
// either on the local database or, for an online-only merchant, through the server's credit
// script, which applies the same rules (the pure rules below are shared with the demo server).
//
// Short-lived and stateless: make one wherever it is needed.
class CreditService {
public:
    CreditService();

    // ---- Rules shared with the server ------------------------------------------------------

    // An amount in the pivot currency: only FC and USD convert into each other (USD→FC
    // multiplies by the rate, FC→USD divides); an empty currency is the pivot; any other
    // code keeps its face value.
    static double versPivot(double montant, const QString& devise, const QString& pivot, double taux);

    // The unpaid invoices (balance maps {facture, total, paye, reste, date, devise}, oldest
    // first) from a customer's live credit-invoice lines (facture, tot_pv, tva, remise, status,
    // devise, date_operation) and live tickets (facture, montant, devise).
    static QList<QVariantMap> soldesFactures(const Lignes& lignes, const Lignes& paiements, const QString& pivot, double taux);
    // The same over plain values: a line's amount is tot_pv + tva − remise, in its currency.
    struct LigneCredit {
        QString facture;
        double montant = 0;
        QString devise;
        bool credit = false;   // status '5'
        QString date;
    };
    struct Paiement {
        QString facture;
        double montant = 0;
        QString devise;
    };
    static QList<QVariantMap> soldes(const QList<LigneCredit>& lignes, const QList<Paiement>& paiements, const QString& pivot, double taux);

    // What a customer owes besides its unpaid invoices: the cached remaining amount that no
    // invoice explains, never below 0.
    static double detteAnterieure(double restantClient, const QList<QVariantMap>& factures);

    // One share of a payment: an invoice, or the previous debt (empty `facture`).
    struct Affectation {
        QString facture;
        double montant = 0;
        double nouveauReste = 0;
        bool soldee = false;   // the invoice's credit lines go back to '0'
    };
    struct Repartition {
        QList<Affectation> affectations;
        double alloue = 0;
        double resteNonAlloue = 0;
    };
    // Spreads a payment (pivot currency) over the unpaid invoices, the target first when it is
    // among them, then over the previous debt left by the cached remaining amount.
    static Repartition repartir(const QList<QVariantMap>& factures, const QString& cible, double montant, double restantClient);
    // The `allocations` list of the answer: the previous debt is named "(dette antérieure)".
    static QVariantList allocations(const Repartition& r);
    static QString libelleDetteAnterieure();

    // The cached totals that describe the unpaid invoices, or nothing when the cached
    // remaining amount carries a previous debt (more than 0.5 above the invoices).
    struct Totaux {
        double montant = 0, paye = 0, restant = 0;
        QString statut;   // "encours" or "clos"
    };
    static std::optional<Totaux> totauxRecalcules(const QList<QVariantMap>& factures, double restantClient);

    // The totals a customer keeps after its debt is set by hand to `nouvelleDette` (what is
    // already paid stays paid): the same figures locally and online.
    static Totaux totauxAjustes(double nouvelleDette, double paye);

    // SQL condition on a sale line of alias `v`: its invoice has no live collection ticket.
    // A settled credit invoice counts through its tickets; its lines (back to '0') must not
    // count a second time.
    static QString sqlSansTicketVivant(const QString& v = QStringLiteral("v"));
    // The same rule over rows already read: the (customer, invoice) pairs that have a live ticket.
    static QSet<QPair<QString, QString>> facturesAvecTicketVivant(const Lignes& tickets);

    // A collection ticket's key: "JCR" and the last 12 digits of the time in microseconds,
    // strictly increasing within the process even when the clock stands still.
    static QString cleTicket();
    // A customer's payment key, made once when the collection is validated and passed to
    // `payer` for every try of that collection.
    static QString nouvelleClePaiement();

    // The server's time to answer (tests shorten it).
    static inline int delaiServeurMs = 25'000;

    // ---- Settings ---------------------------------------------------------------------------

    QString pivotCourant();
    double tauxCourant();
    double convertirVersPivot(const QString& devise, double montant);

    // ---- Balances ---------------------------------------------------------------------------

    // The names of the customers that have at least one credit line (empty on an online failure).
    QCoro::Task<QSet<QString>> clientsAvecCreditParFacture();
    // The customer's unpaid invoices, oldest first; empty for a blank name. Errors reach the caller.
    QCoro::Task<QList<QVariantMap>> facturesNonSoldees(QString client);
    // The sum of `reste` over the unpaid invoices.
    QCoro::Task<double> soldeClient(QString client);
    // {montant, paye, restant, devise} of the customer row; zeros when there is none.
    QCoro::Task<QVariantMap> situationClient(QString client);
    // Brings the customer's cached totals in step with its invoices (unless it has a previous debt).
    QCoro::Task<> recalculerCacheClient(QString client);
    // The live lines of one invoice (any status, customer and branch), by id.
    QCoro::Task<QList<QVariantMap>> articlesFacture(QString facture);
    // One-time repairs started by the customers screen: never fail.
    QCoro::Task<> backfillSiNecessaire();
    QCoro::Task<> normaliserDatesJournaliers();

    // ---- Writes -----------------------------------------------------------------------------

    // Applies a payment of `montant` in `devise` (converted to the pivot when it is another
    // currency) to `factureCible` first (empty: oldest first), then the others, then the
    // previous debt. `clePaiement` identifies the collection: the same key never applies twice,
    // a repeat gets the first answer. Locally the whole payment is one transaction.
    // Answer {status "success", alloue, reste_non_alloue, allocations}; online, the server's
    // answer as received (a refusal carries status "error" and its message). An unknown outcome
    // (no answer, time-out, HTTP error, unreadable answer) throws: the payment may have been
    // stored, and is retried with the same key.
    QCoro::Task<QVariantMap> payer(QString client, QString devise, std::optional<QString> factureCible, QString mode,
                                   double montant, QString clePaiement);
    // Takes one line (a map of `articlesFacture` with `facture` and `client` set) out of its
    // credit invoice, its quantity back to stock, the customer's cached totals lowered by the
    // line's amount. Throws on failure (a server refusal reads "Exception: " and its message).
    QCoro::Task<> retirerArticle(QVariantMap ligne);
    // What a local removal did, for the notifications made once its transaction has committed.
    struct Retrait {
        bool retiree = false;    // the line was live and is now removed
        bool avecStock = false;  // its quantity went back to stock
    };
    // The same removal on the local database, inside the caller's transaction, so that the
    // caller's own writes stand or fall with it. It notifies nothing: after the commit the
    // caller passes the result to `notifierRetrait`. Errors reach the caller (and undo all).
    Retrait retirerArticle(Transaction& t, const QVariantMap& ligne);
    static void notifierRetrait(const Retrait& r);
    // Writes off everything the customer owes; no ticket is written.
    QCoro::Task<> annulerToutesLesDettes(QString client);

private:
    void _ensure();
    QCoro::Task<QVariantMap> _post(ChampsFormulaire champs, bool lecture);
    double _conv(const QString& devise, double montant) const { return versPivot(montant, devise, _pivot, _taux); }
    QString _today() const;
    QString _now() const;

    QList<QVariantMap> facturesLocales(SqliteDb& db, const QString& client) const;
    QVariantMap situationLocale(SqliteDb& db, const QString& client) const;
    bool recalculerLocal(SqliteDb& db, const QString& client) const;

    QString _idm, _idSuc, _nom, _email;
    bool _enLigne = false;
    QString _pivot = QStringLiteral("FC");
    double _taux = 2300;
};
}
