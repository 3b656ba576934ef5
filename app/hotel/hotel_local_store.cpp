/*
 * Reads and writes the hotel's rooms, stays, invoices, tenants and rents in SQLite through the one
 * transaction it is given, which no method here commits. Callers name a row by its text key iu;
 * idLocal turns it into the local id by which consumptions, rents and guarantees point to their
 * parent. Two columns are easily confused: status '0' or '1' says whether a row is live or
 * removed, while statut holds its business state. Inserts that may be repeated look for the iu
 * first, so that a second call adds nothing. Each UPDATE spelled out here also sets etat='no', a
 * habit a new one has to keep.
 */
#include "hotel/hotel_local_store.h"
#include "hotel/hotel_cles.h"
#include "hotel/hotel_factures.h"
#include "hotel/hotel_remote.h"
#include "hotel/hotel_tarification.h"
#include "hotel/locataires_mois.h"
#include "services/colonne_sqlite.h"
#include "plateforme/horloge.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "services/nombres.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <sqlite3.h>

namespace zolt::hotel {

HotelLocalStore::HotelLocalStore(Transaction& t, QString idm, QString idSuc) : _t(t), _idm(std::move(idm)), _idSuc(std::move(idSuc)) {}

QVariantMap HotelLocalStore::config()
{
    // The configuration belongs to the idm, not to the branch, hence no id_suc here. Of several
    // live rows the one with the highest id wins; with none the caller gets an empty map.
    const Lignes l = _t.rawQuery(QStringLiteral("SELECT * FROM hotel_config WHERE idm=? AND status='0' ORDER BY id DESC LIMIT 1"), {_idm});
    return l.isEmpty() ? QVariantMap() : l.first();
}

Lignes HotelLocalStore::chambres()
{
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_chambres WHERE idm=? AND id_suc=? AND status='0' ORDER BY numero COLLATE NOCASE"),
                       {_idm, _idSuc});
}

Lignes HotelLocalStore::tarifs()
{
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_tarifs WHERE idm=? AND id_suc=? AND status='0' ORDER BY libelle COLLATE NOCASE"),
                       {_idm, _idSuc});
}

Lignes HotelLocalStore::reservations()
{
    // Only bookings still in the state 'reservee' are listed. The id after the date settles ties,
    // so the order is stable; conflit repeats this same order.
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_reservations WHERE idm=? AND id_suc=? AND status='0' AND statut='reservee' "
                                      "ORDER BY date_debut DESC, id"),
                       {_idm, _idSuc});
}

Lignes HotelLocalStore::sejours(const QString& statut)
{
    // The state is bound as given: a word that no row carries simply yields an empty list.
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND status='0' AND statut=? "
                                      "ORDER BY date_entree DESC, id"),
                       {_idm, _idSuc, statut});
}

Lignes HotelLocalStore::consommations(const QString& sejourIu)
{
    // Consumptions hold the stay's local id, not its key. An unknown key gives 0, and the query
    // then looks for id_sejour 0 instead of failing.
    const qint64 id = idLocal(QStringLiteral("hotel_sejours"), sejourIu);
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_consommations WHERE idm=? AND id_suc=? AND id_sejour=? AND status='0' "
                                      "ORDER BY date_conso DESC, id DESC"),
                       {_idm, _idSuc, id});
}

// Gathers the customers already met, for reuse: those of stays, of bookings and, where that table
// exists, of the shop. Blank names are left out in each source.
Lignes HotelLocalStore::clientsConnus()
{
    // The shop's customers may be missing from a store that keeps only the hotel tables.
    const bool avecClients = !_t.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='clients'")).isEmpty();
    // A UNION takes its column names from its first SELECT, so the aliases nom and tel are set
    // there alone. The other branches must give their columns in the same order.
    QString sql = QStringLiteral(
        "SELECT nom, tel, societe, client_type FROM ("
        "SELECT client_nom AS nom, client_tel AS tel, societe, client_type FROM hotel_sejours "
        "WHERE idm=? AND id_suc=? AND status='0' AND TRIM(COALESCE(client_nom,''))<>'' "
        "UNION ALL SELECT client_nom, client_tel, '', 'particulier' FROM hotel_reservations "
        "WHERE idm=? AND id_suc=? AND status='0' AND TRIM(COALESCE(client_nom,''))<>''");
    // The placeholders are filled by position: one idm and id_suc pair for each SELECT of the
    // union, in the order they are written.
    QVariantList args{_idm, _idSuc, _idm, _idSuc};
    if (avecClients) {
        // The status is compared both as a number and as text, as the value may be stored either
        // way in this table. The two arguments that follow belong to this branch and must be added
        // only with it.
        sql += QStringLiteral(" UNION ALL SELECT client, tel, '', 'particulier' FROM clients "
                              "WHERE idm=? AND id_suc=? AND (status=0 OR status='0') AND TRIM(COALESCE(client,''))<>''");
        args << _idm << _idSuc;
    }
    // Identical rows add nothing to the merge: the database keeps one of each.
    sql += QStringLiteral(") GROUP BY nom, tel, societe, client_type ORDER BY nom COLLATE NOCASE");
    // The grouping takes the four columns together: the same name with two telephone numbers stays
    // as two rows, while a customer with five identical stays appears once.
    return _t.rawQuery(sql, args);
}

