/*
 * Serves a branch's bus rentals from one of two sources, picked in each call by the context's
 * enLigne flag: the server through appeler, or the local SQLite tables. A rental is a row of
 * ventes whose status marks its stage: it is written as '6' (unpaid), payment turns it to '0'
 * under an invoice number shared by the lines paid together, and deletion sets '1' while the row
 * stays. Amounts are kept per currency and never added across currencies. A failed server call
 * throws ErreurTransport; infoClient alone catches it here and gives back empty fields. Local work
 * opens the database before its first query.
 */
#include "transport/location_bus_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/transport_api.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <chrono>
#include <sqlite3.h>

namespace zolt::locationbus {

using transport::Contexte;
using transport::texte;

namespace {
QString deuxDecimales(double v) { return QString::number(v, 'f', 2); }

// Reads an object of the form currency to amount. Anything that is not an object, an absent field
// included, gives no amounts rather than an error, so a caller that must tell "nothing" from "no
// answer" has to check the reply itself.
MontantsParDevise montantsDeJson(const QJsonValue& v)
{
    MontantsParDevise m;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) m.fixer(it.key(), nombres::lireDecimal(it.value().toVariant()));
    return m;
}

// The queries must name their two columns `devise` and `s`: a sum under another name would read as
// 0 without any error.
MontantsParDevise montantsDeLignes(const Lignes& l)
{
    MontantsParDevise m;
    for (const auto& r : l) m.ajouter(texte(r.value(QStringLiteral("devise"))), r.value(QStringLiteral("s")).toDouble());
    return m;
}

// A value that is not an array gives an empty list, and an element that is not an object gives an
// empty map, so positions still match those of the reply.
QVariantList listeDe(const QJsonValue& v)
{
    QVariantList l;
    for (const QJsonValue& e : v.toArray()) l << e.toObject().toVariantMap();
    return l;
}

QVariantList versListe(const Lignes& l)
{
    QVariantList r;
    for (const auto& x : l) r << x;
    return r;
}

ChampsFormulaire branche(const Contexte& c) { return champsDe("idm", c.idm, "id_suc", c.idsuc); }

// The columns of an invoice line, as the statement, the payment and the reprint read them.
const char* const colonnesLigne = "produit, qte, pv, devise, tot_pv, date_operation, heure";

// The home and the invoice tabs read hundreds of thousands of receipts rows by branch, status and
// day: these indexes hold every column those reads take, so that they never touch the table.
// The month's rows by their day: the days are written as "yyyy-MM-dd" text (with or without an
// hour), so the text range from the first day to the day after the last one holds every row whose
// date() lies in the window, and lets the index find them; date() stays the rule.
const QString filtreMois = QStringLiteral("date_operation >= ? AND date_operation < ? AND date(date_operation) BETWEEN ? AND ?");
// The values follow the four placeholders of filtreMois, in order. For March 2024 they are
// 2024-03-01, 2024-04-01, 2024-03-01 and 2024-03-31: a row dated "2024-03-31 18:20" sorts before
// "2024-04-01" as text, then its date() is the 31st, so it counts. Bounding the text by the 31st
// itself would lose it, as the longer text sorts after the day alone.
QVariantList argsMois(const FenetreMois& m)
{
    const QString debut = m.debut.toString(QStringLiteral("yyyy-MM-dd"));
    return {debut, m.fin.addDays(1).toString(QStringLiteral("yyyy-MM-dd")), debut, m.fin.toString(QStringLiteral("yyyy-MM-dd"))};
}

// A local read: the database open (the schema holds the bus-rental indexes).
QCoro::Task<> preparerLecture() { co_await DatabaseService::instance().init(); }
}

