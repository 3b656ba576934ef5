/*
 * Works out what each credit invoice still owes, spreads a payment over the invoices and keeps the
 * customer's cached totals in step. The asynchronous operations first reload the merchant, branch,
 * currency and rate, then go to the server when the online-only setting is on, or else to the
 * local database. The calculations themselves work on plain lists. A local payment or removal
 * reads the balances and writes tickets, sale lines and totals in one transaction, and announces
 * the changed tables once it has returned. A sale line carries status '5' while on credit, '0'
 * once settled and '1' when removed.
 */
#include "services/credit_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/cache_agrandi.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QHash>
#include <QSet>
#include <sqlite3.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace zolt {

namespace {
// What is left at or below this counts as paid, because conversions and repeated sums leave small
// residues. The SQL of the payment and of the article removal writes the same 0.009 out by hand,
// so the values must change together.
constexpr double seuil = 0.009;
const QString script = QStringLiteral("/zolt/mob/api_credit.php");

double d(const QVariant& v) { return nombres::lireDecimal(v); }

std::runtime_error exception(const QString& message) { return std::runtime_error(("Exception: " + message).toStdString()); }

// The collections applied in this run, by merchant and key, with their answer: a second press
// or a retry of a payment already applied gets the first answer instead of paying again.
QHash<QString, QVariantMap>& paiementsAppliques()
{
    static QHash<QString, QVariantMap> h;
    return h;
}

// Sets the credit lines of every settled invoice back to '0' in one statement, each invoice
// found through its own index: without table statistics the planner may otherwise walk every
// line of the merchant, and one pass instead of a statement per invoice matters when a payment
// settles thousands of them.
void solderFactures(Transaction& t, const QStringList& factures, const QString& idm)
{
    if (factures.isEmpty()) return;
    // The whole list travels as one JSON text that json_each unfolds into rows, so the statement
    // keeps two parameters whether one invoice or thousands are settled.
    const QVariantList args{idm, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(factures)).toJson(QJsonDocument::Compact))};
    try {
        t.execute(QStringLiteral("UPDATE ventes INDEXED BY idx_ventes_facture SET status = '0', etat = 'no' "
                                 "WHERE idm = ?1 AND status = '5' AND facture IN (SELECT value FROM json_each(?2))"),
                  args);
    } catch (const SqliteErreur& e) {
        // The index could not be made: the same change, slower.
        if (!QString::fromUtf8(e.what()).contains(QLatin1String("no such index"))) throw;
        t.execute(QStringLiteral("UPDATE ventes SET status = '0', etat = 'no' WHERE idm = ?1 AND status = '5' "
                                 "AND facture IN (SELECT value FROM json_each(?2))"),
                  args);
    }
}

// A payment that settles thousands of invoices rewrites their lines in every index that holds
// the status: far more pages than the connection's usual cache keeps, which SQLite would
// otherwise write out and read back again in the middle of the transaction. The cache grows
// for the payment and goes back to its size after it.
constexpr qint64 kioPaiement = 64 * 1024;

// A removed line is one whose delete_time holds a time; the checkouts write 'no' for a live one.
const char* const ligneVivante = "(delete_time IS NULL OR delete_time IN ('', 'no'))";

// Called after the write has gone through: an exception skips the call, so a change that was
// rolled back is not announced.
void notifier(std::initializer_list<const char*> tables)
{
    for (const char* t : tables) AutoSyncService::instance().notifyWrite(QString::fromLatin1(t));
}
}

CreditService::CreditService() = default;

// ---- Rules ------------------------------------------------------------------------------------

namespace {
// What bringing an amount of a currency to the pivot takes; `pivot` in upper case. Only USD and
// FC convert, and only with a positive rate to divide by; any other currency stays as it is.
enum class OpPivot { Aucune, Multiplier, Diviser };

// The currency is trimmed and upper-cased here but the pivot is not, so a pivot of "fc" would
// match nothing and leave the amounts unconverted. Callers normalise it first.
OpPivot opPivot(const QString& devise, const QString& pivot, double taux)
{
    const QString dv = devise.trimmed().toUpper();
    if (dv.isEmpty() || dv == pivot) return OpPivot::Aucune;
    if (dv == QLatin1String("USD") && pivot == QLatin1String("FC")) return OpPivot::Multiplier;
    if (dv == QLatin1String("FC") && pivot == QLatin1String("USD") && taux > 0) return OpPivot::Diviser;
    return OpPivot::Aucune;
}

double appliquer(OpPivot op, double montant, double taux)
{
    switch (op) {
    case OpPivot::Multiplier:
        return montant * taux;
    case OpPivot::Diviser:
        return montant / taux;
    default:
        return montant;
    }
}
}

// One-off form of the conversion that Convertisseur repeats over a list; both go through opPivot
// and appliquer so that they agree. With pivot FC and rate 2300, 5 USD become 11500; with pivot
// USD, 4600 FC become 2.
double CreditService::versPivot(double montant, const QString& devise, const QString& pivot, double taux)
{
    return appliquer(opPivot(devise, pivot.trimmed().toUpper(), taux), montant, taux);
}

// Turns raw rows into the typed lists that soldes expects. A line is worth its total plus tax
// minus discount: 10000 + 1600 - 600 gives 11000. facturesLocales and retirerArticle compute the
// same sum on their own, so a change to the formula has to reach the three places.
QList<QVariantMap> CreditService::soldesFactures(const Lignes& lignes, const Lignes& paiements, const QString& pivot, double taux)
{
    QList<LigneCredit> l;
    l.reserve(lignes.size());
    for (const auto& v : lignes)
        l << LigneCredit{texteOuVide(v.value(QStringLiteral("facture"))),
                         d(v.value(QStringLiteral("tot_pv"))) + d(v.value(QStringLiteral("tva"))) - d(v.value(QStringLiteral("remise"))),
                         texteOuVide(v.value(QStringLiteral("devise"))), texteOuVide(v.value(QStringLiteral("status"))) == QLatin1String("5"),
                         texteOuVide(v.value(QStringLiteral("date_operation")))};
    QList<Paiement> p;
    p.reserve(paiements.size());
    for (const auto& v : paiements)
        p << Paiement{texteOuVide(v.value(QStringLiteral("facture"))), d(v.value(QStringLiteral("montant"))),
                      texteOuVide(v.value(QStringLiteral("devise")))};
    return soldes(l, p, pivot, taux);
}