Lignes HotelLocalStore::produitsConso(const QString& recherche)
{
    // The text is searched anywhere in the name. An empty search becomes "%%", which matches any
    // name, so it gives the first 60 products in alphabetical order.
    return _t.rawQuery(QStringLiteral("SELECT id, produit, pv, qte, devise FROM produits WHERE idm=? AND id_suc=? AND status='0' "
                                      "AND produit LIKE ? ORDER BY produit COLLATE NOCASE LIMIT 60"),
                       {_idm, _idSuc, QStringLiteral("%") + recherche.trimmed() + QStringLiteral("%")});
}

// Records the stock exit of a product consumed during a stay. Returns false, with nothing written,
// when the product is unknown, has no barcode or is a service: there is then no stock to move,
// which a caller must not take for a failed write.
bool HotelLocalStore::sortieStockConsommation(const QString& iuConso, qint64 idProduit, double qte, double pu, const QString& devise,
                                              const QString& libelle, qint64 idSejour)
{
    const Lignes p = _t.rawQuery(QStringLiteral("SELECT barcode, produit, pa, pv, nature FROM produits WHERE id=? AND idm=? LIMIT 1"),
                                 {idProduit, _idm});
    if (p.isEmpty()) return false;
    const QVariantMap& fiche = p.first();
    const QString bc = StockService::bcStr(fiche.value(QStringLiteral("barcode")));
    if (bc.isEmpty() || fiche.value(QStringLiteral("nature")).toString() == QLatin1String("Service")) return false;
    // The opening balance is ensured before the exit is written, and the product is recomputed
    // after it. The recomputation must see the new row, so these three steps keep their order.
    StockService::ensureReportInitial(_t, bc, _idSuc, _idm);
    const QString nom = fiche.value(QStringLiteral("produit")).toString();
    // The unit price charged stands in only for a price that is null on the product. A price of 0
    // is kept as 0.
    const auto prix = [&](const char* cle) {
        const QVariant v = fiche.value(QString::fromLatin1(cle));
        return v.isNull() ? pu : reel(v);
    };
    // The movement's key is derived from the consumption's: "c7" gives "HCONS_c7".
    // restaurerStockConsommation rebuilds the same text to find the exit again, so the prefix must
    // change in both places or in neither.
    const QString num = QStringLiteral("HCONS_") + iuConso;
    // Starts from the stock service's blank movement and overwrites the keys listed below; the
    // columns not named here keep the blank's values.
    QVariantMap m = StockService::champsVidesMouvement();
    m.insert({{QStringLiteral("produit"), nom.isEmpty() ? libelle : nom},
              {QStringLiteral("id_produit"), QString::number(idProduit)},
              {QStringLiteral("operation"), QStringLiteral("Sortie")},
              {QStringLiteral("qte"), qte},
              {QStringLiteral("pa"), prix("pa")},
              {QStringLiteral("pv"), prix("pv")},
              {QStringLiteral("user"), QStringLiteral("HOTEL")},
              {QStringLiteral("id_user"), QStringLiteral("HOTEL")},
              {QStringLiteral("date_operation"), Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))},
              {QStringLiteral("destination"), QStringLiteral("Sejour ") + QString::number(idSejour)},
              {QStringLiteral("barcode"), bc},
              {QStringLiteral("status"), QStringLiteral("0")},
              {QStringLiteral("idm"), _idm},
              {QStringLiteral("id_suc"), _idSuc},
              {QStringLiteral("num"), num},
              {QStringLiteral("iu"), num},
              {QStringLiteral("etat"), QStringLiteral("no")},
              {QStringLiteral("motif"), QStringLiteral("Consommation hotel (sejour %1)").arg(idSejour)},
              {QStringLiteral("devise"), devise},
              {QStringLiteral("new_qte"), 0.0}});
    _t.insert(QStringLiteral("entre_sorties"), m);
    StockService::recomputeProduit(_t, bc, _idSuc, _idm);
    return true;
}

// Undoes sortieStockConsommation by marking its movement as removed, not by writing an opposite
// entry. A second call finds no live movement and returns false, so the stock is not given back
// twice.
bool HotelLocalStore::restaurerStockConsommation(const QString& iuConso)
{
    const QString num = QStringLiteral("HCONS_") + iuConso;
    // The exit was written in the branch of the stay, the one whose consumptions are listed here.
    const Lignes l = _t.rawQuery(QStringLiteral("SELECT barcode, id_suc FROM entre_sorties WHERE idm=? AND id_suc=? AND num=? AND status='0' LIMIT 1"),
                                 {_idm, _idSuc, num});
    // Also the normal outcome for a consumption that never moved stock, such as a service.
    if (l.isEmpty()) return false;
    const QString bc = StockService::bcStr(l.first().value(QStringLiteral("barcode")));
    const QString suc = texteOu(l.first().value(QStringLiteral("id_suc")), _idSuc);
    StockService::ensureReportInitial(_t, bc, suc, _idm);
    // The exit has to be retired before the recomputation below, which would otherwise still count
    // it.
    _t.execute(QStringLiteral("UPDATE entre_sorties SET status='1', etat='no' WHERE idm=? AND id_suc=? AND num=?"), {_idm, suc, num});
    StockService::recomputeProduit(_t, bc, suc, _idm);
    return true;
}

