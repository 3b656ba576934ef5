/*
 * Runs the restaurant till: it creates and retires tables, puts products on a table's order, sums
 * what tables owe and closes an order at checkout. An order has no record of its own: it is the
 * set of ventes rows with status '3' whose tableid equals the iu of a row in tbl. contexteTable
 * brings the merchant, branch and user from the preferences, and Panier does the cart work.
 * encaisser moves the lines out of status '3' in one transaction, then notifies the sync service
 * and writes the hand-over to the preferences. Refusals are thrown as RefusResto with the text to
 * show.
 */
#include "restaurant/caisse_resto.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "ventes/caisse_service.h"
#include "ventes/fidelite_service.h"
#include "services/nombres.h"
#include <QRegularExpression>
#include <sqlite3.h>
#include <cmath>

namespace zolt::restaurant {

namespace {

double nombreResto(const QVariant& v) { return Panier::nombre(v); }
}

// Starts from the stored session and overrides just the table and the waiter. Callers that need no
// more than the merchant and branch pass both empty.
ContextePanier contexteTable(const QString& tableid, const QString& serveur)
{
    ContextePanier c = ContextePanier::depuis(prefs());
    c.tableid = tableid;
    c.serveur = serveur;
    return c;
}

// A product may carry either a category name or the online id of one. Text that is not all digits
// is returned as it stands; digits are looked up in categories by id_enligne, and an id without a
// match comes back unchanged, so the line still has a category text.
QString categorieResto(const QVariantMap& produit)
{
    const QString id = texteOuVide(produit.value(QStringLiteral("id_categorie")));
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]+$"));
    if (!chiffres.match(id).hasMatch()) return id;
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT categorie FROM categories WHERE id_enligne = ? LIMIT 1"), {id});
    return l.isEmpty() ? id : texteOuVide(l.first().value(QStringLiteral("categorie")));
}

// Refusals come before any write: no table chosen, then stock, then a wholesale line. The unit
// itself is added by Panier::ajouter, whose new stock figure is passed back to the caller.
std::optional<double> ajouterUnite(const QVariantMap& produit, const QString& tableid, const QString& serveur)
{
    if (tableid.isEmpty()) throw RefusResto("Veuillez choisir une table!");
    const DroitsVente d = DroitsVente::depuis(prefs());
    const QString nature = texteOuVide(produit.value(QStringLiteral("nature")));
    // Stock is checked only for the nature "Produit", and not when the user's rights allow
    // overselling. A missing qte has to count as not above 0 here, which the negated comparison
    // also gives for NaN.
    if (nature == QLatin1String("Produit") && !d.depassementPermis() && !(nombreResto(produit.value(QStringLiteral("qte"))) > 0))
        throw RefusResto("Quantité insuffisante dans le stock pour ce produit");
    const ContextePanier c = contexteTable(tableid, serveur);
    // Looks at the lowest-id open line of this product on this table. If it is sold as "gros", a
    // tap must not add a single unit to it.
    const Lignes existantes = bdd().rawQuery(QStringLiteral("SELECT unite_vente FROM ventes WHERE id_produit = ? AND status = '3' AND tableid = ? "
                                                            "AND idm = ? AND id_suc = ? ORDER BY id LIMIT 1"),
                                             {Panier::identifiant(produit.value(QStringLiteral("id"))), tableid, c.idm, c.idSuc});
    if (!existantes.isEmpty() && texteOuVide(existantes.first().value(QStringLiteral("unite_vente"))) == QLatin1String("gros"))
        throw RefusResto("Ligne en gros : modifiez la quantité depuis le panier.");
    // Works on a copy, so the caller's product keeps its own discount and category fields.
    QVariantMap p = produit;
    p.insert(QStringLiteral("categorie_resto"), categorieResto(produit));
    // The till sells by the unit: no lots, the product's own discount does not apply on a tap.
    p.insert(QStringLiteral("remise"), 0.0);
    return Panier::ajouter(p, 1, c, d).nouveauStock;
}

// Deletes the open lines of one table whose quantity is null, zero or negative, and returns the
// number of rows removed. Without a merchant or a table nothing is touched.
int purgerLignesVides(const QString& tableid)
{
    const ContextePanier c = contexteTable(tableid, {});
    if (c.idm.isEmpty() || tableid.isEmpty()) return 0;
    return bdd().db().execute(QStringLiteral("DELETE FROM ventes WHERE status = '3' AND tableid = ? AND idm = ? AND id_suc = ? AND (qte IS NULL OR qte <= 0)"),
                              {tableid, c.idm, c.idSuc});
}