namespace {
// The conversion of each currency met, worked out once per call rather than once per line.
class Convertisseur {
public:
    // The pivot is normalised once here, as opPivot requires; currencies are looked up as they
    // come.
    Convertisseur(const QString& pivot, double taux) : _pivot(pivot.trimmed().toUpper()), _taux(taux) {}
    // The rule of versPivot, with each currency's operation found once.
    double operator()(double montant, const QString& devise)
    {
        // The key is the raw code, so "USD" and " usd" take two entries that hold the same
        // operation.
        auto it = _ops.constFind(devise);
        if (it == _ops.cend()) it = _ops.insert(devise, opPivot(devise, _pivot, _taux));
        return appliquer(*it, montant, _taux);
    }

private:
    QString _pivot;
    double _taux;
    QHash<QString, OpPivot> _ops;
};
}

// Groups payments, then sale lines, by invoice and lists the ones still owing. The total counts
// the lines already at '0' as well as the credit ones, since payments are recorded against the
// whole invoice: lines of 3000 on credit and 2000 at '0' with 1000 paid give a total of 5000 and
// 4000 left. One credit line is enough to make the invoice a credit one.
QList<QVariantMap> CreditService::soldes(const QList<LigneCredit>& lignes, const QList<Paiement>& paiements, const QString& pivot, double taux)
{
    struct Facture {
        double total = 0, paye = 0;
        bool credit = false;
        QString date;
    };
    Convertisseur conv(pivot, taux);
    QHash<QString, double> payes;
    // Tickets with an empty invoice number, written for a previous debt, gather under an empty
    // key; they reduce no numbered invoice.
    for (const auto& p : paiements) payes[p.facture] += conv(p.montant, p.devise);
    QHash<QString, Facture> factures;
    factures.reserve(lignes.size() / 2 + 1);
    for (const auto& l : lignes) {
        Facture& f = factures[l.facture];
        f.total += conv(l.montant, l.devise);
        if (l.credit) f.credit = true;
        // Keeps the earliest date. The comparison is on text, which follows time order for
        // year-first dates; empty dates are passed over because they would sort before real ones.
        if (!l.date.isEmpty() && (f.date.isEmpty() || l.date < f.date)) f.date = l.date;
    }
    QList<QPair<QString, QString>> ordre;   // (date, invoice): same-day invoices by number
    for (auto it = factures.begin(); it != factures.end(); ++it) {
        // value() gives 0 for an invoice without payments. The walk goes over the invoices, so a
        // payment whose invoice has no line here is left out.
        it->paye = payes.value(it.key());
        // Drops invoices sold without credit, and those settled or overpaid: with 5000 sold and
        // 5000.005 paid, the difference is negative and nothing is listed.
        if (it->credit && it->total - it->paye > seuil) ordre << qMakePair(it->date, it.key());
    }
    // The hash has no stable order, and repartir pays in list order, so this sort is what makes
    // the oldest invoice be paid first. Undated invoices come first, and numbers compare as text:
    // "10" before "9".
    std::sort(ordre.begin(), ordre.end());
    QList<QVariantMap> r;
    r.reserve(ordre.size());
    const QString cFacture = QStringLiteral("facture"), cTotal = QStringLiteral("total"), cPaye = QStringLiteral("paye"),
                  cReste = QStringLiteral("reste"), cDate = QStringLiteral("date"), cDevise = QStringLiteral("devise");
    for (const auto& [date, numero] : ordre) {
        const Facture& f = factures[numero];
        QVariantMap m;
        m.insert(cFacture, numero);
        m.insert(cTotal, f.total);
        m.insert(cPaye, f.paye);
        m.insert(cReste, f.total - f.paye);
        m.insert(cDate, f.date);
        m.insert(cDevise, pivot);
        r << m;
    }
    return r;
}

// The part of the cached debt that no open invoice explains. A cache of 12000 against invoices
// owing 9000 gives 3000; a cache lower than the invoices gives 0, not a negative debt.
double CreditService::detteAnterieure(double restantClient, const QList<QVariantMap>& factures)
{
    double restes = 0;
    for (const auto& f : factures) restes += d(f.value(QStringLiteral("reste")));
    return std::max(0.0, restantClient - restes);
}

QString CreditService::libelleDetteAnterieure() { return QStringLiteral("(dette antérieure)"); }

// Pays the target first, then the invoices in list order, then the previous debt; what is left is
// returned unallocated. With A owing 3000, B owing 5000, a cached debt of 9000 and B as target,
// 6000 settles B and puts 1000 on A. Paying 10000 settles both, puts 1000 on the previous debt and
// leaves 1000 unallocated. Nothing is written here: payer turns the shares into tickets.
CreditService::Repartition CreditService::repartir(const QList<QVariantMap>& factures, const QString& cible, double montant,
                                                   double restantClient)
{
    QList<QVariantMap> ordre = factures;
    // A target that is not in the list, for instance because it is settled already, changes
    // nothing: the money then goes to the invoices in their usual order.
    if (!cible.isEmpty()) {
        const auto it = std::find_if(ordre.begin(), ordre.end(),
                                     [&](const QVariantMap& f) { return texteOuVide(f.value(QStringLiteral("facture"))) == cible; });
        if (it != ordre.end()) {
            // Copied before the erase, which invalidates the iterator and what it points to.
            const QVariantMap f = *it;
            ordre.erase(it);
            ordre.prepend(f);
        }
    }
    Repartition r;
    double reste = montant;
    for (const auto& f : ordre) {
        if (reste <= seuil) break;
        const double du = d(f.value(QStringLiteral("reste")));
        // An invoice with nothing left to pay gets no share, so that payer writes no empty ticket
        // for it.
        if (du <= seuil) continue;
        const double part = std::min(reste, du);
        // A share that leaves a residue within the threshold still settles the invoice: 99.995
        // paid on 100 closes it.
        r.affectations << Affectation{texteOuVide(f.value(QStringLiteral("facture"))), part, du - part, du - part <= seuil};
        reste -= part;
    }
    if (reste > seuil) {
        // Measured against the rests as they stood before this payment, like the cached debt it is
        // compared with. Taking the reduced rests would count the money just shared out as
        // previous debt.
        const double dette = detteAnterieure(restantClient, factures);
        const double part = std::min(reste, dette);
        if (part > seuil) {
            // The empty number marks the previous debt, and the share is not flagged as settled
            // even when it clears that debt, because there is no invoice whose lines could be
            // changed.
            r.affectations << Affectation{QString(), part, dette - part, false};
            reste -= part;
        }
    }
    // The two results add up to the amount received. Only the allocated part is taken off the
    // customer's totals.
    r.alloue = montant - reste;
    r.resteNonAlloue = reste;
    return r;
}