// Returns the reply only when the request went through, the HTTP status is 200, the body parses as
// JSON and its "status" is "success"; every other outcome throws. Callers can thus read their
// fields without testing for failure. Offline it throws before any request leaves.
QCoro::Task<QJsonObject> appeler(bool enLigne, QString action, ChampsFormulaire champs)
{
    if (!enLigne) throw ErreurTransport(QStringLiteral("Mode hors ligne"));
    champs.prepend(qMakePair(QStringLiteral("action"), action));
    const ReponseApi r = co_await ApiHttp::postUnique(QString::fromLatin1(script), champs, std::chrono::seconds(15));
    if (!r.ok) throw ErreurTransport(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    if (r.statutHttp != 200) throw ErreurTransport(QStringLiteral("HTTP ") + QString::number(r.statutHttp));
    QJsonObject o;
    QString erreur;
    if (!ApiHttp::lireJsonStrict(r.corps, o, &erreur)) throw ErreurTransport(QStringLiteral("Réponse illisible : ") + erreur);
    if (o.value(QStringLiteral("status")).toString() == QLatin1String("success")) co_return o;
    // Going through a variant keeps a message sent as a number, which QJsonValue::toString() would
    // turn into an empty text.
    const QString m = o.value(QStringLiteral("message")).toVariant().toString();
    throw ErreurTransport(m.isEmpty() ? QStringLiteral("Erreur API") : m);
}

nombres::Saisie montantSaisi(const QString& texte, const QString& devise) { return nombres::lireSaisieMontant(texte, devise); }

// Both ends belong to the window. The last day is found by stepping to the next month and back one
// day, which settles month lengths and leap years: 2024-02-15 gives 2024-02-01, then 2024-03-01,
// then 2024-02-29.
FenetreMois FenetreMois::de(const QDate& jour)
{
    const QDate debut(jour.year(), jour.month(), 1);
    return {debut, debut.addMonths(1).addDays(-1)};
}

// USD 12.5 and CDF 3000 give "USD: 12.50, CDF: 3000.00"; no currency at all gives "0", so the
// figure is never blank.
QString formatMontants(const MontantsParDevise& m)
{
    if (m.estVide()) return QStringLiteral("0");
    QStringList l;
    for (const auto& e : m.entrees()) l << e.first + QStringLiteral(": ") + deuxDecimales(e.second);
    return l.join(QStringLiteral(", "));
}

// Shorter than formatMontants: no decimals (1234.6 shows as 1235), two spaces between currencies,
// and an empty text when nothing is owed.
QString sousTitreImpayes(const MontantsParDevise& m)
{
    QStringList l;
    for (const auto& e : m.entrees()) l << e.first + QStringLiteral(": ") + QString::number(e.second, 'f', 0);
    return l.join(QStringLiteral("  "));
}

// Takes the currencies of both sides. With USD 100 in, and USD 30 and CDF 500 out, the first pass
// sets USD 70; the second adds CDF -500 and skips USD, which it would otherwise overwrite with
// -30.
MontantsParDevise solde(const MontantsParDevise& entrees, const MontantsParDevise& sorties)
{
    MontantsParDevise s;
    for (const auto& e : entrees.entrees()) s.fixer(e.first, e.second - sorties.valeur(e.first));
    for (const auto& e : sorties.entrees())
        if (!s.contient(e.first)) s.fixer(e.first, -e.second);
    return s;
}

// The word given serves twice: online it completes the action name ("count_bus"), locally it names
// the table, except that "services" are counted in produits.
QCoro::Task<int> compter(Contexte c, QString quoi)
{
    if (c.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("count_") + quoi, branche(c));
        co_return r.value(QStringLiteral("total")).toVariant().toInt();
    }
    co_await DatabaseService::instance().init();
    const QString table = quoi == QLatin1String("services") ? QStringLiteral("produits") : quoi;
    // A table name cannot be a bound parameter and is pasted into the SQL text, so only these
    // three names get through; any other word counts 0 without a query.
    if (table != QLatin1String("produits") && table != QLatin1String("bus") && table != QLatin1String("clients")) co_return 0;
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE status = '0' AND idm = ? AND id_suc = ?").arg(table), {c.idm, c.idsuc});
    co_return l.isEmpty() ? 0 : l.first().value(QStringLiteral("n")).toInt();
}

