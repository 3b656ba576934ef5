// Customers' credit on the server: unpaid invoices, situation, cache recalculation, an
// invoice's articles, the ticket date repair, payments applied once per key, article removal
// and write-off, over the rows the devices and the online checkouts stored, by the same rules
// as the devices' credit engine.
#include "plateforme/horloge.h"
#include "scripts_credit.h"
#include "scripts_factures.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/credit_service.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace demo {

namespace scripts_credit {

using zolt::CreditService;

// Answers the credit requests of one merchant from its sales lines (`ventes`), payment tickets
// (`journaliers`) and customer rows (`clients`). Reads go through `lignes`, which merges two
// stores, and changed rows go back through `ecrire` to the store they came from. Invoice balances
// are not stored: `factures` derives them on demand through `CreditService`, whereas the totals in
// `clients` are a cache that payments, removals, recalculation and write-off adjust. A sales line
// is '5' while on credit, '0' once settled and '1' once removed. `credit` checks the merchant and
// dispatches on `action`.
constexpr double seuil = 0.009;

// A stored row and the store it came from, so that a change is written back where it lives.
struct Ligne {
    QVariantMap v;
    bool generique = false;   // the synchronisation's row store; else the pushed rows
    // Two forms: the row's own `id` for a synchronised row, and "r" plus the SQLite rowid for a
    // pushed one, such as "r12". `retirer` looks a line up by this text.
    QString id;               // the server's id of the row
};

QString texte(const QVariant& v) { return zolt::texteOuVide(v); }
double nombre(const QVariant& v) { return zolt::nombres::lireDecimal(v); }

// Both an empty `delete_time` and the word "no" mean the row was not deleted. The status is not
// looked at here, so callers that care about it test it themselves.
bool vivante(const QVariantMap& v)
{
    const QString dt = texte(v.value(QStringLiteral("delete_time")));
    return dt.isEmpty() || dt == QLatin1String("no");
}

// Every query on `lignes_recues` or `credit_paiements` must get its database from here, because
// the tables may not exist yet. The primary key (idm, cle) allows one kept answer per merchant and
// payment key.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS credit_paiements (idm TEXT NOT NULL, cle TEXT NOT NULL, reponse TEXT NOT NULL, "
                           "PRIMARY KEY (idm, cle))"));
    lignes_recues::lire(s, QStringLiteral("ventes"), QString());   // makes the pushed rows' table
    return db;
}

// Every row of a table of the merchant, one per key: the synchronisation's store first, then
// the pushed rows it does not already hold.
QList<Ligne> lignes(ServeurDemo& s, const QString& table, const QString& idm)
{
    QList<Ligne> r;
    QSet<QString> vus;
    for (const QJsonObject& o : lignesStockees(s, table, idm)) {
        Ligne l{o.toVariantMap(), true, QString()};
        l.id = texte(l.v.value(QStringLiteral("id")));
        // The keys of the synchronised rows are remembered so that the pushed copy of the same row
        // is passed over below; otherwise a sale held in both stores would count twice in a
        // balance.
        vus.insert(texte(l.v.value(QStringLiteral("iu"))));
        r << l;
    }
    for (const auto& row : base(s).query(QStringLiteral("SELECT rowid, donnees FROM lignes_recues WHERE nom_table = ? AND idm = ? ORDER BY rowid"),
                                         {table, idm})) {
        Ligne l{QJsonDocument::fromJson(row.value(QStringLiteral("donnees")).toString().toUtf8()).object().toVariantMap(), false, QString()};
        const QString iu = texte(l.v.value(QStringLiteral("iu")));
        // A pushed row without a key cannot be matched with a synchronised one, so it is kept
        // rather than taken for a duplicate.
        if (!iu.isEmpty() && vus.contains(iu)) continue;
        // The prefix keeps the two numberings apart: synchronised row 12 is "12" and pushed row 12
        // is "r12". `get_articles` strips the letter again to sort by number.
        l.id = QStringLiteral("r") + row.value(QStringLiteral("rowid")).toString();
        r << l;
    }
    return r;
}