// The shares in the form shown to the user: the empty invoice number becomes a label here, while
// the ticket stored in the database keeps it empty.
QVariantList CreditService::allocations(const Repartition& r)
{
    QVariantList l;
    for (const auto& p : r.affectations)
        l << QVariantMap{{QStringLiteral("facture"), p.facture.isEmpty() ? libelleDetteAnterieure() : p.facture},
                         {QStringLiteral("montant"), p.montant},
                         {QStringLiteral("nouveau_reste"), p.nouveauReste}};
    return l;
}

// Rebuilds the customer's totals from the open invoices, or gives nothing when the cache must be
// left alone. With invoices owing 8000, a cached debt of 8000.3 is within the 0.5 margin and gets
// replaced, while 9000 gives nullopt. A cache that is too low is replaced as well. An empty list
// with no cached debt gives zeros and "clos".
std::optional<CreditService::Totaux> CreditService::totauxRecalcules(const QList<QVariantMap>& factures, double restantClient)
{
    Totaux t;
    for (const auto& f : factures) {
        t.montant += d(f.value(QStringLiteral("total")));
        t.paye += d(f.value(QStringLiteral("paye")));
        t.restant += d(f.value(QStringLiteral("reste")));
    }
    // Brings a residue, or a negative rest, to exactly zero, since the status below is decided by
    // comparing with 0 and not with the threshold.
    if (t.restant < seuil) t.restant = 0;
    // More cached than the invoices explain: a previous debt that only the adjustment sets.
    if (restantClient > t.restant + 0.5) return std::nullopt;
    t.statut = t.restant > 0 ? QStringLiteral("encours") : QStringLiteral("clos");
    return t;
}

// Totals for a debt set by hand. The amount is derived, which keeps amount = paid + remaining: a
// debt of 4000 with 6000 paid gives 10000.
CreditService::Totaux CreditService::totauxAjustes(double nouvelleDette, double paye)
{
    Totaux t;
    t.montant = nouvelleDette + paye;
    t.paye = paye;
    t.restant = nouvelleDette;
    t.statut = nouvelleDette > seuil ? QStringLiteral("encours") : QStringLiteral("clos");
    return t;
}

// SQL condition that is true when no live ticket bears the sale's customer and invoice. The
// argument is the alias of the outer table and is pasted in as it stands, so it must be an
// identifier written in code. NULL needs its own test because NULL <> '1' is not true in SQL. A
// sale with an empty invoice number meets the condition.
QString CreditService::sqlSansTicketVivant(const QString& v)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM journaliers j WHERE j.idm = %1.idm AND j.client = %1.client AND j.facture = %1.facture "
                          "AND j.facture <> '' AND (j.status IS NULL OR j.status <> '1'))")
        .arg(v);
}

// The same notion of a live ticket as sqlSansTicketVivant, worked out in memory from rows already
// read. The customer is part of the key, so one invoice number under two customers makes two
// entries.
QSet<QPair<QString, QString>> CreditService::facturesAvecTicketVivant(const Lignes& tickets)
{
    QSet<QPair<QString, QString>> r;
    for (const auto& t : tickets) {
        const QString f = texteOuVide(t.value(QStringLiteral("facture")));
        if (!f.isEmpty() && texteOuVide(t.value(QStringLiteral("status"))) != QLatin1String("1"))
            r.insert(qMakePair(texteOuVide(t.value(QStringLiteral("client"))), f));
    }
    return r;
}

QString CreditService::cleTicket()
{
    static QMutex verrou;
    static qint64 dernier = 0;
    QMutexLocker l(&verrou);
    // The clock gives milliseconds; the three digits freed by the multiplication leave room for
    // the tickets of one millisecond.
    qint64 us = Horloge::msDepuisEpoque() * 1000;
    // Two tickets of one payment are written within the same millisecond: each takes the next
    // free microsecond so that the keys stay distinct and in writing order.
    if (us <= dernier) us = dernier + 1;
    // Remembered across calls, under the lock. If the clock steps back, the numbers go on from the
    // last one given out instead of repeating.
    dernier = us;
    // With 1700000000123000 the key is JCR000000123000, and the next ticket of the same
    // millisecond gets JCR000000123001.
    return QStringLiteral("JCR") + QString::number(us).right(12);
}

// Names one payment for payer. A retry has to pass the key of its first try, because a new key
// makes it a new payment.
QString CreditService::nouvelleClePaiement() { return QStringLiteral("PAY") + QString::number(Horloge::msDepuisEpoque()) + rand4() + rand4(); }

// ---- Settings ---------------------------------------------------------------------------------

void CreditService::_ensure()
{
    // Read again at the start of an operation, so that a change of merchant, currency or rate
    // counts without a restart. The private helpers rely on these fields and do not reload them.
    auto& p = prefs();
    _idm = p.texte(QStringLiteral("idm"));
    _idSuc = p.texte(QStringLiteral("idsuc"));
    _nom = p.texte(QStringLiteral("nom"));
    _email = p.texte(QStringLiteral("email"));
    _enLigne = p.texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    _pivot = p.texte(QStringLiteral("devise"));
    // Without a pivot opPivot would match no pair, and amounts in USD and FC would be added up
    // unconverted.
    if (_pivot.isEmpty()) _pivot = QStringLiteral("FC");
    _taux = nombres::lireTaux(p.texte(QStringLiteral("taux")));
}

QString CreditService::pivotCourant()
{
    _ensure();
    return _pivot;
}

double CreditService::tauxCourant()
{
    _ensure();
    return _taux;
}