// The two figures do not cover the same time: the entries are those of the month given, the unpaid
// amounts are those of every date.
QCoro::Task<Revenus> chargerRevenus(Contexte c, FenetreMois m)
{
    Revenus r;
    const QString debut = m.debut.toString(QStringLiteral("yyyy-MM-dd")), fin = m.fin.toString(QStringLiteral("yyyy-MM-dd"));
    if (c.enLigne) {
        const QJsonObject e = co_await appeler(true, QStringLiteral("get_entrees_mois"), branche(c) + champsDe("startDate", debut, "endDate", fin));
        const QJsonObject f = co_await appeler(true, QStringLiteral("get_factures"), branche(c));
        // montantsDeJson reads absent totals as no debt, so a reply without its invoice list is
        // refused here instead of being shown as nothing owed.
        if (!f.value(QStringLiteral("factures")).isArray()) throw ErreurTransport(QStringLiteral("Réponse invalide : factures absentes"));
        r.entrees = montantsDeJson(e.value(QStringLiteral("data")));
        r.impayes = montantsDeJson(f.value(QStringLiteral("totals")));
        co_return r;
    }
    co_await preparerLecture();
    // Sorting by the smallest id lists the currencies in the order of their first matching row.
    // The branch's two values come before those of argsMois because their placeholders do.
    r.entrees = montantsDeLignes(bdd().rawQuery(
        QStringLiteral("SELECT devise, SUM(tot_pv) AS s FROM ventes WHERE status = '0' AND idm = ? AND id_suc = ? AND %1 GROUP BY devise ORDER BY MIN(id)")
            .arg(filtreMois),
        QVariantList{c.idm, c.idsuc} + argsMois(m)));
    r.impayes = montantsDeLignes(bdd().rawQuery(
        QStringLiteral("SELECT devise, SUM(tot_pv) AS s FROM ventes WHERE status = '6' AND idm = ? AND id_suc = ? GROUP BY devise ORDER BY MIN(id)"),
        {c.idm, c.idsuc}));
    co_return r;
}

// Reuses filtreMois and argsMois, so an expense falls in a month by the same rule as an entry;
// solde can then set one against the other for the same window.
QCoro::Task<MontantsParDevise> chargerDepenses(Contexte c, FenetreMois m)
{
    const QString debut = m.debut.toString(QStringLiteral("yyyy-MM-dd")), fin = m.fin.toString(QStringLiteral("yyyy-MM-dd"));
    if (c.enLigne) {
        const QJsonObject e = co_await appeler(true, QStringLiteral("get_depenses_mois"), branche(c) + champsDe("startDate", debut, "endDate", fin));
        co_return montantsDeJson(e.value(QStringLiteral("data")));
    }
    co_await preparerLecture();
    co_return montantsDeLignes(bdd().rawQuery(
        QStringLiteral("SELECT devise, SUM(montant) AS s FROM depenses WHERE status = '0' AND idm = ? AND id_suc = ? AND %1 GROUP BY devise ORDER BY MIN(id)")
            .arg(filtreMois),
        QVariantList{c.idm, c.idsuc} + argsMois(m)));
}