// Splits the changed rows by origin and hands each group over in one call. Rows are written whole,
// so a caller must pass the complete row it read, with its `iu`, and not just the changed columns.
// Storing a pushed row in the other store would leave two copies, of which `lignes` returns the
// synchronised one.
void ecrire(ServeurDemo& s, const QString& table, const QString& idm, const QList<Ligne>& changees)
{
    QList<QJsonObject> generiques;
    QJsonArray poussees;
    for (const Ligne& l : changees) {
        QJsonObject o = QJsonObject::fromVariantMap(l.v);
        if (l.generique) {
            generiques << o;
        } else {
            poussees.append(o);
        }
    }
    if (!generiques.isEmpty()) stockerLignes(s, table, idm, generiques);
    if (!poussees.isEmpty()) lignes_recues::stocker(s, table, idm, poussees);
}

// The request fields that the actions share. `client` keeps its spaces because rows are compared
// with it exactly; a name made of spaces alone is treated as missing by the tests that trim it.
struct Contexte {
    QString idm, client, pivot;
    double taux = zolt::nombres::tauxParDefaut;
};

Contexte contexte(const Requete& r)
{
    Contexte c;
    c.idm = r.champ(QStringLiteral("idm"));
    c.client = r.champ(QStringLiteral("client"));
    c.pivot = r.champ(QStringLiteral("pivot")).trimmed();
    // Amounts are converted to and stored in the pivot currency, so a blank one needs a fallback
    // before any balance is computed.
    if (c.pivot.isEmpty()) c.pivot = QStringLiteral("FC");
    c.taux = zolt::nombres::lireTaux(r.champ(QStringLiteral("taux")));
    return c;
}

// Gathers the customer's invoice lines and payment tickets and lets `CreditService` work out the
// balances. Lines at '0' are passed along with those at '5', so an invoice already partly or
// wholly set back to '0' is still seen whole; removed lines ('1') and deleted ones are left out.
QList<QVariantMap> factures(ServeurDemo& s, const Contexte& c)
{
    zolt::Lignes credit, paiements;
    // Without this stop, an empty name would match the sales that carry no customer and put them
    // together as one debtor.
    if (c.client.trimmed().isEmpty()) return {};
    for (const Ligne& l : lignes(s, QStringLiteral("ventes"), c.idm)) {
        const QString st = texte(l.v.value(QStringLiteral("status")));
        if (texte(l.v.value(QStringLiteral("client"))) != c.client || texte(l.v.value(QStringLiteral("facture"))).isEmpty() ||
            (st != QLatin1String("0") && st != QLatin1String("5")) || !vivante(l.v))
            continue;
        credit << l.v;
    }
    for (const Ligne& l : lignes(s, QStringLiteral("journaliers"), c.idm)) {
        if (texte(l.v.value(QStringLiteral("client"))) != c.client || texte(l.v.value(QStringLiteral("status"))) == QLatin1String("1")) continue;
        paiements << l.v;
    }
    return CreditService::soldesFactures(credit, paiements, c.pivot, c.taux);
}

// Customers are matched by name, so several rows can come back. Figures are read from the first,
// while `changerClients` changes them all.
QList<Ligne> lignesClient(ServeurDemo& s, const Contexte& c)
{
    QList<Ligne> r;
    for (const Ligne& l : lignes(s, QStringLiteral("clients"), c.idm))
        if (texte(l.v.value(QStringLiteral("client"))) == c.client) r << l;
    return r;
}

// The cached remainder, not one computed from the invoices. An unknown customer owes 0.
double restantClient(ServeurDemo& s, const Contexte& c)
{
    const QList<Ligne> l = lignesClient(s, c);
    return l.isEmpty() ? 0 : nombre(l.first().v.value(QStringLiteral("montant_restant")));
}