double CreditService::convertirVersPivot(const QString& devise, double montant)
{
    _ensure();
    return _conv(devise, montant);
}

QString CreditService::_today() const { return Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd")); }

QString CreditService::_now() const
{
    // Three zeros bring the fraction from three digits to six: 08:05:03.042 is written
    // 08:05:03.042000. Stored in delete_time, this text is what makes ligneVivante reject a line.
    return Horloge::maintenant().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

// Sends one action and gives back the server's object, or throws. The fields are taken by value
// because the coroutine keeps them in its own frame while it waits; a reference could outlive the
// caller's argument.
QCoro::Task<QVariantMap> CreditService::_post(ChampsFormulaire champs, bool lecture)
{
    // Writes go on a connection of their own and are never sent again by the client; the
    // server applies a payment's key once, for the resend the network layer may still make.
    const std::chrono::milliseconds delai(delaiServeurMs);
    ReponseApi r;
    if (lecture)
        r = co_await ApiHttp::instance().postLecture(script, champs, delai);
    else
        r = co_await ApiHttp::postUnique(script, champs, delai);
    // No answer, a bad HTTP status and an unreadable body each throw. A refusal written in valid
    // JSON does not: the caller has to look at "status" itself.
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) throw std::runtime_error(QStringLiteral("HTTP %1").arg(r.statutHttp).toStdString());
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.corps.trimmed(), &e);
    if (e.error == QJsonParseError::NoError) {
        // Valid JSON that is not an object, such as a bare list, becomes an error status: callers
        // that test for "success" refuse it, and those that read "data" find nothing.
        if (doc.isObject()) co_return doc.object().toVariantMap();
        co_return QVariantMap{{QStringLiteral("status"), QStringLiteral("error")}};
    }
    // The trimmed body did not parse, but the HTTP layer may have got an object out of the answer;
    // that one is used before giving up.
    if (r.jsonValide) co_return r.json.toVariantMap();
    throw std::runtime_error(QStringLiteral("Réponse illisible du serveur : %1").arg(e.errorString()).toStdString());
}

// ---- Local reads ------------------------------------------------------------------------------

namespace {
QString texteColonne(sqlite3_stmt* st, int i)
{
    // The text is asked for before its length: the call may convert the value, and the byte count
    // must be that of the converted text. A NULL column gives a null pointer and so an empty text.
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QString();
}

// A column read as the engine reads amounts: numbers as they are, texts leniently.
double nombreColonne(sqlite3_stmt* st, int i)
{
    // The type is read first, because SQLite no longer defines it once a column has been converted
    // by another read.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_NULL:
        return 0;
    default:
        return nombres::lireDecimal(texteColonne(st, i));
    }
}
}

// Reads a customer's live sale lines and tickets and hands them to soldes. Lines at '0' are read
// with those at '5' because the invoice total needs both. It works on the connection it is given,
// so a call inside a transaction sees the changes that transaction has already made. The settings
// must have been loaded before.
QList<QVariantMap> CreditService::facturesLocales(SqliteDb& db, const QString& client) const
{
    QList<LigneCredit> lignes;
    QByteArray deviseBrute;
    QString devise;
    // Read straight from SQLite: a customer may have thousands of lines, and a map per row costs
    // more than the query itself. "facture <> ''" also leaves out a missing number.
    db.parcourir(QStringLiteral("SELECT facture, tot_pv, tva, remise, status, devise, date_operation FROM ventes WHERE client = ?1 AND idm = ?2 "
                                "AND facture <> '' AND status IN ('0', '5') AND ") +
                     QLatin1String(ligneVivante),
                 {client, _idm}, [&](sqlite3_stmt* st) {
                  // Most lines share one currency: its text is made once.
                  const auto* dv = reinterpret_cast<const char*>(sqlite3_column_text(st, 5));
                  // A view on SQLite's own memory, good for this row alone; comparing bytes spares
                  // building a text for each line.
                  const QByteArrayView brute = dv ? QByteArrayView(dv, sqlite3_column_bytes(st, 5)) : QByteArrayView();
                  if (brute != deviseBrute || lignes.isEmpty()) {
                      // Copied, as the view's memory does not outlive the row while the comparison
                      // is with later rows. The first row passes through here even when its
                      // currency is empty and so equals the initial bytes.
                      deviseBrute = brute.toByteArray();
                      devise = dv ? QString::fromUtf8(brute) : QString();
                  }
                  // Compared byte by byte, ending included: "5" is a credit line, "50" is not, and
                  // a NULL status is not either.
                  const auto* statut = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
                  lignes << LigneCredit{texteColonne(st, 0), nombreColonne(st, 1) + nombreColonne(st, 2) - nombreColonne(st, 3), devise,
                                        statut && statut[0] == '5' && statut[1] == 0, texteColonne(st, 6)};
              });
    QList<Paiement> paiements;
    db.parcourir(QStringLiteral("SELECT facture, montant, devise FROM journaliers WHERE client = ?1 AND idm = ?2 AND (status IS NULL OR status <> '1')"),
                 {client, _idm}, [&](sqlite3_stmt* st) { paiements << Paiement{texteColonne(st, 0), nombreColonne(st, 1), texteColonne(st, 2)}; });
    return soldes(lignes, paiements, _pivot, _taux);
}

// The cached totals as stored, not recomputed. When several rows bear the name, the one with the
// lowest id answers; when none does, the zeros read like a customer who owes nothing.
QVariantMap CreditService::situationLocale(SqliteDb& db, const QString& client) const
{
    const Lignes l = db.query(QStringLiteral("SELECT montant, montant_paye, montant_restant, devise FROM clients WHERE client = ? AND idm = ? "
                                             "ORDER BY id LIMIT 1"),
                              {client, _idm});
    if (l.isEmpty())
        return {{QStringLiteral("montant"), 0.0}, {QStringLiteral("paye"), 0.0}, {QStringLiteral("restant"), 0.0}, {QStringLiteral("devise"), QString()}};
    return {{QStringLiteral("montant"), d(l[0].value(QStringLiteral("montant")))},
            {QStringLiteral("paye"), d(l[0].value(QStringLiteral("montant_paye")))},
            {QStringLiteral("restant"), d(l[0].value(QStringLiteral("montant_restant")))},
            {QStringLiteral("devise"), texteOuVide(l[0].value(QStringLiteral("devise")))}};
}