// Builds the full ventes row of a new rental, as an ordered list because jsonOrdonne writes the
// fields in this order. It reads neither clock nor preferences: instant, suffix and user come from
// the caller, so the same arguments give the same row.
QList<QPair<QString, QVariant>> ligneOperation(const Operation& o, const Contexte& c, const QDateTime& instant, const QString& suffixe,
                                               const QString& nom, const QString& email)
{
    // The reading is not checked here: the amount must already have been accepted, as
    // enregistrerOperation does before it calls.
    const double montant = montantSaisi(o.montant, o.devise).valeur;
    // One text serves both the row's first invoice number and its iu: 2024-03-05 14:07:09 gives
    // 20240305140709, and the iu is "LB", these digits, then the suffix.
    const QString chiffres = instant.toString(QStringLiteral("yyyyMMddHHmmss"));
    const auto champ = [](const char* cle, const QVariant& v) { return qMakePair(QString::fromLatin1(cle), v); };
    // Some columns hold something other than their name says: id_produit takes the client's key,
    // by which unpaid rows are later grouped, listed and paid, and tableid, serveur and
    // print_resto take the bus's plate, make and model. The quantity is 1, so unit price and total
    // are the same amount. The date and hour come from the operation, the month and year from the
    // instant.
    return {champ("produit", o.produit),
            champ("client", o.client),
            champ("id_produit", o.clientIu),
            champ("qte", 1.0),
            champ("devise", o.devise),
            champ("tot_pv", montant),
            champ("pv", montant),
            champ("tot_pa", montant),
            champ("pa", montant),
            champ("date_operation", o.date),
            champ("idm", c.idm),
            champ("id_suc", c.idsuc),
            champ("status", QStringLiteral("6")),
            champ("barcode", texte(o.course.value(QStringLiteral("barcode")))),
            champ("heure", o.heure),
            champ("id_categorie", texte(o.course.value(QStringLiteral("id_categorie")))),
            champ("mois", instant.toString(QStringLiteral("MM"))),
            champ("annee", instant.toString(QStringLiteral("yyyy"))),
            champ("facture", chiffres),
            champ("operation", QStringLiteral("Sortie")),
            champ("id_user", email),
            champ("user", nom),
            // The random suffix keeps two operations of one second, on one device or two, apart.
            champ("iu", QStringLiteral("LB") + chiffres + suffixe),
            champ("nature", QStringLiteral("Service")),
            champ("tel_client", QString()),
            champ("tableid", texte(o.bus.value(QStringLiteral("immatriculation")))),
            champ("serveur", texte(o.bus.value(QStringLiteral("marque")))),
            champ("print_resto", texte(o.bus.value(QStringLiteral("modele"))))};
}

// Writes the object by hand because QJsonObject sorts its keys and would lose the order of the
// list.
QString jsonOrdonne(const QList<QPair<QString, QVariant>>& ligne)
{
    QStringList parties;
    for (const auto& [cle, valeur] : ligne) {
        // QJsonDocument holds only an array or an object, so each value goes through an array of
        // one, which leaves the quoting and escaping to Qt: "USD" becomes ["USD"], and cutting the
        // brackets leaves "USD" with its quotes.
        const QJsonArray a{QJsonValue::fromVariant(valeur)};
        QByteArray v = QJsonDocument(a).toJson(QJsonDocument::Compact);
        v = v.mid(1, v.size() - 2);   // the value alone, without the array's brackets
        const QByteArray k = QJsonDocument(QJsonArray{cle}).toJson(QJsonDocument::Compact);
        parties << QString::fromUtf8(k.mid(1, k.size() - 2)) + QLatin1Char(':') + QString::fromUtf8(v);
    }
    return QLatin1Char('{') + parties.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Both sources get the same row from ligneOperation, so a rental has the same fields whether sent
// or stored.
QCoro::Task<> enregistrerOperation(Contexte c, Operation o)
{
    // The refusal comes before the row is built, so an unreadable amount is neither sent nor
    // stored as some default figure.
    if (const nombres::Saisie lu = montantSaisi(o.montant, o.devise); !lu) throw ErreurTransport(nombres::refusAvecRaison(QStringLiteral("Montant invalide"), lu));
    auto& p = prefs();
    const auto ligne = ligneOperation(o, c, Horloge::maintenant(), rand4(), p.texte(QStringLiteral("nom")), p.texte(QStringLiteral("email")));
    if (c.enLigne) {
        co_await appeler(true, QStringLiteral("add_operation"), champsDe("data", jsonOrdonne(ligne)));
        co_return;
    }
    co_await DatabaseService::instance().init();
    // The map re-sorts the fields by column name; their order matters only for the JSON text
    // above.
    QVariantMap valeurs;
    for (const auto& [cle, valeur] : ligne) valeurs.insert(cle, valeur);
    bdd().insert(QStringLiteral("ventes"), valeurs, Conflit::Remplacer);
}

// Besides what is shown of a trip, barcode and id_categorie must stay in the selection:
// ligneOperation looks them up in the chosen trip, and a missing one would be stored without an
// error.
QCoro::Task<QVariantList> courses(Contexte c)
{
    if (c.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("get_produits"), branche(c));
        co_return listeDe(r.value(QStringLiteral("data")));
    }
    co_await DatabaseService::instance().init();
    co_return versListe(bdd().rawQuery(
        QStringLiteral("SELECT produit, pv, devise, barcode, id_categorie FROM produits WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY produit"),
        {c.idm, c.idsuc}));
}