// Sets every credit line of the invoice (or of the customer, for an empty invoice) back to '0'.
void solder(ServeurDemo& s, const Contexte& c, const QString& facture)
{
    QList<Ligne> changees;
    for (Ligne l : lignes(s, QStringLiteral("ventes"), c.idm)) {
        if (texte(l.v.value(QStringLiteral("status"))) != QLatin1String("5")) continue;
        // The invoice number decides alone when there is one; the customer's name is compared just
        // for an empty invoice, which is how `annuler_dettes` reaches all of a customer's credit
        // lines at once.
        if (facture.isEmpty() ? texte(l.v.value(QStringLiteral("client"))) != c.client : texte(l.v.value(QStringLiteral("facture"))) != facture)
            continue;
        l.v[QStringLiteral("status")] = QStringLiteral("0");
        changees << l;
    }
    ecrire(s, QStringLiteral("ventes"), c.idm, changees);
}

// Applies a change to every customer row of that name.
template <typename F>
void changerClients(ServeurDemo& s, const Contexte& c, F&& f)
{
    QList<Ligne> l = lignesClient(s, c);
    // The change is applied to each row from that row's own figures, so two rows of one name with
    // different totals stay different.
    for (Ligne& x : l) f(x.v);
    ecrire(s, QStringLiteral("clients"), c.idm, l);
}

QJsonArray versJson(const QList<QVariantMap>& l)
{
    QJsonArray a;
    for (const auto& m : l) a.append(QJsonObject::fromVariantMap(m));
    return a;
}

Reponse succes(QJsonObject o = {})
{
    o.insert(QStringLiteral("status"), QStringLiteral("success"));
    return Reponse::json(o);
}