// Open total per table for one currency, without conversion: taxes added, discounts taken off. A
// table with no open line in that currency is absent from the map. Lines with a null currency are
// found under an empty devise.
QMap<QString, double> totauxOuverts(const QString& devise)
{
    struct Cache {
        QString cle;
        // The SQLite change counter is never negative, so -1 cannot match before the first fill.
        sqlite3_int64 ecritures = -1;
        QMap<QString, double> totaux;
    };
    static Cache cache;
    const ContextePanier c = contexteTable({}, {});
    // The key holds all that selects the rows, plus the database path: after another database is
    // opened, its counter could happen to equal the stored one.
    const QString cle = c.idm + QLatin1Char('|') + c.idSuc + QLatin1Char('|') + devise + QLatin1Char('|') + bdd().db().chemin();
    // sqlite3_total_changes64 grows with each row inserted, updated or deleted through this
    // connection. An unchanged counter therefore means that this connection has altered no row
    // since the sums were taken, and the grouped query can be skipped.
    const sqlite3_int64 ecritures = sqlite3_total_changes64(bdd().db().handle());
    if (cache.cle == cle && cache.ecritures == ecritures) return cache.totaux;
    QMap<QString, double> t;
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT tableid, SUM(COALESCE(tot_pv, 0) + COALESCE(tva, 0) - COALESCE(remise, 0)) AS total FROM ventes "
                                                       "WHERE idm = ? AND id_suc = ? AND status = '3' AND COALESCE(devise, '') = ? GROUP BY tableid"),
                                        {c.idm, c.idSuc, devise}))
        t.insert(texteOuVide(l.value(QStringLiteral("tableid"))), nombreResto(l.value(QStringLiteral("total"))));
    cache = {cle, ecritures, t};
    return t;
}

QMap<QString, double> totaux(const QString& tableid) { return Panier::totauxParDevise(contexteTable(tableid, {})); }

// Brings the totals of all the table's currencies into the main one; taux is the number of FC for
// one USD. With 10 USD, 5600 FC and a rate of 2800, the result is 10 * 2800 + 5600 = 33600 in FC,
// or 10 + 5600 / 2800 = 12 in USD. encaisser relies on the exception to stop before it writes.
double totalPrincipal(const QString& tableid, const QString& principale, double taux)
{
    double total = 0;
    const auto parDevise = totaux(tableid);
    for (auto it = parDevise.cbegin(); it != parDevise.cend(); ++it) {
        // Lines without a currency count as already being in the main one.
        const QString d = it.key().isEmpty() ? principale : it.key();
        if (d == principale) {
            total += it.value();
        } else if (taux > 0 && d == QLatin1String("USD") && principale == QLatin1String("FC")) {
            total += it.value() * taux;
        } else if (taux > 0 && d == QLatin1String("FC") && principale == QLatin1String("USD")) {
            total += it.value() / taux;
        } else {
            // Reached by a pair other than USD and FC, and by that pair too when the rate is zero
            // or negative. Refusing avoids adding amounts of different currencies.
            throw RefusResto(("Conversion impossible de " + d + " vers " + principale + " : articles non encaissables.").toStdString());
        }
    }
    return total;
}

// Returns the new table's iu, the value the other functions take as tableid. The name must be free
// among the active tables (status '0') of the same merchant and branch, so the name of a retired
// table can be used again. libelle serves only to word the refusal.
QString ajouterTable(const QString& nom, const QString& serveur, const QString& libelle)
{
    const ContextePanier c = contexteTable({}, {});
    if (!bdd().rawQuery(QStringLiteral("SELECT 1 FROM tbl WHERE nom_tbl = ? AND idm = ? AND id_suc = ? AND status = '0' LIMIT 1"), {nom, c.idm, c.idSuc}).isEmpty())
        throw RefusResto((libelle + " \"" + nom + "\" existe déjà.").toStdString());
    // Four random characters make two keys of one second alike about once in 8,000 batches of
    // twenty; the insert replaces on a taken key, so a taken one is drawn again rather than
    // overwriting the other table.
    QString iu;
    // The clock is read again on each turn, so a redraw may change the second as well as the
    // suffix.
    do iu = Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")) + rand4();
    while (!bdd().rawQuery(QStringLiteral("SELECT 1 FROM tbl WHERE iu = ? LIMIT 1"), {iu}).isEmpty());
    bdd().insert(QStringLiteral("tbl"),
                 {{QStringLiteral("nom_tbl"), nom}, {QStringLiteral("idm"), c.idm}, {QStringLiteral("id_suc"), c.idSuc}, {QStringLiteral("status"), QStringLiteral("0")},
                  {QStringLiteral("etat"), QStringLiteral("no")}, {QStringLiteral("serveur"), serveur}, {QStringLiteral("iu"), iu}},
                 Conflit::Remplacer);
    return iu;
}