// ligneOperation copies immatriculation, marque and modele from the chosen bus under these very
// names, so renaming a column here would empty them in the rental.
QCoro::Task<QVariantList> busDisponibles(Contexte c)
{
    if (c.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("get_bus"), branche(c));
        co_return listeDe(r.value(QStringLiteral("data")));
    }
    co_await DatabaseService::instance().init();
    co_return versListe(bdd().rawQuery(
        QStringLiteral("SELECT immatriculation, marque, modele, id FROM bus WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY immatriculation"),
        {c.idm, c.idsuc}));
}

QCoro::Task<QStringList> chercherClients(Contexte c, QString t)
{
    QStringList noms;
    // Without this, an empty text would make the pattern "%%", which matches every client that has
    // a name.
    if (t.isEmpty()) co_return noms;
    if (c.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("search_clients"), champsDe("query", t) + branche(c));
        for (const QVariant& v : listeDe(r.value(QStringLiteral("data")))) noms << texte(v.toMap().value(QStringLiteral("client")));
        co_return noms;
    }
    co_await DatabaseService::instance().init();
    // The text may stand anywhere in the name; `%` and `_` typed by the user keep their LIKE
    // meaning.
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT client FROM clients WHERE status = '0' AND idm = ? AND id_suc = ? AND client LIKE ?"),
                                        {c.idm, c.idsuc, QLatin1Char('%') + t + QLatin1Char('%')}))
        noms << texte(l.value(QStringLiteral("client")));
    co_return noms;
}

// Matches the whole name, not a part of it. Locally an unknown name gives an empty key, and a
// rental saved with it belongs to the keyless rows that filtreClient tells apart by client name.
QCoro::Task<QString> iuClient(Contexte c, QString nom)
{
    if (c.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("get_client_by_name"), champsDe("client", nom) + branche(c));
        co_return texte(r.value(QStringLiteral("data")).toObject().value(QStringLiteral("iu")).toVariant());
    }
    co_await DatabaseService::instance().init();
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT iu FROM clients WHERE client = ? AND status = '0' AND idm = ? AND id_suc = ? LIMIT 1"),
                                    {nom, c.idm, c.idsuc});
    co_return l.isEmpty() ? QString() : texte(l.first().value(QStringLiteral("iu")));
}

// The local query puts the newest first, by day and then by hour; online the server's order is
// kept as it comes.
QCoro::Task<QVariantList> impayes(Contexte c)
{
    if (c.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("get_factures"), branche(c));
        co_return listeDe(r.value(QStringLiteral("factures")));
    }
    co_await DatabaseService::instance().init();
    co_return versListe(bdd().rawQuery(
        QStringLiteral("SELECT id, produit, client, id_produit, devise, tot_pv, date_operation, heure FROM ventes "
                       "WHERE status = '6' AND idm = ? AND id_suc = ? ORDER BY date_operation DESC, heure DESC"),
        {c.idm, c.idsuc}));
}