Lignes HotelLocalStore::factures()
{
    // Cancelled invoices stay in this list: annulerFacture changes statut, while the filter here
    // is on status.
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE idm=? AND id_suc=? AND status='0' ORDER BY id DESC"), {_idm, _idSuc});
}

QVariantMap HotelLocalStore::facture(const QString& iu)
{
    // Neither the branch nor the status is checked, so a removed invoice is still found by its
    // key. value(0) on an empty result gives an empty map.
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE idm=? AND iu=? LIMIT 1"), {_idm, iu}).value(0);
}

Lignes HotelLocalStore::paiements(const QString& iuFacture)
{
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_paiements WHERE idm=? AND iu_facture=? AND status='0' ORDER BY id DESC"),
                       {_idm, iuFacture});
}

Lignes HotelLocalStore::payeAvantMiseAJour(const QString& iuFacture)
{
    // The amount is renamed montant, and currencies with nothing paid are left out, so an invoice
    // without earlier payments gives an empty list.
    return _t.rawQuery(QStringLiteral("SELECT devise, paye AS montant FROM hotel_factures_avant WHERE idm=? AND iu=? AND paye <> 0"),
                       {_idm, iuFacture});
}

// Inserts the invoice once and returns the number it really bears, which may differ from the one
// in the record. Callers should show the returned number.
QString HotelLocalStore::insererFacture(const QVariantMap& record)
{
    const QString iu = record.value(QStringLiteral("iu")).toString();
    // An invoice already stored under this key is left untouched and its existing number is
    // returned, so a repeated call neither duplicates nor renumbers it.
    if (idLocal(QStringLiteral("hotel_factures"), iu) > 0) return facture(iu).value(QStringLiteral("numero")).toString();
    QVariantMap r = record;
    QString numero = r.value(QStringLiteral("numero")).toString();
    // A proposed number is kept only when it is free in the branch. Otherwise the generator looks
    // for one, asking numeroFacturePris about its candidates.
    if (numero.isEmpty() || numeroFacturePris(numero)) numero = numeroFactureHotel([this](const QString& n) { return numeroFacturePris(n); });
    r.insert(QStringLiteral("numero"), numero);
    _t.insert(QStringLiteral("hotel_factures"), r, Conflit::Remplacer);
    return numero;
}

bool HotelLocalStore::annulerFacture(const QString& iu)
{
    // The row and its number remain; only the business state changes. There is no condition on the
    // previous state, so cancelling twice succeeds twice.
    return _t.execute(QStringLiteral("UPDATE hotel_factures SET statut='annulee', etat='no' WHERE iu=? AND idm=?"), {iu, _idm}) > 0;
}

// Adds a payment to an invoice and returns the invoice's resulting paid amount, balance and state.
// A cancelled invoice is refused by exception before anything is written.
QVariantMap HotelLocalStore::encaisser(const QVariantMap& paiement, const QString& iuFacture)
{
    const QVariantMap f = facture(iuFacture);
    if (factureAnnulee(f)) throw ErreurHotel(QStringLiteral("Facture annulée : encaissement impossible."));
    const QString devise = texteOu(f.value(QStringLiteral("devise")), QStringLiteral("FC"));
    // A payment whose key is already stored is not inserted again; the call then goes on and
    // returns the invoice's current figures, as if it had just been made.
    if (idLocal(QStringLiteral("hotel_paiements"), paiement.value(QStringLiteral("iu")).toString()) == 0) {
        QVariantMap p = paiement;
        p.insert(QStringLiteral("id_facture"), idLocal(QStringLiteral("hotel_factures"), iuFacture));
        p.insert(QStringLiteral("iu_facture"), iuFacture);
        // The payment's own currency comes first, then the invoice's, then "FC". An instalment may
        // thus be in another currency than its invoice.
        p.insert(QStringLiteral("devise"), texteOu(p.value(QStringLiteral("devise")), devise));
        _t.insert(QStringLiteral("hotel_paiements"), p, Conflit::Remplacer);
    }
    // The database moves the invoice's paid amount, balance and status with the payment, as it
    // does for a payment received: they are read back.
    const QVariantMap apres = facture(iuFacture);
    return {{QStringLiteral("montant_paye"), reel(apres.value(QStringLiteral("montant_paye")))},
            {QStringLiteral("solde"), reel(apres.value(QStringLiteral("solde")))},
            {QStringLiteral("statut"), apres.value(QStringLiteral("statut")).toString()}};
}

void HotelLocalStore::enregistrer(const QString& table, const QVariantMap& record)
{
    // A known key is updated in place, so the row keeps the local id that other tables point to;
    // replacing the row could give it a new one and cut those links.
    const qint64 id = idLocal(table, record.value(QStringLiteral("iu")).toString());
    if (id > 0) _t.update(table, record, QStringLiteral("id=?"), {id});
    else _t.insert(table, record, Conflit::Remplacer);
}

void HotelLocalStore::inserer(const QString& table, const QVariantMap& record) { _t.insert(table, record, Conflit::Remplacer); }