// Reads the invoices and the cached debt, then rewrites the customer's totals. False covers two
// cases: a previous debt that forbids the rewrite, and a name with no row to update. Run it inside
// a transaction, as its callers do, since it writes from what it has just read.
bool CreditService::recalculerLocal(SqliteDb& db, const QString& client) const
{
    const auto t = totauxRecalcules(facturesLocales(db, client), d(situationLocale(db, client).value(QStringLiteral("restant"))));
    if (!t) return false;
    return db.execute(QStringLiteral("UPDATE clients SET montant = ?, montant_paye = ?, montant_restant = ?, status_commande = ?, etat = 'no' "
                                     "WHERE client = ? AND idm = ?"),
                      {t->montant, t->paye, t->restant, t->statut, client, _idm}) > 0;
}

// ---- Balances ---------------------------------------------------------------------------------

QCoro::Task<QSet<QString>> CreditService::clientsAvecCreditParFacture()
{
    _ensure();
    QSet<QString> r;
    if (_enLigne) {
        try {
            const QVariantMap rep = co_await _post(champsDe("action", QStringLiteral("clients_credit_actif"), "idm", _idm), true);
            for (const QVariant& v : rep.value(QStringLiteral("data")).toList()) r.insert(v.toString());
        } catch (const std::exception& e) {
            // A failure is logged and gives an empty set, so the caller cannot tell it from a
            // merchant without credit customers.
            journal(QStringLiteral("⚠️ [Crédit] clients à crédit : ") + QString::fromUtf8(e.what()));
        }
        co_return r;
    }
    SqliteDb* db = co_await bdd().init();
    // Thousands of names, read from the credit index alone, each straight into the set.
    db->parcourir(QStringLiteral("SELECT DISTINCT client FROM ventes WHERE idm = ? AND status = '5' AND delete_time = 'no' AND client <> ''"), {_idm},
                  [&](sqlite3_stmt* st) { r.insert(texteColonne(st, 0)); });
    co_return r;
}

QCoro::Task<QList<QVariantMap>> CreditService::facturesNonSoldees(QString client)
{
    _ensure();
    QList<QVariantMap> r;
    // A blank name gives an empty list without asking the server or the database.
    if (client.trimmed().isEmpty()) co_return r;
    if (_enLigne) {
        const QVariantMap rep = co_await _post(champsDe("action", QStringLiteral("get_factures"), "idm", _idm, "client", client, "pivot", _pivot,
                                                        "taux", nombres::reelCourt(_taux)),
                                               true);
        for (const QVariant& v : rep.value(QStringLiteral("data")).toList()) {
            if (v.typeId() != QMetaType::QVariantMap) continue;
            QVariantMap m = v.toMap();
            // The server may send amounts as text; they become numbers here, so that both modes
            // give the same types to the caller.
            for (const char* k : {"total", "paye", "reste"}) m[QLatin1String(k)] = d(m.value(QLatin1String(k)));
            r << m;
        }
        co_return r;
    }
    SqliteDb* db = co_await bdd().init();
    co_return facturesLocales(*db, client);
}

// Adds up the open invoices alone. A previous debt that exists only in the customer's cached
// totals is not in the sum: with 9000 on invoices and 12000 cached, this gives 9000 while
// situationClient reports 12000. Errors reach the caller.
QCoro::Task<double> CreditService::soldeClient(QString client)
{
    const QList<QVariantMap> f = co_await facturesNonSoldees(client);
    double s = 0;
    for (const auto& m : f) s += d(m.value(QStringLiteral("reste")));
    co_return s;
}

QCoro::Task<QVariantMap> CreditService::situationClient(QString client)
{
    _ensure();
    // Serves as the starting value and as the answer on failure: a server error is logged and
    // leaves these zeros in place.
    QVariantMap zero{{QStringLiteral("montant"), 0.0}, {QStringLiteral("paye"), 0.0}, {QStringLiteral("restant"), 0.0}, {QStringLiteral("devise"), QString()}};
    if (_enLigne) {
        try {
            const QVariantMap rep = co_await _post(champsDe("action", QStringLiteral("get_situation"), "idm", _idm, "client", client), true);
            const QVariant data = rep.value(QStringLiteral("data"));
            if (data.typeId() != QMetaType::QVariantMap) co_return zero;
            const QVariantMap m = data.toMap();
            zero[QStringLiteral("montant")] = d(m.value(QStringLiteral("montant")));
            // The server's names are mapped to the short keys that situationLocale uses, so that
            // callers read one shape in both modes.
            zero[QStringLiteral("paye")] = d(m.value(QStringLiteral("montant_paye")));
            zero[QStringLiteral("restant")] = d(m.value(QStringLiteral("montant_restant")));
            zero[QStringLiteral("devise")] = texteOuVide(m.value(QStringLiteral("devise")));
        } catch (const std::exception& e) {
            journal(QStringLiteral("⚠️ [Crédit] situation : ") + QString::fromUtf8(e.what()));
        }
        co_return zero;
    }
    SqliteDb* db = co_await bdd().init();
    co_return situationLocale(*db, client);
}

QCoro::Task<> CreditService::recalculerCacheClient(QString client)
{
    _ensure();
    if (client.trimmed().isEmpty()) co_return;
    if (_enLigne) {
        try {
            co_await _post(champsDe("action", QStringLiteral("recalculer"), "idm", _idm, "client", client, "pivot", _pivot, "taux",
                                    nombres::reelCourt(_taux)),
                           false);
        } catch (const std::exception& e) {
            // Logged and dropped in online mode, whereas an error of the local database reaches
            // the caller.
            journal(QStringLiteral("⚠️ [Crédit] recalcul : ") + QString::fromUtf8(e.what()));
        }
        co_return;
    }
    SqliteDb* db = co_await bdd().init();
    // The reads and the write in one transaction, so that a payment cannot slip between them.
    const bool ecrit = bdd().transaction([&](Transaction& t) { return recalculerLocal(t.db(), client); });
    // Nothing is announced when the totals were left alone because of a previous debt or a missing
    // customer row.
    if (ecrit) notifier({"clients"});
}