void renommerTable(const QVariant& id, const QString& nom) { bdd().update(QStringLiteral("tbl"), {{QStringLiteral("nom_tbl"), nom}}, QStringLiteral("id = ?"), {id}); }

// Retires the table by setting status '1'; the row stays in tbl. The internal id is first turned
// into the iu, because order lines refer to a table by its iu. A table that still has lines is
// refused, since they would be left without an active table.
void supprimerTable(const QVariant& id)
{
    const QString iu = texteOuVide(bdd().rawQuery(QStringLiteral("SELECT iu FROM tbl WHERE id = ?"), {id}).value(0).value(QStringLiteral("iu")));
    if (!iu.isEmpty() && !Panier::lignes(contexteTable(iu, {})).isEmpty()) throw RefusResto("Cette table a une commande en cours.");
    bdd().update(QStringLiteral("tbl"), {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}}, QStringLiteral("id = ?"), {id});
}

void donnerServeur(const QVariant& id, const QString& serveur)
{
    bdd().update(QStringLiteral("tbl"), {{QStringLiteral("serveur"), serveur}}, QStringLiteral("id = ?"), {id});
}

QStringList serveurs()
{
    const ContextePanier c = contexteTable({}, {});
    QStringList r;
    // Testing for the serveurs table first gives an empty list, rather than a failed query, on a
    // database that does not have it.
    if (c.idm.isEmpty() || c.idSuc.isEmpty() || !bdd().db().tableExiste(QStringLiteral("serveurs"))) return r;
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT nom FROM serveurs WHERE idm = ? AND id_suc = ? AND status = '0'"), {c.idm, c.idSuc}))
        r << texteOuVide(l.value(QStringLiteral("nom")));
    return r;
}

// The breakdown shown for a table, converted line by line so that each part is in the main
// currency. A USD line of 10 with tax 1 and discount 0.5, at a rate of 2800 and shown in FC, gives
// ht 28000, tva 2800, remise 1400 and ttc 28000 + 2800 - 1400 = 29400.
TotauxTable totauxAffiches(const QString& tableid, const QString& principale, double taux)
{
    const ContextePanier c = contexteTable(tableid, {});
    TotauxTable t;
    for (const auto& l : Panier::lignes(c)) {
        const QString d = texteOuVide(l.value(QStringLiteral("devise")));
        double k = 1;
        if (taux > 0 && d == QLatin1String("USD") && principale == QLatin1String("FC")) k = taux;
        else if (taux > 0 && d == QLatin1String("FC") && principale == QLatin1String("USD")) k = 1 / taux;
        t.ht += nombreResto(l.value(QStringLiteral("tot_pv"))) * k;
        t.tva += nombreResto(l.value(QStringLiteral("tva"))) * k;
        t.remise += nombreResto(l.value(QStringLiteral("remise"))) * k;
    }
    t.ttc = t.ht + t.tva - t.remise;
    return t;
}

namespace {
// The journal row of a credit sale is keyed "JR" and the sale's instant in microseconds. The
// instant is the second of the sale's own keys, kept for a retried checkout, so the retry writes
// the same key again; the microseconds within it come from the random suffix drawn with those
// keys, so two sales of one second stay apart.
QString cleJournalResto(const ClesVente& cles)
{
    const QDateTime instant = QDateTime::fromString(cles.stamp, QStringLiteral("yyyyMMddHHmmss"));
    qint64 micro = 0;
    // Folds the last four characters into a number below 1000000, so it cannot spill into the next
    // second. For "AAAA" (code 65) it runs 65, 8580, 124045, 249960; at second 1700000000 the key
    // is JR1700000000249960.
    for (const QChar ch : cles.journal.right(4)) micro = (micro * 131 + ch.unicode()) % 1000000;
    // A stamp that does not parse falls back to the current clock, so the key still has a
    // plausible instant.
    const qint64 secondes = instant.isValid() ? instant.toSecsSinceEpoch() : Horloge::msDepuisEpoque() / 1000;
    return QStringLiteral("JR") + QString::number(secondes * 1000000 + micro);
}
}