QCoro::Task<> supprimerImpaye(Contexte c, QString id)
{
    if (c.enLigne) {
        co_await appeler(true, QStringLiteral("delete_facture"), champsDe("id", id));
        co_return;
    }
    co_await DatabaseService::instance().init();
    // The row is kept and only changes status: the unpaid queries ask for '6' and the paid ones
    // for '0', so '1' takes it out of both.
    bdd().update(QStringLiteral("ventes"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"), {id});
}

// One group per client key, client name and currency, with the sum owed. The server sends single
// lines, so they are added up here the way GROUP BY does it locally: K7 with USD 10, USD 5 and CDF
// 2000 gives two groups, USD 15 and CDF 2000.
QCoro::Task<QVariantList> groupesClients(Contexte c)
{
    QVariantList groupes;
    if (c.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("get_factures"), branche(c));
        // Maps a group's key to its place in the list, so online groups keep the order in which
        // they first appear, while the local ones are sorted by client name.
        QHash<QString, int> indices;
        for (const QVariant& v : listeDe(r.value(QStringLiteral("factures")))) {
            const QVariantMap l = v.toMap();
            const QString idp = texte(l.value(QStringLiteral("id_produit"))), client = texte(l.value(QStringLiteral("client"))),
                          devise = texte(l.value(QStringLiteral("devise")));
            const QString cle = idp + QLatin1Char('|') + client + QLatin1Char('|') + devise;
            if (!indices.contains(cle)) {
                indices.insert(cle, int(groupes.size()));
                groupes << QVariantMap{{QStringLiteral("id_produit"), idp}, {QStringLiteral("client"), client},
                                       {QStringLiteral("devise"), devise}, {QStringLiteral("total"), 0.0}};
            }
            // The list holds variants, so the map is a copy: it must be put back in its place or
            // the addition is lost.
            QVariantMap g = groupes.at(indices.value(cle)).toMap();
            g[QStringLiteral("total")] = g.value(QStringLiteral("total")).toDouble() + nombres::lireDecimal(l.value(QStringLiteral("tot_pv")));
            groupes[indices.value(cle)] = g;
        }
        co_return groupes;
    }
    co_await preparerLecture();
    co_return versListe(bdd().rawQuery(
        QStringLiteral("SELECT id_produit, client, devise, SUM(tot_pv) AS total FROM ventes WHERE status = '6' AND idm = ? AND id_suc = ? "
                       "GROUP BY id_produit, client, devise ORDER BY client"),
        {c.idm, c.idsuc}));
}

namespace {
// A client's unpaid rows: by key; a group without key by its client name, so that paying one
// keyless client never pays the others.
QString filtreClient(const QString& idProduit)
{
    // Each form has exactly one placeholder, so the callers' bindings keep the same count. They
    // must pick the value by the same test: the client's name when the key is empty, the key
    // otherwise.
    return idProduit.isEmpty() ? QStringLiteral("COALESCE(id_produit, '') = '' AND client = ?") : QStringLiteral("id_produit = ?");
}
}

// The lines of a client or of an invoice are a few rows found through their index; sorting
// them costs nothing, while an index that gives the day's order (`+` keeps it out) walks the
// merchant's receipts.
QCoro::Task<QVariantList> lignesClient(Contexte c, QString idProduit, QString client)
{
    if (c.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("get_ventes_by_client"), champsDe("id_produit", idProduit) + branche(c) + champsDe("client", client));
        co_return listeDe(r.value(QStringLiteral("data")));
    }
    co_await DatabaseService::instance().init();
    // There is no currency condition: the lines of a client with two currencies come together,
    // just as payerClient settles them together.
    co_return versListe(bdd().rawQuery(QStringLiteral("SELECT %1 FROM ventes WHERE status = '6' AND idm = ? AND id_suc = ? AND %2 ORDER BY +date_operation, heure")
                                           .arg(QLatin1String(colonnesLigne), filtreClient(idProduit)),
                                       {c.idm, c.idsuc, idProduit.isEmpty() ? client : idProduit}));
}

// The prefix FACT at 2024-03-05 14:07:09 with the suffix 0042 gives FACT202403051407090042.
QString numeroDocument(const QString& prefixe, const QDateTime& instant, const QString& suffixe)
{
    return prefixe + instant.toString(QStringLiteral("yyyyMMddHHmmss")) + suffixe;
}

// Draws suffixes until the number is free in the branch. The instant stays the same from one turn
// to the next, so `tirage` must give varying texts: a constant one that is already taken would
// never let the loop end.
QString nouveauNumero(const Contexte& c, const QString& prefixe, const QDateTime& instant, const std::function<QString()>& tirage)
{
    for (;;) {
        const QString n = numeroDocument(prefixe, instant, tirage());
        // Without local rows to compare with, the first draw is taken as it is.
        if (c.enLigne || !bdd().estOuverte()) return n;
        if (bdd().rawQuery(QStringLiteral("SELECT 1 FROM ventes WHERE facture = ? AND idm = ? AND id_suc = ? LIMIT 1"), {n, c.idm, c.idsuc}).isEmpty())
            return n;
    }
}