QCoro::Task<QList<QVariantMap>> CreditService::articlesFacture(QString facture)
{
    _ensure();
    QList<QVariantMap> r;
    if (facture.trimmed().isEmpty()) co_return r;
    if (_enLigne) {
        const QVariantMap rep = co_await _post(champsDe("action", QStringLiteral("get_articles"), "idm", _idm, "facture", facture), true);
        for (const QVariant& v : rep.value(QStringLiteral("data")).toList()) {
            if (v.typeId() != QMetaType::QVariantMap) continue;
            QVariantMap m = v.toMap();
            // Only the figures are turned into numbers; the other fields keep the form in which
            // the server sent them.
            for (const char* k : {"qte", "pv", "tot_pv", "remise"}) m[QLatin1String(k)] = d(m.value(QLatin1String(k)));
            r << m;
        }
        co_return r;
    }
    SqliteDb* db = co_await bdd().init();
    co_return db->query(QStringLiteral("SELECT id, produit, id_produit, barcode, qte, pv, pa, tot_pv, tva, remise, devise, status, id_suc, numero_lot "
                                       "FROM ventes WHERE facture = ? AND idm = ? AND ") +
                            QLatin1String(ligneVivante) + QStringLiteral(" ORDER BY id"),
                        {facture, _idm});
}

QCoro::Task<> CreditService::backfillSiNecessaire()
{
    try {
        _ensure();
        if (_idm.isEmpty()) co_return;
        // Held, not referred to: the mark is set after the database's or the server's answer,
        // in the store it was read from (after a reset, in none).
        const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
        PreferencesStore& p = *garde;
        // The mark holds the merchant's identifier rather than a plain flag, so another merchant
        // on the same device gets its own repair.
        if (p.texte(QStringLiteral("credit_backfill_v1")) == _idm) co_return;
        if (_enLigne) {
            p.setString(QStringLiteral("credit_backfill_v1"), _idm);
            co_return;
        }
        SqliteDb* db = co_await bdd().init();
        // One transaction for the whole repair: thousands of customers in one commit, and a
        // failure leaves every cache as it was, to be repaired at the next opening.
        bdd().transaction([&](Transaction& t) {
            // The names are read in full before the loop starts changing customers, so no cursor
            // is open on the data during the updates.
            const Lignes noms = t.rawQuery(QStringLiteral("SELECT DISTINCT client FROM ventes WHERE idm = ? AND status = '5' AND client <> '' "
                                                          "AND delete_time = 'no'"),
                                           {_idm});
            for (const auto& n : noms) {
                const QString client = texteOuVide(n.value(QStringLiteral("client")));
                // A customer whose cached debt exceeds the invoices by more than 0.5 keeps its
                // totals: recalculerLocal declines and the loop goes on.
                if (!client.trimmed().isEmpty()) recalculerLocal(t.db(), client);
            }
        });
        // Set after the transaction has returned. If the repair throws, the mark stays as it was
        // and the next call tries again.
        if (!p.setString(QStringLiteral("credit_backfill_v1"), _idm)) co_return;
        notifier({"clients"});
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Crédit] réparation des soldes : ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> CreditService::normaliserDatesJournaliers()
{
    try {
        _ensure();
        // Held, not referred to: the mark is set after the database's or the server's answer,
        // in the store it was read from (after a reset, in none).
        const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
        PreferencesStore& p = *garde;
        if (p.texte(QStringLiteral("journaliers_date_fix_v1")) == QLatin1String("1")) co_return;
        if (_enLigne) {
            try {
                co_await _post(champsDe("action", QStringLiteral("fix_dates_journaliers"), "idm", _idm), false);
            } catch (const std::exception& e) {
                journal(QStringLiteral("⚠️ [Crédit] dates des tickets : ") + QString::fromUtf8(e.what()));
            }
            p.setString(QStringLiteral("journaliers_date_fix_v1"), QStringLiteral("1"));
            co_return;
        }
        SqliteDb* db = co_await bdd().init();
        db->execute(QStringLiteral("UPDATE journaliers SET date_operation = substr(date_operation, 1, 10), etat = 'no' "
                                   "WHERE idm = ? AND date_operation GLOB '\?\?\?\?-\?\?-\?\?T*'"),
                    {_idm});
        if (!p.setString(QStringLiteral("journaliers_date_fix_v1"), QStringLiteral("1"))) co_return;
        notifier({"journaliers"});
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Crédit] dates des tickets : ") + QString::fromUtf8(e.what()));
    }
}

// ---- Writes -----------------------------------------------------------------------------------