// Applies a payment in four steps: replay a known key, check the amount, let `repartir` share it
// over the invoices owed, then write tickets, settled lines, customer totals and the key's answer
// under one savepoint.
Reponse payer(const Requete& r, ServeurDemo& s, const Contexte& c)
{
    const QString cle = r.champ(QStringLiteral("cle_paiement"));
    auto& db = base(s);
    if (!cle.isEmpty()) {
        // Looked up before anything is checked or computed: a device that lost the first answer
        // and sends the same key again gets the stored text back, and no second ticket is written.
        const QVariant deja = db.scalaire(QStringLiteral("SELECT reponse FROM credit_paiements WHERE idm = ? AND cle = ?"), {c.idm, cle});
        if (!deja.isNull()) return Reponse::brut(deja.toString().toUtf8(), "application/json; charset=utf-8");
    }
    bool lisible = false;
    const double montant = r.champ(QStringLiteral("montant")).trimmed().toDouble(&lisible);
    if (!lisible || !std::isfinite(montant) || montant < 0) return Reponse::erreur(QStringLiteral("Montant invalide."));
    const QString devise = r.champ(QStringLiteral("devise"));
    // From here on everything is in the pivot currency: the shares, the tickets' `montant` and the
    // customer's cached totals. The tickets therefore carry the pivot as their `devise`, not the
    // currency handed over.
    const double montantPivot = CreditService::versPivot(montant, devise, c.pivot, c.taux);
    const QList<QVariantMap> dues = factures(s, c);
    const double restant = c.client.trimmed().isEmpty() ? 0 : restantClient(s, c);
    const auto rep = CreditService::repartir(dues, r.champ(QStringLiteral("facture_cible")), montantPivot, restant);
    const QString jour = zolt::Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
    QList<QJsonObject> tickets;
    // One ticket per invoice that received a share. Status "0" makes `factures` count it at the
    // next read, and its own `iu` keeps the tickets of one payment apart in the store.
    for (const auto& p : rep.affectations)
        tickets << QJsonObject{{"client", c.client},
                               {"facture", p.facture},
                               {"mode_paiement", r.champ(QStringLiteral("mode"))},
                               {"iduser", r.champ(QStringLiteral("id_user"))},
                               {"user", r.champ(QStringLiteral("user"))},
                               {"idm", c.idm},
                               {"id_suc", r.champ(QStringLiteral("id_suc"))},
                               {"montant", p.montant},
                               {"status", "0"},
                               {"iu", CreditService::cleTicket()},
                               {"devise", c.pivot},
                               {"date_operation", jour}};
    // The key's answer and the writes go together: a failure leaves neither.
    const QJsonObject reponse{{"status", "success"},
                              {"alloue", rep.alloue},
                              {"reste_non_alloue", rep.resteNonAlloue},
                              {"allocations", QJsonArray::fromVariantList(CreditService::allocations(rep))}};
    // The balances were read before this point, so the shares in `rep` are fixed; the block just
    // writes them. Moving one of these writes out of the savepoint could leave a ticket without
    // its customer total, or an applied payment without its kept answer.
    db.pointDeSauvegarde(QStringLiteral("credit_payer"), [&] {
        stockerLignes(s, QStringLiteral("journaliers"), c.idm, tickets);
        for (const auto& p : rep.affectations)
            if (p.soldee) solder(s, c, p.facture);
        // An allocation of 0.009 or less counts as nothing, and the customer's row is left as it
        // was.
        if (rep.alloue > seuil)
            changerClients(s, c, [&](QVariantMap& v) {
                const double restant = nombre(v.value(QStringLiteral("montant_restant")));
                v[QStringLiteral("montant_paye")] = nombre(v.value(QStringLiteral("montant_paye"))) + rep.alloue;
                // With 100 remaining and 60 allocated, 40 remain and the order stays "encours".
                // The floor at 0 keeps an allocation larger than the cached remainder from storing
                // a negative debt.
                v[QStringLiteral("montant_restant")] = std::max(0.0, restant - rep.alloue);
                // Compared with the threshold rather than 0 because sums of doubles seldom land
                // exactly: a leftover of 0.004 closes the order, one of 0.01 does not.
                v[QStringLiteral("status_commande")] = restant - rep.alloue <= seuil ? QStringLiteral("clos") : QStringLiteral("encours");
            });
        // A payment sent without a key leaves no kept answer, so there is nothing to recognise a
        // repetition by.
        if (!cle.isEmpty())
            db.execute(QStringLiteral("INSERT INTO credit_paiements (idm, cle, reponse) VALUES (?, ?, ?)"),
                       {c.idm, cle, QString::fromUtf8(QJsonDocument(reponse).toJson(QJsonDocument::Compact))});
    });
    return Reponse::json(reponse);
}

