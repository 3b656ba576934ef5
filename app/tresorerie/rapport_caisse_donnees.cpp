/*
 * Gathers the treasury report's rows and writes them out as a PDF. Offline, four local tables are
 * queried under shared conditions and joined by date; in online-only mode the server sends the
 * operations and `formater` gives them the same row shape. A row finds its amounts by the
 * currency's position in the report's currency list, so that list may grow at its end but must not
 * be reordered once rows refer to it. The document pulls its rows from a `SourceLignes`, which
 * walks either rows held in memory or a merged SQL statement. Local reads are synchronous, so the
 * database must be opened with `bdd().database()` beforehand.
 */
#include "tresorerie/rapport_caisse_donnees.h"
#include "services/api_http.h"
#include "services/cache_agrandi.h"
#include "services/colonne_sqlite.h"
#include "services/credit_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "tresorerie/style_pdf.h"
#include <QBuffer>
#include <QJsonArray>
#include <sqlite3.h>
#include <algorithm>
#include <numeric>
#include <utility>
#include <stdexcept>

namespace zolt::rapport_caisse {

namespace {
// One local source of the report: its statement and how a row becomes an operation.
struct Source {
    // Copied to each row and tested later: "depense" sends the amount to the exits, "vente" adds
    // the ticket condition and the grouping to the statement.
    QString type;
    QString sql;           // selects libelle, client, date_operation, devise, montant
    // Joined into the SQL text, not bound, so it must remain a constant of this code.
    QString colonneUtilisateur;
    bool parNom = false;   // the user condition compares the user's name, not the e-mail
};

// A text column read row after row: a value equal to the previous row's (a day's date, a fixed
// label) shares its text instead of being decoded again.
class TexteRepete {
public:
    // Use one instance per column and per walk: the cache holds a single value, so mixing two
    // columns would decode nearly every cell again. A cell that is not a text (null or a number)
    // bypasses the cache and empties it.
    QString lire(sqlite3_stmt* st, int c)
    {
        if (sqlite3_column_type(st, c) != SQLITE_TEXT) {
            _connu = false;
            return texteOuVideDeColonne(st, c);
        }
        // The view borrows SQLite's own buffer, which lasts only until the statement's next step;
        // that is why a new value is copied into `_octets` before it is kept for comparison.
        const QByteArrayView lu(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        if (!_connu || lu != _octets) {
            _octets = lu.toByteArray();
            _texte = QString::fromUtf8(_octets);
            _connu = true;
        }
        return _texte;
    }

private:
    QByteArray _octets;
    QString _texte;
    // Tells an empty cache from a cached empty text, which would otherwise compare equal.
    bool _connu = false;
};

// An unknown e-mail or a null name gives the e-mail back; an empty name is returned as it is. With
// several matching rows the first one counts.
QString nomDeLogin(const QString& email)
{
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT nom FROM login WHERE email = ?"), {email});
    if (l.isEmpty() || l.first().value(QStringLiteral("nom")).isNull()) return email;
    return l.first().value(QStringLiteral("nom")).toString();
}

// The conditions every query shares, in the parameters' order: merchant, branch, period, user,
// account.
QString conditions(const QString& idm, const Filtres& f, const QString& colonneUtilisateur, QVariantList& args, const QString& valeurUtilisateur,
                   bool jourExact)
{
    // Values are bound by position, so each one must be appended to `args` in the same step as its
    // "?". For branch "3", every user and account "Cash", the text asks for merchant, branch,
    // start, end, account and `args` holds exactly those five, in that order.
    QString w = QStringLiteral(" WHERE idm = ?");
    args << idm;
    if (!f.idSuc.isEmpty()) {
        w += QStringLiteral(" AND id_suc = ?");
        args << f.idSuc;
    }
    // Keeps the rows whose status is '0'; another status, or a null one, drops the row from both
    // the operations and the opening balances.
    w += QStringLiteral(" AND status = '0'");
    // The opening balances use this form: they belong to the first day alone, so the end of the
    // period plays no part.
    if (jourExact) {
        w += QStringLiteral(" AND date_operation = ?");
        args << f.debut;
    } else {
        // Both ends are included. The bounds are yyyy-MM-dd texts, whose alphabetical order is
        // also the calendar order.
        w += QStringLiteral(" AND date_operation BETWEEN ? AND ?");
        args << f.debut << f.fin;
    }
    if (!f.tousUtilisateurs()) {
        w += QStringLiteral(" AND ") + colonneUtilisateur + QStringLiteral(" = ?");
        args << valeurUtilisateur;
    }
    // Only the exact word "Tous" lifts this condition, the same word that `comptes` puts first in
    // its choices.
    if (f.compte != QLatin1String("Tous")) {
        w += QStringLiteral(" AND mode_paiement = ?");
        args << f.compte;
    }
    return w;
}

// The comparison is case-sensitive, so "USD" and "usd" become two columns. Order is that of first
// appearance.
void ajouterDevise(QStringList& devises, const QString& d)
{
    if (!devises.contains(d)) devises << d;
}

// The four local sources, in their order on a shared day.
QList<Source> sourcesLocales()
{
    // The four statements must select the same five columns in the same order, since rows are read
    // by column number and `sourceLocale` joins them with UNION ALL. Each must also begin with
    // exactly "SELECT ", which that method cuts off to insert a column. A sale's amount is price
    // less discount plus tax, nulls as 0: 100, 10 and 14 give 104. The position in this list
    // decides the order of rows on a shared date.
    return {
        {QStringLiteral("approvisionnement"),
         QStringLiteral("SELECT COALESCE(libelle, 'Approvisionnement') AS libelle, COALESCE(client, '') AS client, date_operation, devise, "
                        "montant FROM approvisionner_caisse"),
         QStringLiteral("caisse")},
        {QStringLiteral("vente"),
         QStringLiteral("SELECT COALESCE(produit, 'Vente') AS libelle, COALESCE(client, '') AS client, date_operation, devise, "
                        "COALESCE(SUM(COALESCE(tot_pv, 0) - COALESCE(remise, 0) + COALESCE(tva, 0)), 0) AS montant FROM ventes v"),
         QStringLiteral("id_user")},
        {QStringLiteral("depense"),
         QStringLiteral("SELECT COALESCE(motif, 'Dépense') AS libelle, COALESCE(beneficiaire, '') AS client, date_operation, devise, montant FROM depenses"),
         QStringLiteral("user"), true},
        {QStringLiteral("journalier"),
         QStringLiteral("SELECT CASE WHEN COALESCE(facture, '') <> '' THEN 'Paiement progressif pour la facture ' || facture ELSE 'Paiement progressif' END "
                        "AS libelle, COALESCE(client, '') AS client, date_operation, devise, montant FROM journaliers"),
         QStringLiteral("iduser")},
    };
}

// A source's statement for the filters, without its order.
QString requeteSource(const Source& s, const Reglages& r, const Filtres& f, const QString& nom, QVariantList& args)
{
    // The expenses are matched against the user's name, the other sources against the e-mail. The
    // ticket condition added below brings nothing to `args`, so it must contain no placeholder.
    QString sql = s.sql + conditions(r.idm, f, s.colonneUtilisateur, args, s.parNom ? nom : f.utilisateur, false);
    // A settled credit invoice counts through its payment tickets only.
    if (s.type == QLatin1String("vente")) sql += QStringLiteral(" AND ") + CreditService::sqlSansTicketVivant() + QStringLiteral(" GROUP BY client, produit, devise");
    return sql;
}

// The opening balances of the period's first day, their currencies added to the columns.
QMap<QString, double> soldesDuDebut(const Reglages& r, const Filtres& f, QStringList& devises)
{
    // An empty result means no opening row at all, which differs from a balance of 0. Call it
    // after the operations are read: currencies found only here then take the last columns.
    QMap<QString, double> soldes;
    QVariantList args;
    QString sql = QStringLiteral("SELECT devise, SUM(COALESCE(montant, 0)) AS montant FROM solde_caisse") +
                  conditions(r.idm, f, QStringLiteral("caisse"), args, f.utilisateur, true) + QStringLiteral(" GROUP BY devise");
    for (const auto& l : bdd().rawQuery(sql, args)) {
        const QString devise = texteOuVide(l.value(QStringLiteral("devise")));
        // A balance without a currency is left out, whereas an operation without one goes to the
        // default currency.
        if (devise.isEmpty()) continue;
        ajouterDevise(devises, devise);
        soldes.insert(devise, nombres::lireDecimal(l.value(QStringLiteral("montant"))));
    }
    return soldes;
}

// The place of the row's currency among the columns (the default's when it has none), added when new.
qsizetype placeDevise(sqlite3_stmt* st, int c, QStringList& devises, QList<QByteArray>& octets, const QString& parDefaut, bool ajouter)
{
    // `octets` holds the UTF-8 form of `devises`, index for index, so a place found in one is
    // valid in the other. With FC and USD known, "USD" gives 1 from its bytes alone, an empty cell
    // gives the default's place, and "EUR" gives 2 if `ajouter` is set, else -1.
    qsizetype place = -1;
    if (sqlite3_column_type(st, c) == SQLITE_TEXT && sqlite3_column_bytes(st, c) > 0)
        place = octets.indexOf(QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
    if (place >= 0) return place;
    QString devise = texteOuVideDeColonne(st, c);
    if (devise.isEmpty()) devise = parDefaut;
    place = devises.indexOf(devise);
    // Both lists grow together; adding to only one would shift each later match to the wrong
    // column.
    if (place < 0 && ajouter) {
        place = devises.size();
        devises << devise;
        octets << devise.toUtf8();
    }
    return place;
}

}

// Only the exact value "oui" turns on the online mode; anything else reads the local tables.
Reglages lireReglages()
{
    const auto& p = prefs();
    Reglages r;
    r.enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    r.idm = p.texte(QStringLiteral("idm"));
    r.idsuc = p.texte(QStringLiteral("idsuc"));
    r.devise = p.texte(QStringLiteral("devise"), QStringLiteral("FC"));
    // The default currency names the first column and receives the rows that have none, so it must
    // not be empty.
    if (r.devise.isEmpty()) r.devise = QStringLiteral("FC");
    r.role = p.texte(QStringLiteral("role"));
    r.nomSuccursale = p.texte(QStringLiteral("nomsuccursale"), QStringLiteral("Ma succursale"));
    return r;
}

// The parameters are taken by value because the coroutine outlives the call expression and needs
// them after it suspends. Failures reach the caller as exceptions when it awaits the task.
QCoro::Task<QJsonObject> appel(Reglages r, QString action, QList<QPair<QString, QString>> champs)
{
    if (!r.enLigne) throw std::runtime_error("Mode hors ligne");
    champs.prepend(qMakePair(QStringLiteral("action"), action));
    const ReponseApi rep = co_await ApiHttp::instance().postLecture(script, champs, std::chrono::seconds(15));
    // Checked from the outside in: transport, HTTP status, then the service's own verdict. An
    // answer with status 500 is therefore reported as "HTTP 500" even if it carries a message.
    if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
    if (rep.statutHttp != 200) throw std::runtime_error(("HTTP " + QString::number(rep.statutHttp)).toStdString());
    if (!rep.succes()) throw std::runtime_error((rep.message().isEmpty() ? QStringLiteral("Erreur API") : rep.message()).toStdString());
    co_return rep.json;
}

QCoro::Task<QList<QVariantMap>> utilisateurs(Reglages r)
{
    // This entry must stay first with id 0: the screen recognises "everyone" by that id at index
    // 0, and `Filtres` by the word "Tous".
    QList<QVariantMap> choix{{{QStringLiteral("id"), 0}, {QStringLiteral("nom"), QStringLiteral("Tous")}, {QStringLiteral("email"), QStringLiteral("Tous")}}};
    if (r.enLigne) {
        const QJsonObject o = co_await appel(r, QStringLiteral("get_users"), champsDe(QStringLiteral("idm"), r.idm));
        for (const auto& v : o.value(QStringLiteral("data")).toArray()) choix << v.toObject().toVariantMap();
        co_return choix;
    }
    // Opens the database before the synchronous query that follows; the same order holds in
    // `comptes` and `donnees`.
    co_await bdd().database();
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT id, nom, email FROM login WHERE idm = ?"), {r.idm})) choix << l;
    co_return choix;
}

QCoro::Task<QStringList> comptes(Reglages r)
{
    QStringList choix{QStringLiteral("Tous")};
    if (r.enLigne) {
        const QJsonObject o = co_await appel(r, QStringLiteral("get_comptes"), champsDe(QStringLiteral("idm"), r.idm));
        for (const auto& v : o.value(QStringLiteral("data")).toArray()) choix << texteValeur(v.toObject().value(QStringLiteral("compte")));
        co_return choix;
    }
    co_await bdd().database();
    // Only accounts with status "0" are offered; online, the server's list is taken without
    // further filtering.
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT compte FROM compte_tresorerie WHERE idm = ? AND status = ?"), {r.idm, QStringLiteral("0")}))
        choix << texteOuVide(l.value(QStringLiteral("compte")));
    co_return choix;
}

QString nomCaissier(const Reglages& r, const QString& utilisateur)
{
    if (utilisateur == QLatin1String("Tous")) return QStringLiteral("Tous les utilisateurs");
    if (r.enLigne) return utilisateur;
    // Queries `login` at once, so in local mode the database must already be open when this is
    // called.
    return nomDeLogin(utilisateur);
}

// Reads the sources one after the other, then sorts a list of indexes rather than the rows, and
// fills in the amounts last. The opening balances are returned apart: the opening row appears only
// if the caller then uses `ajouterLigneInitiale`.
Donnees donneesLocales(const Reglages& r, const Filtres& f)
{
    // Left empty for "Tous", where `conditions` adds no user clause and never reads it.
    const QString nom = f.tousUtilisateurs() ? QString() : nomDeLogin(f.utilisateur);
    const QList<Source> sources = sourcesLocales();
    // The rows of a year come through their date indexes, each fetched from its table page.
    SqliteDb& base = bdd().db();
    // Must stay a named local: a temporary would be destroyed at the end of this line, before the
    // reads it is meant for.
    const CacheAgrandi cache(base, 64 * 1024);
    Donnees d;
    // The default currency has the first column even when no row uses it.
    d.devises << r.devise;
    // A year holds hundreds of thousands of rows: each is read straight from its statement into
    // a row with its currency's place, without a row map.
    struct Operation {
        // The amount waits beside the row because the number of columns is known only once every
        // source and the opening balances are read. The place stays right meanwhile, as currencies
        // are only appended.
        Ligne ligne;
        qsizetype devise;
        double montant;
        bool sortie;
    };
    QList<Operation> operations;
    QList<QByteArray> octetsDevises{r.devise.toUtf8()};   // the currencies' texts, in their columns' order
    QList<qsizetype> debuts;                              // where each source's rows start
    for (const Source& s : sources) {
        QVariantList args;
        const QString sql = requeteSource(s, r, f, nom, args) + QStringLiteral(" ORDER BY date_operation");
        const bool sortie = s.type == QLatin1String("depense");
        debuts << operations.size();
        TexteRepete libelle, client, date;
        base.parcourir(sql, args, [&](sqlite3_stmt* st) {
            // A currency's text is compared as read with the few the report already has.
            qsizetype place = -1;
            if (sqlite3_column_type(st, 3) == SQLITE_TEXT && sqlite3_column_bytes(st, 3) > 0)
                place = octetsDevises.indexOf(QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), sqlite3_column_bytes(st, 3)));
            // Reached when the cell is empty, null, not a text, or a currency not met yet. The
            // first three take the default currency's column.
            if (place < 0) {
                QString devise = texteOuVideDeColonne(st, 3);
                if (devise.isEmpty()) devise = r.devise;
                place = d.devises.indexOf(devise);
                if (place < 0) {
                    place = d.devises.size();
                    d.devises << devise;
                    octetsDevises << devise.toUtf8();
                }
            }
            operations.append({{s.type, libelle.lire(st, 0), client.lire(st, 1), date.lire(st, 2), {}}, place,
                               nombres::lireDecimal(valeurColonne(st, 4)), sortie});
        });
    }
    // Must come after the rows, so that their currencies take the first columns, and before the
    // amounts are laid out, so that each row gets a pair for every currency.
    d.soldesInitiaux = soldesDuDebut(r, f, d.devises);
    // By date, the sources in their order on the same day. Each source comes already in date
    // order: the runs are merged, unless a date the database orders otherwise (not a text) breaks
    // one of them.
    std::vector<qsizetype> ordre(size_t(operations.size()));
    std::iota(ordre.begin(), ordre.end(), qsizetype(0));
    // Strictly less: two rows of the same date count as equal, and the stable merge or sort then
    // leaves them in their sources' order.
    const auto avant = [&operations](qsizetype a, qsizetype b) { return operations.at(a).ligne.date_operation < operations.at(b).ligne.date_operation; };
    // A closing bound, so that source k occupies the indexes from debuts[k] up to but not
    // including debuts[k + 1]. Sources of 3, 2, 0 and 4 rows give 0, 3, 5, 5, 9; the empty one is
    // a run of no length and needs no special case.
    debuts << operations.size();
    bool enOrdre = true;
    for (qsizetype k = 0; k + 1 < debuts.size(); ++k) enOrdre = enOrdre && std::is_sorted(ordre.begin() + debuts[k], ordre.begin() + debuts[k + 1], avant);
    // Each turn merges the next run into all those before it. With bounds 0, 3, 5, 5, 9, it joins
    // 0-3 with 3-5, then 0-5 with nothing, then 0-5 with 5-9.
    if (enOrdre)
        for (qsizetype k = 1; k + 1 < debuts.size(); ++k) std::inplace_merge(ordre.begin(), ordre.begin() + debuts[k], ordre.begin() + debuts[k + 1], avant);
    else
        std::stable_sort(ordre.begin(), ordre.end(), avant);
    d.lignes.reserve(operations.size() + 1);   // and the opening row
    for (const qsizetype i : ordre) {
        Operation& o = operations[i];
        // Gives a zero pair for every currency, of which one side of one pair is then set. An
        // expense of 20 USD with columns FC and USD becomes {0, 0}, {0, 20}.
        o.ligne.parDevise.resize(d.devises.size());
        Montants& m = o.ligne.parDevise[o.devise];
        (o.sortie ? m.sortie : m.entree) = o.montant;
        // The row can be moved out because each index occurs once in `ordre`, so it is not read
        // again.
        d.lignes.append(std::move(o.ligne));
    }
    return d;
}

// Neither path adds the opening row; the balances come back in `soldesInitiaux` for the caller to
// place.
QCoro::Task<Donnees> donnees(Reglages r, Filtres f)
{
    if (!r.enLigne) {
        co_await bdd().database();
        co_return donneesLocales(r, f);
    }
    const QJsonObject o = co_await appel(r, QStringLiteral("get_full_report"),
                                         champsDe(QStringLiteral("idm"), r.idm, QStringLiteral("id_suc"), f.idSuc, QStringLiteral("startDate"), f.debut,
                                                  QStringLiteral("endDate"), f.fin, QStringLiteral("userEmail"), f.utilisateur, QStringLiteral("modePaiement"),
                                                  f.compte, QStringLiteral("isAllUsers"), f.tousUtilisateurs() ? QStringLiteral("1") : QStringLiteral("0"),
                                                  QStringLiteral("defaultDevise"), r.devise));
    Donnees d;
    for (const auto& v : o.value(QStringLiteral("devises")).toArray()) d.devises << texteValeur(v);
    // Only a missing key falls back to the default currency. An empty array is kept as it is and
    // gives a report without amount columns.
    if (!o.contains(QStringLiteral("devises"))) d.devises = QStringList{r.devise};
    const QJsonValue soldes = o.value(QStringLiteral("initialBalances"));
    // PHP encodes an empty map as [], which is an array and not an object; it leaves the balances
    // empty, hence no opening row.
    if (soldes.isObject()) {
        const QJsonObject s = soldes.toObject();
        for (auto it = s.begin(); it != s.end(); ++it) d.soldesInitiaux.insert(it.key(), it.value().toDouble(0));
    }
    QList<QVariantMap> operations;
    for (const auto& v : o.value(QStringLiteral("operations")).toArray()) operations << v.toObject().toVariantMap();
    // The rows keep the order in which the server sent them; nothing sorts them here.
    d.lignes = formater(operations, d.devises, r.devise);
    co_return d;
}

QList<Ligne> formater(const QList<QVariantMap>& operations, const QStringList& devises, const QString& deviseParDefaut)
{
    QList<Ligne> r;
    r.reserve(operations.size());
    for (const auto& op : operations) {
        const QVariant dv = op.value(QStringLiteral("devise"));
        // Only a null or absent currency takes the default. An empty text stays empty and normally
        // matches no column.
        const QString c = dv.isNull() || !dv.isValid() ? deviseParDefaut : texteOuVide(dv);
        const double a = nombres::lireDecimal(op.value(QStringLiteral("montant")));
        const bool sortie = texteOuVide(op.value(QStringLiteral("type"))) == QLatin1String("depense");
        Ligne l{texteOuVide(op.value(QStringLiteral("type"))), texteOuVide(op.value(QStringLiteral("libelle"))), texteOuVide(op.value(QStringLiteral("client"))),
                texteOuVide(op.value(QStringLiteral("date_operation"))), QList<Montants>(devises.size())};
        // A currency outside the report's columns shows nowhere, as it adds to none of them.
        const qsizetype i = devises.indexOf(c);
        // The row is kept even without a matching column: it is listed and numbered with zeros
        // throughout.
        if (i >= 0) (sortie ? l.parDevise[i].sortie : l.parDevise[i].entree) = a;
        r << l;
    }
    return r;
}

// Call it once, when `devises` is complete: a second call would add a second opening row, which
// the totals and running balances would count again.
void ajouterLigneInitiale(Donnees& d)
{
    if (d.soldesInitiaux.isEmpty()) return;
    Ligne l{QStringLiteral("solde_initial"), QStringLiteral("SOLDE INITIAL"), QString(), QString(), {}};
    // The balance is entered as an entry, even a negative one, so the running balance starts from
    // it with no special case. With columns FC and USD and 50 USD at opening, the row holds {0,
    // 0}, {50, 0}.
    for (const QString& dv : d.devises) l.parDevise.append({d.soldesInitiaux.value(dv, 0), 0});
    d.lignes.prepend(l);
}

// The map is sorted by currency name, so take the column order from `devises`. An opening row
// present in `lignes` counts among the entries.
QMap<QString, Totaux> totaux(const QList<Ligne>& lignes, const QStringList& devises)
{
    QMap<QString, Totaux> r;
    for (qsizetype i = 0; i < devises.size(); ++i) {
        Totaux t;
        for (const auto& l : lignes) {
            // A row with fewer pairs than there are currencies adds nothing to the missing ones.
            if (i >= l.parDevise.size()) continue;
            t.entree += l.parDevise.at(i).entree;
            t.sortie += l.parDevise.at(i).sortie;
        }
        t.solde = t.entree - t.sortie;
        r.insert(devises.at(i), t);
    }
    return r;
}

// Gives one balance per row, so the result can be indexed like `lignes`. Entries of 100 then an
// exit of 30 give 100, 70; an unknown currency gives zeros all along.
QList<double> soldesCourants(const Donnees& d, const QString& devise)
{
    QList<double> r;
    r.reserve(d.lignes.size());
    double s = 0;
    const qsizetype i = d.devises.indexOf(devise);
    for (const auto& l : d.lignes) {
        if (i >= 0 && i < l.parDevise.size()) s += l.parDevise.at(i).entree - l.parDevise.at(i).sortie;
        r << s;
    }
    return r;
}

// The calls on `doc` follow the order of the page, heading first. The table keeps a reference to
// `d`, which must stay alive until `ecrire` has returned.
void ecrireDocument(QIODevice& sortie, const Entete& e, const SourceLignes& d)
{
    const FormatPdf format = FormatPdf::a4Paysage().avecMarges(20);
    DocumentPdf doc(format);
    doc.texte(e.entreprise, tresorerie::stylePdf(18, true));
    if (!e.adresse.isEmpty()) doc.texte(e.adresse, tresorerie::stylePdf(12));
    if (!e.telephone.isEmpty()) doc.texte(QStringLiteral("Tél: ") + e.telephone, tresorerie::stylePdf(12));
    doc.espace(10);
    doc.texte(QStringLiteral("Rapport de Trésorerie"), tresorerie::stylePdf(16));
    doc.espace(5);
    doc.ligne(QStringLiteral("Période: ") + e.debut + QStringLiteral(" - ") + e.fin, QStringLiteral("Caissier: ") + e.caissier, tresorerie::stylePdf(10), tresorerie::stylePdf(10));
    doc.texte(QStringLiteral("Succursale: ") + e.succursale, tresorerie::stylePdf(12));
    if (!e.compte.isEmpty() && e.compte != QLatin1String("Tous")) doc.texte(QStringLiteral("Compte : ") + e.compte, tresorerie::stylePdf(12));
    doc.separateur(0.5, 0);
    doc.espace(10);

    // Fixed widths for the number and the date; the text columns take 2 shares, amounts 1.5.
    const double largeur = format.zoneUtile().width();
    // 4 is the two text columns, 4.5 the three amount columns of each currency. The fixed 100
    // points are taken off first, then turned back into shares through `unite`. With a usable
    // width of 802 and two currencies, 702 / 13 gives 54 points a share: 108 for a text, 81 for an
    // amount, and the number column remains at 30.
    const double parts = 4 + 4.5 * d.devises.size();
    const double unite = (largeur - 100) / parts;
    TableauPdf t;
    t.colonnes = {{QStringLiteral("N°"), 30 / unite}, {QStringLiteral("Date"), 70 / unite}, {QStringLiteral("Libellé"), 2},
                  {QStringLiteral("Client/Bénéficiaire"), 2}};
    for (const QString& dv : d.devises)
        t.colonnes << ColonneTableau{QStringLiteral("Entrée ") + dv, 1.5, Qt::AlignRight} << ColonneTableau{QStringLiteral("Sortie ") + dv, 1.5, Qt::AlignRight}
                   << ColonneTableau{QStringLiteral("Solde ") + dv, 1.5, Qt::AlignRight};
    t.entete = tresorerie::stylePdf(10, true);
    t.corps = tresorerie::stylePdf(10);
    t.fondEntete = QColor();
    t.traits = TableauPdf::Traits::Grille;
    t.epaisseur = 0.5;
    t.marge = 4;
    t.repeterEntete = true;
    // The rows are formatted as the document walks them, the running balances and the totals
    // with them, so a year's rows are never held (as data or as text).
    t.stylesLignes.insert(int(d.nombre), StyleRangee{QColor(), true});
    // The counter, balances and totals live inside the function, so every walk starts again from
    // zero; kept outside, a second walk would continue from the first one's figures.
    t.source = [&d](const std::function<void(const QStringList&)>& ligne) {
        QList<double> soldes(d.devises.size(), 0.0);
        QList<Totaux> tot(d.devises.size());
        QStringList cellules;
        int i = 0;
        d.parcourir([&](const Ligne& l) {
            cellules = {QString::number(++i), l.date_operation, l.libelle, l.client};
            for (qsizetype c = 0; c < d.devises.size(); ++c) {
                // A row without a pair for this column prints zeros and leaves the running balance
                // unchanged.
                const Montants m = c < l.parDevise.size() ? l.parDevise.at(c) : Montants{};
                soldes[c] += m.entree - m.sortie;
                tot[c].entree += m.entree;
                tot[c].sortie += m.sortie;
                cellules << nombres::montantDeuxDecimales(m.entree) << nombres::montantDeuxDecimales(m.sortie) << nombres::montantDeuxDecimales(soldes[c]);
            }
            ligne(cellules);
        });
        QStringList total{QStringLiteral("TOTAUX"), QString(), QString(), QString()};
        for (const Totaux& x : tot)
            total << nombres::montantDeuxDecimales(x.entree) << nombres::montantDeuxDecimales(x.sortie) << nombres::montantDeuxDecimales(x.entree - x.sortie);
        // This row comes right after the `d.nombre` rows, at the index given its own style above.
        // `nombre` must therefore equal the number of rows the walk delivers, or the style lands
        // on another row.
        ligne(total);
    };
    doc.tableau(t);
    doc.espace(20);
    doc.ecrire(sortie, QStringLiteral("Rapport de Trésorerie"));
}

// Holds the whole PDF in memory; `ecrireDocument` with a file avoids that for long periods.
QByteArray document(const Entete& e, const Donnees& d)
{
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    ecrireDocument(tampon, e, sourceDe(d));
    return tampon.data();
}

// The walk refers to `d` while the currencies and the count are copied now. `d` must outlive the
// result, and any change such as the opening row has to be made before this call.
SourceLignes sourceDe(const Donnees& d)
{
    SourceLignes s;
    s.devises = d.devises;
    s.nombre = d.lignes.size();
    s.parcourir = [&d](const std::function<void(const Ligne&)>& f) {
        for (const Ligne& l : d.lignes) f(l);
    };
    return s;
}

// Prepares the walk without keeping a row: a first pass finds the columns and the count, and the
// returned function runs the merged statement each time it is called. That function owns copies of
// all it needs, so it can outlive this call, but it needs the database open.
SourceLignes sourceLocale(const Reglages& r, const Filtres& f)
{
    const QString nom = f.tousUtilisateurs() ? QString() : nomDeLogin(f.utilisateur);
    const QList<Source> sources = sourcesLocales();
    SqliteDb& base = bdd().db();
    SourceLignes s;
    s.devises << r.devise;
    QList<QByteArray> octetsDevises{r.devise.toUtf8()};
    // A first read of each source in its order gives the currencies in the order they appear and
    // the count; the rows are then read merged by date, each source through its own statement:
    // SQLite merges them and, on a shared date, hands the left side's rows first, the sources'
    // order, as the merge of the rows held does.
    QString sql;
    QVariantList args;
    for (qsizetype k = 0; k < sources.size(); ++k) {
        QVariantList a;
        // The same values serve twice: alone for the first pass, then appended to `args` in the
        // order in which the statements are joined.
        const QString requete = requeteSource(sources[k], r, f, nom, a);
        // Sorted by date as in `donneesLocales`, so that currencies are met, and columns placed,
        // in the same order.
        base.parcourir(requete + QStringLiteral(" ORDER BY date_operation"), a, [&](sqlite3_stmt* st) {
            placeDevise(st, 3, s.devises, octetsDevises, r.devise, true);
            ++s.nombre;
        });
        // The source's number goes first in its columns.
        if (k) sql += QStringLiteral(" UNION ALL ");
        // Replaces the leading "SELECT " by one that begins with the source's index, as in "SELECT
        // 2 AS source, COALESCE(motif, ...". All the other columns move one place to the right.
        sql += QStringLiteral("SELECT ") + QString::number(k) + QStringLiteral(" AS source, ") + requete.mid(int(qstrlen("SELECT ")));
        args += a;
    }
    // Counted from 1: source, label, client, then date. It applies to the whole union, not to its
    // last statement.
    sql += QStringLiteral(" ORDER BY 4");
    const QMap<QString, double> soldes = soldesDuDebut(r, f, s.devises);
    // `soldesDuDebut` extends only the currency list; this adds the missing byte forms in the same
    // order, so that both lists match index for index again.
    for (const QString& dv : std::as_const(s.devises))
        if (!octetsDevises.contains(dv.toUtf8())) octetsDevises << dv.toUtf8();
    Ligne initiale{QStringLiteral("solde_initial"), QStringLiteral("SOLDE INITIAL"), QString(), QString(), {}};
    for (const QString& dv : std::as_const(s.devises)) initiale.parDevise.append({soldes.value(dv, 0), 0});
    // The opening row is part of the count because the walk delivers it too, under the same
    // condition.
    if (!soldes.isEmpty()) ++s.nombre;
    QStringList types;
    for (const Source& x : sources) types << x.type;
    s.parcourir = [sql, args, types, initiale, avecInitiale = !soldes.isEmpty(), devises = s.devises, octetsDevises,
                   parDefaut = r.devise](const std::function<void(const Ligne&)>& f) {
        if (avecInitiale) f(initiale);
        // Fresh copies on each walk: `placeDevise` takes both lists by modifiable reference, while
        // values captured by this lambda are constant.
        QStringList colonnes = devises;
        QList<QByteArray> octets = octetsDevises;
        TexteRepete libelle, client, date;
        // One row object serves the whole walk, so a receiver must copy what it wants to keep
        // after its callback returns.
        Ligne l;
        bdd().db().parcourir(sql, args, [&](sqlite3_stmt* st) {
            const int k = sqlite3_column_int(st, 0);
            l.type = types.value(k);
            l.libelle = libelle.lire(st, 1);
            l.client = client.lire(st, 2);
            l.date_operation = date.lire(st, 3);
            // Clears the previous row's amounts, which would otherwise remain in their columns.
            l.parDevise.fill(Montants{}, colonnes.size());
            // The columns are settled by now, so nothing is added: a currency without a column
            // gives -1 and the row goes out with zeros.
            const qsizetype place = placeDevise(st, 4, colonnes, octets, parDefaut, false);
            if (place >= 0) {
                Montants& m = l.parDevise[place];
                (l.type == QLatin1String("depense") ? m.sortie : m.entree) = nombres::lireDecimal(valeurColonne(st, 5));
            }
            f(l);
        });
    };
    return s;
}
}