QCoro::Task<QString> payerClient(Contexte c, QString idProduit, QString client, QDateTime instant)
{
    // This must come before the number is drawn, since nouveauNumero skips its search for
    // duplicates while the database is closed.
    if (!c.enLigne) co_await DatabaseService::instance().init();
    const QString numero = nouveauNumero(c, QStringLiteral("FACT"), instant);
    const QString jour = instant.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (c.enLigne) {
        co_await appeler(true, QStringLiteral("update_status_by_client"),
                         champsDe("id_produit", idProduit) + branche(c) + champsDe("facture", numero, "date_paie", jour, "client", client));
        co_return numero;
    }
    // Replaces the number each line got at its creation by a common one, which makes them a single
    // invoice whatever their currencies. The payment day goes into date_expiration, the column
    // facturesPayees filters and sorts by. The bound values follow the text: the two SET columns
    // first, then the branch, then the client.
    bdd().rawUpdate(QStringLiteral("UPDATE ventes SET status = '0', facture = ?, date_expiration = ?, etat = 'no' "
                                   "WHERE status = '6' AND idm = ? AND id_suc = ? AND %1").arg(filtreClient(idProduit)),
                    {numero, jour, c.idm, c.idsuc, idProduit.isEmpty() ? client : idProduit});
    co_return numero;
}

// Finds the lines by the number payerClient gave them, with the same columns as lignesClient, so
// both lists can be read alike.
QCoro::Task<QVariantList> lignesFacture(Contexte c, QString numero)
{
    if (c.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("get_ventes_by_facture"), champsDe("facture", numero) + branche(c));
        co_return listeDe(r.value(QStringLiteral("data")));
    }
    co_await DatabaseService::instance().init();
    co_return versListe(bdd().rawQuery(QStringLiteral("SELECT %1 FROM ventes WHERE facture = ? AND idm = ? AND id_suc = ? ORDER BY +date_operation, heure")
                                           .arg(QLatin1String(colonnesLigne)),
                                       {numero, c.idm, c.idsuc}));
}