// Removes one sales line, settles its invoice if nothing is owed on it any more, and lowers the
// customer's totals by the line's value. The context is taken by value because its customer is
// replaced by the one on the line.
Reponse retirer(const Requete& r, ServeurDemo& s, Contexte c)
{
    const QString id = r.champ(QStringLiteral("vente_id"));
    QList<Ligne> ventes = lignes(s, QStringLiteral("ventes"), c.idm);
    const auto it = std::find_if(ventes.begin(), ventes.end(), [&](const Ligne& l) { return l.id == id; });
    // The empty id is refused apart, since a synchronised row without an `id` also has an empty
    // one and would match.
    if (id.isEmpty() || it == ventes.end()) return Reponse::erreur(QStringLiteral("Article introuvable."));
    Ligne l = *it;
    // Removed already (a repeated request): nothing more to do.
    if (texte(l.v.value(QStringLiteral("status"))) == QLatin1String("1")) return succes({{"deja", true}});
    c.client = texte(l.v.value(QStringLiteral("client")));
    const QString facture = texte(l.v.value(QStringLiteral("facture")));
    // Both marks are needed: `factures` and `solder` go by the status, while `get_articles` goes
    // by `delete_time` alone.
    l.v[QStringLiteral("status")] = QStringLiteral("1");
    l.v[QStringLiteral("delete_time")] = zolt::Horloge::maintenant().toString(Qt::ISODateWithMs);
    l.v[QStringLiteral("delete_user")] = r.champ(QStringLiteral("user"));
    // Must come before the balances are read again below, because `factures` rereads the store and
    // would still count the removed line.
    ecrire(s, QStringLiteral("ventes"), c.idm, {l});
    // The online till's own copy of the line counts in the server's stock: it stops counting.
    if (r.champ(QStringLiteral("restock")) == QLatin1String("1") && s.stockage().tableExiste(QStringLiteral("srv_ventes")))
        s.stockage().execute(QStringLiteral("UPDATE srv_ventes SET status = '1' WHERE iu = ? AND idm = ?"), {texte(l.v.value("iu")), c.idm});
    if (!facture.isEmpty()) {
        // An invoice that no longer appears among the balances has nothing left to pay, so its
        // remaining '5' lines go back to '0' and the customer can drop out of
        // `clients_credit_actif`.
        const QList<QVariantMap> dues = factures(s, c);
        if (std::none_of(dues.cbegin(), dues.cend(), [&](const QVariantMap& f) { return texte(f.value("facture")) == facture; }))
            solder(s, c, facture);
    }
    // The line's value is its total plus tax less discount, then converted: 100 + 16 - 6 gives 110
    // in the line's currency.
    const double montant = CreditService::versPivot(nombre(l.v.value("tot_pv")) + nombre(l.v.value("tva")) - nombre(l.v.value("remise")),
                                                    texte(l.v.value("devise")), c.pivot, c.taux);
    if (!c.client.trimmed().isEmpty() && montant > 0)
        changerClients(s, c, [&](QVariantMap& v) {
            const double restant = nombre(v.value(QStringLiteral("montant_restant")));
            // The paid total is not touched, as no money moved. A customer at 300 with 120
            // remaining who gives back an article worth 110 ends at 190 with 10 remaining, still
            // "encours".
            v[QStringLiteral("montant")] = std::max(0.0, nombre(v.value(QStringLiteral("montant"))) - montant);
            v[QStringLiteral("montant_restant")] = std::max(0.0, restant - montant);
            v[QStringLiteral("status_commande")] = restant - montant <= seuil ? QStringLiteral("clos") : QStringLiteral("encours");
        });
    return succes();
}