QCoro::Task<QVariantMap> CreditService::payer(QString client, QString devise, std::optional<QString> factureCible, QString mode,
                                              double montant, QString clePaiement)
{
    _ensure();
    // NaN compares false with everything, so the sign test alone would let it through. Zero is
    // accepted: it writes no ticket and leaves the totals as they are.
    if (!std::isfinite(montant) || montant < 0) throw exception(QStringLiteral("Montant invalide."));
    const QString cible = factureCible.value_or(QString());
    if (_enLigne) {
        ChampsFormulaire f = champsDe("action", QStringLiteral("payer"), "idm", _idm, "id_suc", _idSuc, "client", client, "montant",
                                      nombres::reelCourt(montant), "mode", mode, "devise", devise, "user", _nom, "id_user", _email);
        // The amount is sent in the currency it was typed in, with the pivot and the rate beside
        // it; nothing is converted on this side.
        f << qMakePair(QStringLiteral("pivot"), _pivot) << qMakePair(QStringLiteral("taux"), nombres::reelCourt(_taux));
        if (!cible.isEmpty()) f << qMakePair(QStringLiteral("facture_cible"), cible);
        if (!clePaiement.isEmpty()) f << qMakePair(QStringLiteral("cle_paiement"), clePaiement);
        co_return co_await _post(f, false);
    }

    // The merchant is part of the key, so an answer kept for one merchant is not given to another.
    const QString cleMemo = _idm + QLatin1Char('|') + clePaiement;
    // Looked up here and once more after the database is ready: while this call waits, another one
    // with the same key may have applied the payment.
    if (!clePaiement.isEmpty() && paiementsAppliques().contains(cleMemo)) co_return paiementsAppliques().value(cleMemo);

    SqliteDb* db = co_await bdd().init();
    // Nothing awaits from here on: a second press cannot interleave with this one.
    if (!clePaiement.isEmpty() && paiementsAppliques().contains(cleMemo)) co_return paiementsAppliques().value(cleMemo);
    // An amount without a currency is taken to be in the pivot already. From here on the figures
    // are in the pivot, and the tickets are stored in it too.
    const double montantPivot = devise.trimmed().isEmpty() ? montant : _conv(devise, montant);
    Repartition rep;
    // Balances are read, shared out and written back in one transaction: an error undoes the
    // tickets, the settled lines and the customer's totals together.
    bdd().transaction([&](Transaction& t) {
        const CacheAgrandi cache(t.db(), kioPaiement);
        const QList<QVariantMap> factures = facturesLocales(t.db(), client);
        const double restant = d(situationLocale(t.db(), client).value(QStringLiteral("restant")));
        rep = repartir(factures, cible, montantPivot, restant);
        // One ticket per share: the columns are checked against the table once, and every
        // ticket goes through the same statement with only its invoice, amount and key changed.
        const QVariantMap modele = DatabaseService::filtrerColonnes(t.db(), QStringLiteral("journaliers"),
                                                                    {{QStringLiteral("client"), client},
                                                                     {QStringLiteral("facture"), QString()},
                                                                     {QStringLiteral("mode_paiement"), mode},
                                                                     {QStringLiteral("iduser"), _email},
                                                                     {QStringLiteral("user"), _nom},
                                                                     {QStringLiteral("idm"), _idm},
                                                                     {QStringLiteral("id_suc"), _idSuc},
                                                                     {QStringLiteral("montant"), 0.0},
                                                                     {QStringLiteral("etat"), QStringLiteral("no")},
                                                                     {QStringLiteral("status"), QStringLiteral("0")},
                                                                     {QStringLiteral("iu"), QString()},
                                                                     {QStringLiteral("devise"), _pivot},
                                                                     {QStringLiteral("date_operation"), _today()}});
        QStringList colonnes, marques;
        for (auto it = modele.keyBegin(); it != modele.keyEnd(); ++it) {
            colonnes << identifiant(*it);
            marques << QStringLiteral("?");
        }
        const QString sqlTicket = QStringLiteral("INSERT INTO journaliers (") + colonnes.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                                  marques.join(QLatin1Char(',')) + QLatin1Char(')');
        // A QVariantMap keeps its keys sorted, and keys() and values() follow the same order, so a
        // position found among the names is valid in the list of values and matches the question
        // marks above.
        const QStringList noms = modele.keys();
        const qsizetype iFacture = noms.indexOf(QStringLiteral("facture")), iMontant = noms.indexOf(QStringLiteral("montant")),
                        iCle = noms.indexOf(QStringLiteral("iu"));
        QVariantList valeurs = modele.values();
        QStringList soldees;
        for (const Affectation& p : rep.affectations) {
            // The index is -1 when the column check has removed the column; the value is then
            // simply not set.
            if (iFacture >= 0) valeurs[iFacture] = p.facture;
            if (iMontant >= 0) valeurs[iMontant] = p.montant;
            const QString cle = cleTicket();
            if (iCle >= 0) valeurs[iCle] = cle;
            t.execute(sqlTicket, valeurs);
            // A share of the previous debt has an empty number and is not flagged, so no empty
            // invoice reaches solderFactures.
            if (p.soldee) soldees << p.facture;
        }
        solderFactures(t, soldees, _idm);
        // Inside an UPDATE the right-hand sides see the row's old values, which is why the status
        // subtracts the payment again instead of reading the new rest. From 8000 owed, paying 6000
        // leaves 2000 and "encours"; paying 8000 leaves 0 and "clos". MAX stops at zero when the
        // cache was lower than the invoices.
        if (rep.alloue > seuil)
            t.execute(QStringLiteral("UPDATE clients SET montant_paye = COALESCE(montant_paye, 0) + ?1, "
                                     "montant_restant = MAX(0, COALESCE(montant_restant, 0) - ?1), "
                                     "status_commande = CASE WHEN COALESCE(montant_restant, 0) - ?1 <= 0.009 THEN 'clos' ELSE 'encours' END, "
                                     "etat = 'no' WHERE client = ?2 AND idm = ?3"),
                      {rep.alloue, client, _idm});
    });
    notifier({"journaliers", "ventes", "clients"});
    const QVariantMap r{{QStringLiteral("status"), QStringLiteral("success")},
                        {QStringLiteral("alloue"), rep.alloue},
                        {QStringLiteral("reste_non_alloue"), rep.resteNonAlloue},
                        {QStringLiteral("allocations"), allocations(rep)}};
    // Remembered only after the transaction has returned. A payment that threw is not recorded, so
    // it can be tried again with the same key.
    if (!clePaiement.isEmpty()) paiementsAppliques().insert(cleMemo, r);
    co_return r;
}

QCoro::Task<> CreditService::retirerArticle(QVariantMap ligne)
{
    _ensure();
    const QString id = texteOuVide(ligne.value(QStringLiteral("id")));
    if (_enLigne) {
        const QVariantMap rep = co_await _post(champsDe("action", QStringLiteral("retirer_article"), "idm", _idm, "id_suc", _idSuc, "vente_id", id,
                                                        "user", _nom, "restock", QStringLiteral("1"), "pivot", _pivot, "taux",
                                                        nombres::reelCourt(_taux)),
                                               false);
        // Anything but "success" throws, including an answer without a status, so a caller that
        // gets control back knows the server accepted the removal.
        if (rep.value(QStringLiteral("status")).toString() != QLatin1String("success"))
            throw exception(rep.value(QStringLiteral("message")).toString().isEmpty() ? QStringLiteral("Retrait refusé par le serveur.")
                                                                                      : rep.value(QStringLiteral("message")).toString());
        co_return;
    }
    co_await bdd().init();
    // The removal itself is the overload below. Its tables are announced after this returns, when
    // the changes are committed.
    const Retrait r = bdd().transaction([&](Transaction& t) { return retirerArticle(t, ligne); });
    notifierRetrait(r);
}