// Reading, checking and computing come first, then the transaction, then notifications and
// preferences. The later steps announce the sale and pass its invoice number on, so they must stay
// after the transaction.
ResultatEncaissement encaisser(const Encaissement& e)
{
    auto& p = prefs();
    const ContextePanier c = contexteTable(e.tableid, e.serveur);
    const Lignes lignes = Panier::lignes(c);
    if (e.tableid.isEmpty() || lignes.isEmpty()) throw RefusResto("Aucun article à encaisser pour cette table.");
    // Checked before anything is written.
    const double total = totalPrincipal(e.tableid, e.devise, e.taux);
    // One transaction records the whole checkout: the keys need no durable copy before it (a
    // retry in this run finds them in memory), and the hand-over below is the checkout's only
    // write of the preferences.
    const ClesVente cles = CaisseService::clesPour(lignes, false);
    ResultatEncaissement r;
    r.facture = cles.facture;
    r.total = total;
    // The 0.01 taken off the total keeps a rounding remainder from turning a paid bill into a
    // credit. For a total of 50 with 20 received, the sale is a credit and 30 remains due; restant
    // is never negative.
    r.credit = nombres::depasse(total - 0.01, e.recu);
    r.restant = r.credit ? std::max(0.0, total - e.recu) : 0;
    // The points the bill earns, recorded with the sale for a named customer.
    const bool fidelite = FideliteService::active() && !e.client.trimmed().isEmpty();
    // Worked out while the table's lines are still open: after the transaction no row with status
    // '3' is left under this tableid.
    const double points = fidelite ? FideliteService::pointsTable(e.tableid, total) : 0;
    // One clock reading serves both texts, so the day and the time cannot fall on either side of
    // midnight.
    const QDateTime maintenant = Horloge::maintenant();
    const QString jour = maintenant.toString(QStringLiteral("yyyy-MM-dd")), heure = maintenant.toString(QStringLiteral("HH:mm"));
    bdd().transaction([&](Transaction& t) {
        // The customer: one row within the merchant, found by name, then by telephone.
        Lignes fiche;
        // The searches run in turn, each only while the earlier ones found nothing, so a matching
        // name wins over a telephone held by another row. Among duplicates the lowest id is taken.
        if (!e.client.isEmpty())
            fiche = t.rawQuery(QStringLiteral("SELECT * FROM clients WHERE client = ? AND idm = ? ORDER BY id LIMIT 1"), {e.client, c.idm});
        if (fiche.isEmpty() && !e.telephone.isEmpty())
            fiche = t.rawQuery(QStringLiteral("SELECT * FROM clients WHERE tel = ? AND idm = ? ORDER BY id LIMIT 1"), {e.telephone, c.idm});
        // The customer without name nor telephone: both columns are NOT NULL, so the empty text
        // is compared as it stands, on the index of the telephone and name.
        if (fiche.isEmpty() && e.client.isEmpty() && e.telephone.isEmpty())
            fiche = t.rawQuery(QStringLiteral("SELECT * FROM clients WHERE client = '' AND tel = '' AND idm = ? ORDER BY id LIMIT 1"), {c.idm});
        // A new customer starts with this sale's figures alone. Its iu comes from the sale's keys,
        // so a retried checkout that keeps those keys presents the same customer key.
        if (fiche.isEmpty()) {
            t.insert(QStringLiteral("clients"),
                     {{QStringLiteral("client"), e.client}, {QStringLiteral("tel"), e.telephone}, {QStringLiteral("email"), QStringLiteral("inconnu")},
                      {QStringLiteral("adresse"), QStringLiteral("inconnu")}, {QStringLiteral("date_depot"), jour}, {QStringLiteral("date_retrait"), jour},
                      {QStringLiteral("montant"), total}, {QStringLiteral("montant_paye"), e.recu}, {QStringLiteral("montant_restant"), r.restant},
                      {QStringLiteral("status_commande"), r.credit ? QStringLiteral("encours") : QStringLiteral("clos")},
                      {QStringLiteral("numero_ticket"), r.facture}, {QStringLiteral("description"), QStringLiteral("null")}, {QStringLiteral("idm"), c.idm},
                      {QStringLiteral("id_suc"), c.idSuc}, {QStringLiteral("iu"), cles.client}, {QStringLiteral("status"), QStringLiteral("0")},
                      {QStringLiteral("etat"), QStringLiteral("no")}},
                     Conflit::Remplacer);
        } else {
            // The sale's figures are added: an earlier debt is never erased.
            const QVariantMap& f = fiche.first();
            // The status follows the customer's whole balance, not this sale: with 40 owed
            // earlier, a fully paid bill leaves 40 and "encours", while a new credit of 30 makes
            // it 70.
            const double restant = nombreResto(f.value(QStringLiteral("montant_restant"))) + r.restant;
            t.update(QStringLiteral("clients"),
                     {{QStringLiteral("date_depot"), jour}, {QStringLiteral("date_retrait"), jour},
                      {QStringLiteral("montant"), nombreResto(f.value(QStringLiteral("montant"))) + total},
                      {QStringLiteral("montant_paye"), nombreResto(f.value(QStringLiteral("montant_paye"))) + e.recu},
                      {QStringLiteral("montant_restant"), restant},
                      {QStringLiteral("status_commande"), nombres::depasse(restant, 0.01) ? QStringLiteral("encours") : QStringLiteral("clos")},
                      {QStringLiteral("numero_ticket"), r.facture}, {QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                     QStringLiteral("id = ?"), {f.value(QStringLiteral("id"))});
        }
        // The table's lines are closed OR FAIL, as the shop's checkout closes its cart: a statement
        // that may stop on a constraint half-way through its rows (mode_paiement is NOT NULL)
        // otherwise first copies every page it changes, to undo itself alone. Any failure here
        // undoes the whole checkout's transaction anyway.
        t.execute(QStringLiteral("UPDATE OR FAIL ventes SET status = ?, mode_paiement = ?, client = ?, tel_client = ?, facture = ?, heure = ?, etat = 'no' "
                                 "WHERE idm = ? AND id_suc = ? AND status = '3' AND tableid = ?"),
                  {r.credit ? QStringLiteral("5") : QStringLiteral("0"), e.modePaiement, e.client, e.telephone, r.facture, heure, c.idm, c.idSuc, e.tableid});
        // The journal receives the part payment of a credit sale. A bill paid in full, or a credit
        // with nothing received, adds no row here.
        if (r.credit && e.recu > 0)
            t.insert(QStringLiteral("journaliers"),
                     {{QStringLiteral("client"), e.client}, {QStringLiteral("facture"), r.facture}, {QStringLiteral("mode_paiement"), e.modePaiement},
                      {QStringLiteral("iduser"), c.email}, {QStringLiteral("user"), c.nom}, {QStringLiteral("idm"), c.idm}, {QStringLiteral("id_suc"), c.idSuc},
                      {QStringLiteral("montant"), e.recu}, {QStringLiteral("etat"), QStringLiteral("no")}, {QStringLiteral("status"), QStringLiteral("0")},
                      {QStringLiteral("iu"), cleJournalResto(cles)}, {QStringLiteral("devise"), e.devise}, {QStringLiteral("date_operation"), jour}},
                     Conflit::Remplacer);
        // Written through the same transaction, so the points and the sale are kept or undone
        // together.
        if (points > 0) FideliteService::insererEntreeLocale(t, e.client, jour, r.facture, cles.fidelite, c.nom, e.telephone, points);
        t.execute(QStringLiteral("UPDATE tbl SET serveur = 'no', etat = 'no' WHERE idm = ? AND id_suc = ? AND iu = ?"), {c.idm, c.idSuc, e.tableid});
    });
    r.points = points;
    auto& sync = AutoSyncService::instance();
    // Covers the tables a checkout can write, including those that this sale may have left
    // untouched, such as journaliers for a paid bill.
    for (const char* table : {"ventes", "clients", "journaliers", "tbl", "gestion_fidelite"}) sync.notifyWrite(QString::fromLatin1(table));
    // One write of the preference file: the points, the hand-over, the selected table cleared
    // and the checkout's keys let go.
    QList<QPair<QString, QString>> remise;
    // pointFacture is written only when points were earned; otherwise its stored value is left
    // alone.
    if (points > 0) remise.append({QStringLiteral("pointFacture"), FideliteService::texteReel(points)});
    remise += QList<QPair<QString, QString>>{{QStringLiteral("facture"), r.facture},
                                             {QStringLiteral("client"), e.client},
                                             {QStringLiteral("tab"), e.nomTable},
                                             {QStringLiteral("modepai"), e.modePaiement},
                                             {QStringLiteral("iutable"), QString()},
                                             {QStringLiteral("nomtab"), QString()},
                                             {QStringLiteral("serveur"), QString()},
                                             CaisseService::oubliDesCles()};
    // Letting the keys go in the same write as the hand-over means the next sale draws its own
    // keys and invoice number, while a checkout that stopped earlier still has its keys for a
    // retry.
    p.setStrings(remise);
    return r;
}
}