Reponse credit(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const Contexte c = contexte(r);
    if (c.idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));

    if (action == QLatin1String("clients_credit_actif")) {
        QStringList noms;
        // The names come from the sales lines and not from `clients`, so a debtor without a
        // customer row is listed too. Each appears once, in the order first met.
        for (const Ligne& l : lignes(s, QStringLiteral("ventes"), c.idm)) {
            const QString client = texte(l.v.value(QStringLiteral("client")));
            if (texte(l.v.value(QStringLiteral("status"))) == QLatin1String("5") && vivante(l.v) && !client.isEmpty() && !noms.contains(client))
                noms << client;
        }
        return succes({{"data", QJsonArray::fromStringList(noms)}});
    }
    if (action == QLatin1String("get_factures")) return succes({{"data", versJson(factures(s, c))}});
    if (action == QLatin1String("get_situation")) {
        const QList<Ligne> l = lignesClient(s, c);
        // An unknown customer is no error: the answer is a success without `data`.
        if (l.isEmpty()) return succes();
        const QVariantMap& v = l.first().v;
        return succes({{"data", QJsonObject{{"montant", nombre(v.value("montant"))},
                                            {"montant_paye", nombre(v.value("montant_paye"))},
                                            {"montant_restant", nombre(v.value("montant_restant"))},
                                            {"devise", texte(v.value("devise"))}}}});
    }
    if (action == QLatin1String("recalculer")) {
        if (c.client.trimmed().isEmpty()) return succes();
        // When no totals come back, the cached figures stay as they are instead of being
        // overwritten with zeros.
        const auto t = CreditService::totauxRecalcules(factures(s, c), restantClient(s, c));
        if (t)
            changerClients(s, c, [&](QVariantMap& v) {
                v[QStringLiteral("montant")] = t->montant;
                v[QStringLiteral("montant_paye")] = t->paye;
                v[QStringLiteral("montant_restant")] = t->restant;
                v[QStringLiteral("status_commande")] = t->statut;
            });
        return succes();
    }
    if (action == QLatin1String("get_articles")) {
        const QString facture = r.champ(QStringLiteral("facture"));
        // By id: the synchronisation's rows by their server id, then the pushed rows.
        QList<QPair<QPair<bool, qint64>, QVariantMap>> articles;
        for (const Ligne& l : lignes(s, QStringLiteral("ventes"), c.idm)) {
            if (facture.isEmpty() || texte(l.v.value(QStringLiteral("facture"))) != facture || !vivante(l.v)) continue;
            QVariantMap a;
            for (const char* k : {"produit", "id_produit", "barcode", "qte", "pv", "pa", "tot_pv", "tva", "remise", "devise", "status", "id_suc", "iu",
                                  "numero_lot"})
                a.insert(QLatin1String(k), l.v.value(QLatin1String(k)));
            a.insert(QStringLiteral("id"), l.id);
            // The key is (pushed or not, number), and false sorts before true. Comparing numbers
            // puts row 9 before row 10, which the text order would reverse.
            articles << qMakePair(qMakePair(!l.generique, QString(l.id).remove(QLatin1Char('r')).toLongLong()), a);
        }
        std::sort(articles.begin(), articles.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        QJsonArray data;
        for (const auto& [n, a] : articles) data.append(QJsonObject::fromVariantMap(a));
        return succes({{"data", data}});
    }
    if (action == QLatin1String("fix_dates_journaliers")) {
        QList<Ligne> changees;
        // Ten characters in date shape followed by "T" must open the value: "2024-05-03T10:20:00"
        // becomes "2024-05-03". A plain date does not match, so running the repair again changes
        // nothing.
        static const QRegularExpression iso(QStringLiteral("^.{4}-.{2}-.{2}T"));
        for (Ligne l : lignes(s, QStringLiteral("journaliers"), c.idm)) {
            const QString dt = texte(l.v.value(QStringLiteral("date_operation")));
            if (!iso.match(dt).hasMatch()) continue;
            l.v[QStringLiteral("date_operation")] = dt.left(10);
            changees << l;
        }
        ecrire(s, QStringLiteral("journaliers"), c.idm, changees);
        return succes({{"corrigees", int(changees.size())}});
    }
    if (action == QLatin1String("payer")) return payer(r, s, c);
    if (action == QLatin1String("retirer_article")) return retirer(r, s, c);
    if (action == QLatin1String("annuler_dettes")) {
        // A blank name is refused because `solder` with an empty invoice would otherwise write off
        // the credit lines that carry no customer.
        if (c.client.trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Client manquant."));
        solder(s, c, QString());
        changerClients(s, c, [](QVariantMap& v) {
            // The amount owed drops to what was paid, so total = paid + remaining still holds: 500
            // with 200 paid becomes 200, 200 and 0.
            v[QStringLiteral("montant")] = nombre(v.value(QStringLiteral("montant_paye")));
            v[QStringLiteral("montant_restant")] = 0.0;
            v[QStringLiteral("status_commande")] = QStringLiteral("clos");
        });
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Inscription inscription([](ServeurDemo& s) { s.route(QStringLiteral("/zolt/mob/api_credit.php"), credit); });
}

Reponse credit::repondre(const Requete& r, ServeurDemo& s) { return scripts_credit::credit(r, s); }
}