bool HotelLocalStore::supprimer(const QString& table, const QString& iu)
{
    // A removal only sets status to '1'; the row stays and idLocal still finds it. The table name
    // is put into the SQL text because SQLite cannot bind one, and the table must have the columns
    // status, etat, iu and idm.
    return _t.execute(QStringLiteral("UPDATE %1 SET status='1', etat='no' WHERE iu=? AND idm=?").arg(table), {iu, _idm}) > 0;
}

bool HotelLocalStore::statutChambre(const QString& iu, const QString& statut)
{
    return _t.execute(QStringLiteral("UPDATE hotel_chambres SET statut=?, etat='no' WHERE iu=? AND idm=?"), {statut, iu, _idm}) > 0;
}

bool HotelLocalStore::statutReservation(const QString& iu, const QString& statut)
{
    return _t.execute(QStringLiteral("UPDATE hotel_reservations SET statut=?, etat='no' WHERE iu=? AND idm=?"), {statut, iu, _idm}) > 0;
}

// Closes a stay with its real exit time, units and discount. The condition on 'en_cours' lets this
// happen once: a stay already closed or cancelled keeps its figures and the call returns false.
bool HotelLocalStore::cloturerSejour(const QString& iu, const QDateTime& sortie, double unites, double remise)
{
    return _t.execute(QStringLiteral("UPDATE hotel_sejours SET date_sortie_reelle=?, nb_unites=?, remise=?, statut='cloture', etat='no' "
                                     "WHERE iu=? AND idm=? AND statut='en_cours'"),
                      {ecrireInstant(sortie), unites, remise, iu, _idm})
           > 0;
}

bool HotelLocalStore::annulerSejour(const QString& iu)
{
    // Only a running stay can be cancelled; once closed it no longer matches and false is
    // returned.
    return _t.execute(QStringLiteral("UPDATE hotel_sejours SET statut='annule', etat='no' WHERE iu=? AND idm=? AND statut='en_cours'"),
                      {iu, _idm})
           > 0;
}

QString HotelLocalStore::conflit(const QString& numero, const QDateTime& debut, const QDateTime& fin, const QString& exclureReservationIu)
{
    // Only the room's own rows can collide: they are read alone, in the lists' order, so that the
    // first collision named is the one the lists would name.
    const Lignes reservees = _t.rawQuery(QStringLiteral("SELECT * FROM hotel_reservations WHERE idm=? AND id_suc=? AND chambre_numero=? "
                                                        "AND statut='reservee' AND status='0' ORDER BY date_debut DESC, id"),
                                         {_idm, _idSuc, numero});
    const Lignes enCours = _t.rawQuery(QStringLiteral("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND chambre_numero=? "
                                                      "AND statut='en_cours' AND status='0' ORDER BY date_entree DESC, id"),
                                       {_idm, _idSuc, numero});
    // The queries narrow by room and state only. The dates and the booking to leave out are judged
    // by conflitDansListes, so that the rule for an overlap has a single home.
    return conflitDansListes(reservees, enCours, numero, debut, fin, exclureReservationIu);
}

// Translates a key into the table's local id, with 0 for a key not found; callers use 0 as "not
// stored yet". Removed rows count as found, so an insert guarded by this test does not recreate a
// row that was deleted.
qint64 HotelLocalStore::idLocal(const QString& table, const QString& iu)
{
    const Lignes l = _t.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE idm=? AND iu=? LIMIT 1").arg(table), {_idm, iu});
    return l.isEmpty() ? 0 : l.first().value(QStringLiteral("id")).toLongLong();
}

// The receipt of a booking's deposit sits among the sales, with the booking's key in the column
// facture. The latest live one is returned, or an empty map.
QVariantMap HotelLocalStore::recuAcompte(const QString& reservationIu)
{
    return _t.rawQuery(QStringLiteral("SELECT iu, mode_paiement FROM ventes WHERE facture=? AND idm=? AND nature='ACOMPTE HOTEL' AND status='0' "
                                      "ORDER BY id DESC LIMIT 1"),
                       {reservationIu, _idm})
        .value(0);
}

void HotelLocalStore::retirerAcompte(const QString& reservationIu)
{
    // Both sides of the deposit go together: the sale is retired and the booking's amount is set
    // back to 0. Doing only one would leave a receipt without a deposit, or the reverse.
    _t.execute(QStringLiteral("UPDATE ventes SET status='1', etat='no' WHERE facture=? AND idm=? AND nature='ACOMPTE HOTEL' AND status='0'"),
               {reservationIu, _idm});
    _t.execute(QStringLiteral("UPDATE hotel_reservations SET acompte=0, etat='no' WHERE iu=? AND idm=?"), {reservationIu, _idm});
}

bool HotelLocalStore::numeroFacturePris(const QString& numero)
{
    // No filter on status or statut: the number of a removed or cancelled invoice stays taken and
    // is not given out again. The check covers one branch, so two branches may bear the same
    // number.
    return !_t.rawQuery(QStringLiteral("SELECT 1 FROM hotel_factures WHERE idm=? AND id_suc=? AND numero=? LIMIT 1"), {_idm, _idSuc, numero})
                .isEmpty();
}
}