// Removes one sale line within the caller's transaction, so that it can be joined to other writes.
// It announces nothing: the caller passes the result to notifierRetrait after the commit. The
// steps are to mark the line, recompute the stock, settle the invoice if it owes nothing any more,
// and lower the customer's totals.
CreditService::Retrait CreditService::retirerArticle(Transaction& t, const QVariantMap& ligne)
{
    _ensure();
    const QString id = texteOuVide(ligne.value(QStringLiteral("id")));
    Retrait r;
    // The stored line is what is removed: its amount, quantity and product, not the caller's
    // copy of them.
    const Lignes l = t.rawQuery(QStringLiteral("SELECT facture, client, qte, barcode, id_suc, tot_pv, tva, remise, devise FROM ventes "
                                               "WHERE id = ? AND idm = ?"),
                                {id, _idm});
    // An unknown id, or one belonging to another merchant, changes nothing and raises no error.
    if (l.isEmpty()) return r;
    const QVariantMap& v = l.first();
    const double qte = d(v.value(QStringLiteral("qte")));
    const QString barcode = StockService::bcStr(v.value(QStringLiteral("barcode")));
    QString suc = texteOuVide(v.value(QStringLiteral("id_suc")));
    // Stock is handled in the branch that made the sale; the current branch stands in only when
    // the line names none.
    if (suc.isEmpty()) suc = _idSuc;
    QString client = texteOuVide(ligne.value(QStringLiteral("client")));
    if (client.isEmpty()) client = texteOuVide(v.value(QStringLiteral("client")));
    QString facture = texteOuVide(ligne.value(QStringLiteral("facture")));
    if (facture.isEmpty()) facture = texteOuVide(v.value(QStringLiteral("facture")));
    const bool avecStock = qte > 0 && !barcode.isEmpty();
    // Runs while the line is still live, and recomputeProduit runs once it is marked. The two
    // calls frame the update and must stay on their sides of it.
    if (avecStock) StockService::ensureReportInitial(t, barcode, suc, _idm);
    // The status test makes the update its own guard: zero rows changed means that the line was
    // already removed. NULL is tested apart, since NULL <> '1' would skip such a line.
    r.retiree = t.execute(QStringLiteral("UPDATE ventes SET delete_time = ?, delete_user = ?, status = '1', etat = 'no' "
                                         "WHERE id = ? AND idm = ? AND (status IS NULL OR status <> '1')"),
                          {_now(), _nom, id, _idm}) > 0;
    // A line removed already (a second press) changes neither stock nor totals again.
    if (!r.retiree) return r;
    r.avecStock = avecStock;
    if (avecStock) StockService::recomputeProduit(t, barcode, suc, _idm);
    if (!facture.isEmpty()) {
        // Read again after the removal, because payments already made may now cover the rest. With
        // lines of 3000 and 2000 and 3000 paid, removing the second leaves nothing due, and the
        // first goes back to '0'.
        const QList<QVariantMap> restantes = facturesLocales(t.db(), client);
        const bool encoreDue = std::any_of(restantes.cbegin(), restantes.cend(), [&](const QVariantMap& f) {
            return texteOuVide(f.value(QStringLiteral("facture"))) == facture;
        });
        if (!encoreDue) solderFactures(t, {facture}, _idm);
    }
    const double montant = _conv(texteOuVide(v.value(QStringLiteral("devise"))),
                                 d(v.value(QStringLiteral("tot_pv"))) + d(v.value(QStringLiteral("tva"))) - d(v.value(QStringLiteral("remise"))));
    // Lowers the amount and the rest by the line's value and leaves what was paid alone: 10000
    // sold, 6000 paid and 4000 due become 8500, 6000 and 2500 when a line of 1500 goes. A negative
    // value is kept out, as it would raise the debt.
    if (!client.trimmed().isEmpty() && montant > 0)
        t.execute(QStringLiteral("UPDATE clients SET montant = MAX(0, COALESCE(montant, 0) - ?1), "
                                 "montant_restant = MAX(0, COALESCE(montant_restant, 0) - ?1), "
                                 "status_commande = CASE WHEN COALESCE(montant_restant, 0) - ?1 <= 0.009 THEN 'clos' ELSE 'encours' END, "
                                 "etat = 'no' WHERE client = ?2 AND idm = ?3"),
                  {montant, client, _idm});
    return r;
}

void CreditService::notifierRetrait(const Retrait& r)
{
    // The stock tables are announced only when a line with a barcode and a positive quantity was
    // really removed; the sales and customers are announced in each case.
    if (r.retiree && r.avecStock) notifier({"entre_sorties", "produits"});
    notifier({"ventes", "clients"});
}

QCoro::Task<> CreditService::annulerToutesLesDettes(QString client)
{
    _ensure();
    // An empty name must stop here: the updates below would match the sales and customers stored
    // with an empty one.
    if (client.trimmed().isEmpty()) co_return;
    if (_enLigne) {
        const QVariantMap rep = co_await _post(champsDe("action", QStringLiteral("annuler_dettes"), "idm", _idm, "id_suc", _idSuc, "client", client,
                                                        "user", _nom),
                                               false);
        if (rep.value(QStringLiteral("status")).toString() != QLatin1String("success"))
            throw exception(rep.value(QStringLiteral("message")).toString().isEmpty() ? QStringLiteral("Annulation refusée par le serveur.")
                                                                                      : rep.value(QStringLiteral("message")).toString());
        co_return;
    }
    SqliteDb* db = co_await bdd().init();
    bdd().transaction([&](Transaction& t) {
        // Once no line is at '5', soldes stops listing the invoice even though its payments fall
        // short of its total. No ticket is written, so the cancelled debt does not appear as money
        // received.
        t.execute(QStringLiteral("UPDATE ventes SET status = '0', etat = 'no' WHERE client = ? AND idm = ? AND status = '5'"), {client, _idm});
        // The amount comes down to what was really paid, which keeps amount = paid + remaining:
        // 10000 sold with 6000 paid becomes 6000, 6000 and 0. This clears a previous debt as well.
        t.execute(QStringLiteral("UPDATE clients SET montant = COALESCE(montant_paye, 0), montant_restant = 0, status_commande = 'clos', "
                                 "etat = 'no' WHERE client = ? AND idm = ?"),
                  {client, _idm});
    });
    notifier({"ventes", "clients"});
}
}