QCoro::Task<InfoClient> infoClient(Contexte c, QString iu)
{
    InfoClient info;
    QVariantMap m;
    // A client that cannot be read must not stop the caller: the error goes to the journal, the
    // map stays empty and so do the three fields. An unknown client looks the same to the caller.
    try {
        if (c.enLigne) {
            const QJsonObject r = co_await appeler(true, QStringLiteral("get_client_by_iu"), champsDe("iu", iu) + branche(c));
            m = r.value(QStringLiteral("data")).toObject().toVariantMap();
        } else {
            co_await DatabaseService::instance().init();
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT client, adresse, tel FROM clients WHERE iu = ? LIMIT 1"), {iu});
            if (!l.isEmpty()) m = l.first();
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur API client: ") + QString::fromUtf8(e.what()));
    }
    info.nom = texte(m.value(QStringLiteral("client")));
    info.adresse = texte(m.value(QStringLiteral("adresse")));
    info.tel = texte(m.value(QStringLiteral("tel")));
    co_return info;
}

// One row per invoice, client and currency, so an invoice paid in USD and CDF gives two rows with
// the same number, each with its own total.
QCoro::Task<QVariantList> facturesPayees(Contexte c, QDate debut, QDate fin, QString recherche)
{
    if (c.enLigne) {
        // An invalid date is sent as an empty text, each end on its own; the local query below
        // needs both ends valid before it filters by period.
        const QString d = debut.isValid() ? debut.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        const QString f = fin.isValid() ? fin.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        const QJsonObject r = co_await appeler(true, QStringLiteral("get_paid_factures"), branche(c) + champsDe("startDate", d, "endDate", f, "search", recherche));
        co_return listeDe(r.value(QStringLiteral("data")));
    }
    co_await DatabaseService::instance().init();
    QString sql = QStringLiteral("SELECT facture, client, SUM(tot_pv) AS total, devise, MAX(date_expiration) AS date_expiration, "
                                 "MAX(id_produit) AS client_iu FROM ventes WHERE status = '0' AND facture IS NOT NULL AND facture <> '' "
                                 "AND idm = ? AND id_suc = ?");
    // The values must be added in the same order as the conditions are appended to the text, as
    // each `?` is matched by position.
    QVariantList args{c.idm, c.idsuc};
    if (debut.isValid() && fin.isValid()) {
        sql += QStringLiteral(" AND date(date_expiration) BETWEEN ? AND ?");
        args << debut.toString(QStringLiteral("yyyy-MM-dd")) << fin.toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (!recherche.isEmpty()) {
        sql += QStringLiteral(" AND facture LIKE ?");
        args << QLatin1Char('%') + recherche + QLatin1Char('%');
    }
    sql += QStringLiteral(" GROUP BY facture, client, devise ORDER BY date_expiration DESC, facture DESC");
    co_return versListe(bdd().rawQuery(sql, args));
}

namespace {
// SQL's LIKE compares ASCII letters whatever their case, and no other letter.
QString minusculesAscii(QString t)
{
    for (QChar& ch : t)
        if (ch.unicode() >= 'A' && ch.unicode() <= 'Z') ch = QChar(ch.unicode() + ('a' - 'A'));
    return t;
}
}

// Gives the positions, in rising order, of the numbers that `LIKE '%text%'` would keep, so that a
// list already in memory filters as the local query of facturesPayees does. An empty search keeps
// everything, as that query then has no such condition.
QList<qsizetype> facturesCorrespondantes(const QStringList& numeros, const QString& recherche)
{
    QList<qsizetype> r;
    r.reserve(numeros.size());
    if (recherche.isEmpty()) {
        for (qsizetype i = 0; i < numeros.size(); ++i) r << i;
        return r;
    }
    // The search and each number are folded alike; folding only one side would make "fact" miss
    // "FACT2024".
    const QString cherche = minusculesAscii(recherche);
    std::optional<QRegularExpression> motif;
    // A pattern is built only when the search holds a LIKE wildcard; a plain text needs no more
    // than contains().
    if (cherche.contains(QLatin1Char('%')) || cherche.contains(QLatin1Char('_'))) {
        QString re;
        // `%` becomes any run of characters, `_` exactly one, and the rest is escaped to stand for
        // itself: "fa_1%9" gives "fa.1.*9", which finds "FACT12-9" no more than LIKE would, but
        // does find "FAC1-29".
        for (const QChar ch : cherche)
            re += ch == QLatin1Char('%') ? QStringLiteral(".*") : ch == QLatin1Char('_') ? QStringLiteral(".") : QRegularExpression::escape(QString(ch));
        // LIKE must match the whole text, hence the anchors, with `.*` at both ends for the
        // surrounding `%`. The dot must also match line breaks, as LIKE's wildcards do.
        motif.emplace(QRegularExpression::anchoredPattern(QStringLiteral(".*") + re + QStringLiteral(".*")), QRegularExpression::DotMatchesEverythingOption);
    }
    for (qsizetype i = 0; i < numeros.size(); ++i) {
        const QString numero = minusculesAscii(numeros.at(i));
        if (motif ? motif->match(numero).hasMatch() : numero.contains(cherche)) r << i;
    }
    return r;
}

// Filters loaded rows without a new query. The numbers are listed one for each row, a missing one
// included, so a position in `numeros` is the same position in `toutes`, and the order is kept.
QVariantList filtrerFacturesPayees(const QVariantList& toutes, const QString& recherche)
{
    QStringList numeros;
    numeros.reserve(toutes.size());
    for (const QVariant& v : toutes) numeros << texte(v.toMap().value(QStringLiteral("facture")));
    QVariantList r;
    for (const qsizetype i : facturesCorrespondantes(numeros, recherche)) r << toutes.at(i);
    return r;
}

// Acts on the whole invoice: every line of the branch under this number is set aside, whatever its
// client or currency, so all the rows facturesPayees shows for it leave together.
QCoro::Task<> supprimerFacturePayee(Contexte c, QString numero)
{
    if (c.enLigne) {
        co_await appeler(true, QStringLiteral("delete_paid_facture"), champsDe("facture", numero) + branche(c));
        co_return;
    }
    co_await DatabaseService::instance().init();
    bdd().rawUpdate(QStringLiteral("UPDATE ventes SET status = '1', etat = 'no' WHERE facture = ? AND idm = ? AND id_suc = ?"), {numero, c.idm, c.idsuc});
}
}