namespace zolt::hotel {

namespace {
// Derives a month's state from the money paid plus the part taken from the guarantee. With 100
// due, 60 paid and 40 deducted give "paye", 60 alone gives "partiel" and nothing gives "impaye".
// When nothing is due the month is never "paye": any amount makes it "partiel".
QString statutMois(double paye, double deduit, double du, const QString& devise)
{
    if (du > 0 && nombres::couvre(paye + deduit, du, devise)) return QStringLiteral("paye");
    if (paye + deduit > 0) return QStringLiteral("partiel");
    return QStringLiteral("impaye");
}
}

Lignes HotelLocalStore::locataires()
{
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_locataires WHERE idm=? AND id_suc=? AND status='0' ORDER BY nom COLLATE NOCASE"),
                       {_idm, _idSuc});
}

QVariantMap HotelLocalStore::locataire(const QString& iu)
{
    // No filter on status, so a removed tenant is still returned; the lists leave it out.
    const Lignes l = _t.rawQuery(QStringLiteral("SELECT * FROM hotel_locataires WHERE idm=? AND iu=? LIMIT 1"), {_idm, iu});
    return l.isEmpty() ? QVariantMap() : l.first();
}

Lignes HotelLocalStore::loyers(const QString& iuLocataire)
{
    // Periods written "yyyy-MM" sort by time when sorted as text, so the newest month comes first.
    // Of two rows for the same month the one with the higher id precedes.
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_loyers WHERE idm=? AND id_locataire=? AND status='0' ORDER BY periode DESC, id DESC"),
                       {_idm, idLocal(QStringLiteral("hotel_locataires"), iuLocataire)});
}

Lignes HotelLocalStore::garanties(const QString& iuLocataire)
{
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_garanties WHERE idm=? AND id_locataire=? AND status='0' ORDER BY id DESC"),
                       {_idm, idLocal(QStringLiteral("hotel_locataires"), iuLocataire)});
}

// What remains of the tenant's guarantee: deposits count as plus, any other type of movement as
// minus. A deposit of 300 and one withdrawal of 100 give 200.
double HotelLocalStore::soldeGarantie(const QString& iuLocataire)
{
    const QVariantMap loc = locataire(iuLocataire);
    if (loc.isEmpty()) return 0;
    // Only movements in the tenant's own currency are added up, as amounts in different currencies
    // cannot be summed. A tenant without a currency is taken to be in "FC".
    const Lignes l = _t.rawQuery(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN type='depot' THEN montant ELSE -montant END),0) AS s "
                                                "FROM hotel_garanties WHERE idm=? AND id_locataire=? AND status='0' AND devise=?"),
                                 {_idm, loc.value(QStringLiteral("id")), texteOu(loc.value(QStringLiteral("devise")), QStringLiteral("FC"))});
    return l.isEmpty() ? 0 : reel(l.first().value(QStringLiteral("s")));
}

namespace {
// A month "yyyy-MM" (month 01 to 12) as its number of months since year 0, or -1 for any other
// text: the months a tenant owes are exactly such texts.
int code(char c) { return static_cast<unsigned char>(c); }
// These two overloads let numeroMois read raw column bytes and QString alike. The char one passes
// through unsigned char so that bytes above 127 do not become negative.
int code(QChar c) { return c.unicode(); }

// Consecutive months get consecutive numbers, even across a year, so a difference is a count of
// months. "2024-03" is read as 202403 and gives 2024 * 12 + 2 = 24290; "2024-12" gives 24299 and
// "2025-01" gives 24300.
template <typename Texte> int numeroMois(const Texte& p)
{
    // The length is tested first, as it is what makes the fixed positions read below valid.
    if (p.size() != 7 || code(p[4]) != '-') return -1;
    int v = 0;
    for (int i : {0, 1, 2, 3, 5, 6}) {
        const int c = code(p[i]);
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    const int mois = v % 100;
    return mois >= 1 && mois <= 12 ? (v / 100) * 12 + mois - 1 : -1;
}

// What the grouped read says of a tenant's live rent rows: the months they name and whether
// they can stand for the rows themselves (each period once, every period accounted for).
struct PeriodesLocataire {
    // One entry per piece of the joined text, including -1 for a piece that is not a month.
    QList<int> mois;
    bool fiables = true;
};
}

// Returns the branch's tenants, each completed with its unpaid months ("impayes") and its
// guarantee balance ("solde_garantie"). Grouped reads replace several queries per tenant. Tenants
// whose data does not fit that short path go through their full rows and moisImpayes; both paths
// must give the same answer for ordinary data.
Lignes HotelLocalStore::locatairesAvecSituation()
{
    Lignes locs = locataires();
    // One grouped read gives each tenant's periods; the rows still owing something come from the
    // index that holds only those (most months of a long lease are settled). A month with a row
    // that is not there is settled, one without a row is owed at the rent.
    QHash<qint64, PeriodesLocataire> periodes;
    // COUNT(periode) and group_concat both skip nulls, so the count tells how many pieces the
    // joined text should hold.
    _t.db().parcourir(QStringLiteral("SELECT id_locataire, COUNT(periode), group_concat(periode, ',') FROM hotel_loyers "
                                     "WHERE idm=? AND id_suc=? AND status='0' GROUP BY id_locataire"),
                      {_idm, _idSuc}, [&](sqlite3_stmt* st) {
                          const qint64 id = sqlite3_column_int64(st, 0);
                          // Must be asked before the next line, since operator[] creates the entry
                          // and the tenant would then seem already met.
                          const bool deja = periodes.contains(id);
                          PeriodesLocataire& p = periodes[id];
                          const qint64 n = sqlite3_column_int64(st, 1);
                          const QByteArrayView tout = octetsDeColonne(st, 2);
                          qint64 morceaux = 0;
                          // The bound is inclusive so that an empty last piece is counted too:
                          // "2024-01," holds two pieces. The test on n keeps a tenant with only
                          // null periods from counting one piece in an empty text.
                          for (qsizetype debut = 0; debut <= tout.size() && n > 0;) {
                              qsizetype fin = tout.indexOf(',', debut);
                              if (fin < 0) fin = tout.size();
                              p.mois << numeroMois(tout.sliced(debut, fin - debut));
                              ++morceaux;
                              debut = fin + 1;
                          }
                          // Two groups of one tenant (its key stored two ways), a period holding the
                          // separator or a month named twice (the older row counts): its rows are read.
                          QList<int> tries = p.mois;
                          // Sorting brings equal months side by side for the search that follows.
                          // Pieces numbered -1 are not treated as duplicates, as they name no
                          // month.
                          std::sort(tries.begin(), tries.end());
                          const bool deuxFois = std::adjacent_find(tries.cbegin(), tries.cend(), [](int a, int b) { return a >= 0 && a == b; }) != tries.cend();
                          // For example one period stored as "2024-01,x" gives n = 1 but two
                          // pieces, so the tenant is marked unreliable and its rows are read
                          // instead.
                          p.fiables = !deja && morceaux == n && !deuxFois;
                      });
    // Rents still owing, by tenant. The entries of parMois below point into these lists, so they
    // must not be changed once the final loop has begun.
    QHash<qint64, QList<MoisLoyer>> dus;
    _t.db().parcourir(QStringLiteral("SELECT id_locataire, periode, montant_du, montant_paye, deduit_garantie, devise FROM hotel_loyers "
                                     "WHERE idm=? AND id_suc=? AND status='0' AND %1")
                          .arg(conditionLoyerDu()),
                      {_idm, _idSuc}, [&](sqlite3_stmt* st) {
                          const VerrouLigne r(st);
                          dus[sqlite3_column_int64(st, 0)] << moisLoyer(r.texteOuVide(1), r.valeur(2), r.valeur(3), r.valeur(4), r.texteOuVide(5));
                      });
    // A tenant whose first month is not its lease's, or whose periods the grouped read cannot
    // stand for, has its rows read one by one (newest first, so that of two rows for one month
    // the older counts, as in the tenant's own page).
    QSet<qint64> parLignes;
    QList<QStringList> moisDe;
    moisDe.reserve(locs.size());
    for (const auto& l : std::as_const(locs)) {
        const qint64 id = l.value(QStringLiteral("id")).toLongLong();
        const QString bail = texteOuVide(l.value(QStringLiteral("date_debut_bail")));
        // The first seven characters of a lease date are its month: "2024-03-15" gives "2024-03".
        QStringList mois = moisJusquaCourant(bail.left(7));
        const auto p = periodes.constFind(id);
        // A tenant with no rent row at all stays on the short path: nothing is wrong with its
        // periods, there are simply none. The emptiness test comes first because mois.first()
        // needs an element.
        if (mois.isEmpty() || numeroMois(mois.first()) < 0 || (p != periodes.cend() && !p->fiables)) {
            parLignes.insert(id);
            // An empty list is still added for this tenant, because moisDe is read by the same
            // index as locs.
            mois.clear();
        }
        moisDe << mois;
    }
    QHash<qint64, QList<MoisLoyer>> loyersPar;
    if (!parLignes.isEmpty()) {
        // Periods and currencies repeat across tenants: each distinct text is made once and shared.
        TextesPartages textes;
        _t.db().parcourir(QStringLiteral("SELECT id_locataire, periode, montant_du, montant_paye, deduit_garantie, devise "
                                         "FROM hotel_loyers WHERE idm=? AND id_suc=? AND status='0' ORDER BY id DESC"),
                          {_idm, _idSuc}, [&](sqlite3_stmt* st) {
                              const qint64 id = sqlite3_column_int64(st, 0);
                              // The query covers the whole branch; rows of the other tenants are
                              // dropped here before their values are read.
                              if (!parLignes.contains(id)) return;
                              const VerrouLigne r(st);
                              loyersPar[id] << moisLoyer(textes.texte(r, 1), r.valeur(2), r.valeur(3), r.valeur(4), textes.texte(r, 5));
                          });
    }
    // Keyed by tenant and currency, as in "12|FC", so one read serves the whole list. The lookup
    // at the end of the loop must build its key in the same way.
    QHash<QString, double> soldes;
    for (const auto& r : _t.rawQuery(QStringLiteral("SELECT id_locataire, devise, SUM(CASE WHEN type='depot' THEN montant ELSE -montant END) AS s "
                                                    "FROM hotel_garanties WHERE idm=? AND id_suc=? AND status='0' GROUP BY id_locataire, devise"),
                                     {_idm, _idSuc}))
        soldes.insert(r.value(QStringLiteral("id_locataire")).toString() + QLatin1Char('|') + r.value(QStringLiteral("devise")).toString(),
                      reel(r.value(QStringLiteral("s"))));
    // A month with a row that owes nothing.
    static const MoisLoyer regle{QString(), 0.0, 0, 0, QString()};
    for (qsizetype k = 0; k < locs.size(); ++k) {
        QVariantMap& l = locs[k];
        const qint64 id = l.value(QStringLiteral("id")).toLongLong();
        Lignes trouves;
        if (parLignes.contains(id)) {
            trouves = moisImpayes(l, loyersPar.value(id));
        } else {
            const QStringList& mois = moisDe.at(k);
            const int premier = numeroMois(mois.first());
            // One slot per month of the lease, placed by its distance from the first. For a lease
            // from "2024-11" (24298), "2025-01" (24300) falls in slot 2. A null slot means that
            // the month has no row.
            QList<const MoisLoyer*> parMois(mois.size(), nullptr);
            // Marks the months that have a row as settled. The bounds leave out periods before the
            // lease or after the last month listed, and also the -1 entries.
            for (const int m : periodes.value(id).mois)
                if (m >= premier && m - premier < mois.size()) parMois[m - premier] = &regle;
            // This pass must come after the one above: the rows still owing replace the settled
            // mark. In the reverse order those debts would be hidden.
            const auto du = dus.constFind(id);
            if (du != dus.cend())
                for (const MoisLoyer& ligne : *du)
                    if (const int m = numeroMois(ligne.periode); m >= premier && m - premier < mois.size()) parMois[m - premier] = &ligne;
            trouves = moisImpayesSur(l, mois, [&](qsizetype i) { return parMois.at(i); });
        }
        QVariantList impayes;
        impayes.reserve(trouves.size());
        for (auto& m : trouves) impayes << QVariant(std::move(m));
        // Set even when nothing is owed, so the key is present for each tenant, with an empty
        // list.
        l.insert(QStringLiteral("impayes"), impayes);
        // A tenant without guarantee movements in its currency has no entry, and the lookup gives
        // 0.
        l.insert(QStringLiteral("solde_garantie"),
                 soldes.value(QString::number(id) + QLatin1Char('|') + texteOu(l.value(QStringLiteral("devise")), QStringLiteral("FC"))));
    }
    return locs;
}

QVariantMap HotelLocalStore::ligneDuMois(qint64 idLocataire, const QString& periode)
{
    // The live row first; else the latest cancelled one, which the month's next payment revives
    // under its own key.
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_loyers WHERE idm=? AND id_locataire=? AND periode=? "
                                      "ORDER BY status='0' DESC, id DESC LIMIT 1"),
                       {_idm, idLocataire, periode})
        .value(0);
}

// Adds one instalment, in money, from the guarantee or both, to a tenant's month, and creates the
// month's row if needed. Returns the month's paid amount, state and payment date. The deduction is
// only noted on the month here; the guarantee's own movement goes through mouvementGarantie.
QVariantMap HotelLocalStore::trancheLoyer(const QString& iu, const QString& iuLocataire, const QString& periode, double du, double tranche,
                                          double deduction, const QString& devise, const QString& mode, const QString& cleTranche)
{
    const qint64 idLoc = idLocal(QStringLiteral("hotel_locataires"), iuLocataire);
    const QVariantMap avant = ligneDuMois(idLoc, periode);
    QJsonArray tranches;
    // A missing row or a text that does not parse leaves the list of instalments empty, without an
    // error.
    const QJsonDocument doc = QJsonDocument::fromJson(avant.value(QStringLiteral("paiements_json")).toString().toUtf8());
    if (doc.isArray()) tranches = doc.array();
    // An instalment already recorded under this key returns the stored figures and writes nothing,
    // so a repeated call does not count the money twice. An empty key is not compared, as
    // unrelated instalments may share it.
    for (const auto& e : tranches)
        if (!cleTranche.isEmpty() && e.toObject().value(QStringLiteral("iu")).toString() == cleTranche)
            return {{QStringLiteral("montant_paye"), reel(avant.value(QStringLiteral("montant_paye")))},
                    {QStringLiteral("statut"), avant.value(QStringLiteral("statut"))},
                    {QStringLiteral("date_paiement"), avant.value(QStringLiteral("date_paiement"))}};
    const QString maintenant = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // With both amounts at zero no instalment is added, but the row is still written with its
    // amount due and state.
    if (tranche > 0 || deduction > 0)
        tranches.append(QJsonObject{{QStringLiteral("montant"), tranche},
                                    {QStringLiteral("deduit_garantie"), deduction},
                                    {QStringLiteral("devise"), devise},
                                    {QStringLiteral("mode"), mode},
                                    {QStringLiteral("note"), QString()},
                                    {QStringLiteral("date"), maintenant},
                                    {QStringLiteral("iu"), cleTranche}});
    // The new amounts are added to the stored ones. With 100 due and 30 already paid, an
    // instalment of 50 with a deduction of 20 gives 80 paid and 20 deducted, and the month becomes
    // "paye".
    const double paye = reel(avant.value(QStringLiteral("montant_paye"))) + tranche;
    const double deduit = reel(avant.value(QStringLiteral("deduit_garantie"))) + deduction;
    const QString statut = statutMois(paye, deduit, du, devise);
    // Only money sets a payment date: a month covered by the guarantee alone keeps it empty.
    const QString datePaiement = paye > 0 ? maintenant : QString();
    // The amount due is replaced by the one given, not added to. Writing status '0' is what brings
    // a cancelled month back to life.
    QVariantMap r{{QStringLiteral("id_locataire"), idLoc},
                  {QStringLiteral("periode"), periode},
                  {QStringLiteral("montant_du"), du},
                  {QStringLiteral("montant_paye"), paye},
                  {QStringLiteral("devise"), devise},
                  {QStringLiteral("date_paiement"), datePaiement},
                  {QStringLiteral("deduit_garantie"), deduit},
                  {QStringLiteral("statut"), statut},
                  {QStringLiteral("paiements_json"), QString::fromUtf8(QJsonDocument(tranches).toJson(QJsonDocument::Compact))},
                  {QStringLiteral("idm"), _idm},
                  {QStringLiteral("id_suc"), _idSuc},
                  {QStringLiteral("status"), QStringLiteral("0")},
                  {QStringLiteral("etat"), QStringLiteral("no")}};
    if (avant.isEmpty()) {
        // These three fields belong to creation alone. An existing row keeps its own key, and the
        // iu passed in is then not used.
        r.insert({{QStringLiteral("iu"), iu}, {QStringLiteral("id_enligne"), 0}, {QStringLiteral("date_creation"), maintenant}});
        _t.insert(QStringLiteral("hotel_loyers"), r, Conflit::Remplacer);
    } else {
        _t.update(QStringLiteral("hotel_loyers"), r, QStringLiteral("id=?"), {avant.value(QStringLiteral("id"))});
    }
    return {{QStringLiteral("montant_paye"), paye}, {QStringLiteral("statut"), statut}, {QStringLiteral("date_paiement"), datePaiement}};
}

// Records a month as settled in one go, without an instalment entry. Returns false, with nothing
// written, when the live month already holds money or a deduction.
bool HotelLocalStore::loyerRegularise(const QString& iu, const QString& iuLocataire, const QString& periode, double du, double paye,
                                      const QString& devise)
{
    const qint64 idLoc = idLocal(QStringLiteral("hotel_locataires"), iuLocataire);
    const QVariantMap avant = ligneDuMois(idLoc, periode);
    // A live month that already received money keeps its instalments: it is never rewritten here.
    // A cancelled one is taken up again at the amounts given.
    if (!avant.isEmpty() && avant.value(QStringLiteral("status")).toString() == QLatin1String("0")
        && reel(avant.value(QStringLiteral("montant_paye"))) + reel(avant.value(QStringLiteral("deduit_garantie"))) > 0)
        return false;
    const QString maintenant = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The state is set to "paye" outright instead of being worked out by statutMois, so the amount
    // paid need not reach the amount due. Any earlier deduction is reset to 0.
    QVariantMap r{{QStringLiteral("id_locataire"), idLoc},
                  {QStringLiteral("periode"), periode},
                  {QStringLiteral("montant_du"), du},
                  {QStringLiteral("montant_paye"), paye},
                  {QStringLiteral("devise"), devise},
                  {QStringLiteral("date_paiement"), paye > 0 ? maintenant : QString()},
                  {QStringLiteral("deduit_garantie"), 0.0},
                  {QStringLiteral("statut"), QStringLiteral("paye")},
                  {QStringLiteral("idm"), _idm},
                  {QStringLiteral("id_suc"), _idSuc},
                  {QStringLiteral("status"), QStringLiteral("0")},
                  {QStringLiteral("etat"), QStringLiteral("no")},
                  {QStringLiteral("id_enligne"), 0},
                  {QStringLiteral("date_creation"), maintenant}};
    if (!avant.isEmpty()) {
        _t.update(QStringLiteral("hotel_loyers"), r, QStringLiteral("id=?"), {avant.value(QStringLiteral("id"))});
        return true;
    }
    // The key is added only for a new row; a month taken up again keeps the one it had.
    r.insert(QStringLiteral("iu"), iu);
    _t.insert(QStringLiteral("hotel_loyers"), r, Conflit::Remplacer);
    return true;
}

void HotelLocalStore::mouvementGarantie(const QVariantMap& record, const QString& iuLocataire)
{
    const QString iu = record.value(QStringLiteral("iu")).toString();
    // A movement already stored under this key is left as it is, so a repeated call does not move
    // the guarantee's balance twice.
    if (idLocal(QStringLiteral("hotel_garanties"), iu) > 0) return;
    QVariantMap r = record;
    // The tenant's local id is set here, over any value in the record, because the balance queries
    // select by that id and not by the key.
    r.insert(QStringLiteral("id_locataire"), idLocal(QStringLiteral("hotel_locataires"), iuLocataire));
    _t.insert(QStringLiteral("hotel_garanties"), r, Conflit::Remplacer);
}
}
