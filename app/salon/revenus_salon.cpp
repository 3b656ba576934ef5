/*
 * Computes a salon period's money figures from the SQLite tables, each currency kept apart with no
 * conversion between them. Both calculations load the live services' percentages into a hash
 * first, then run once through the period's sales, where a callback finds each sale's service in
 * that hash and adds up the shares. Payments are summed from their own table afterwards, and the
 * balance comes last because it needs both finished totals. The status '0' marks the rows that
 * count in every table read here.
 */
#include "salon/revenus_salon.h"
#include "plateforme/journal.h"
#include "services/cache_agrandi.h"
#include "services/colonne_sqlite.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zolt::salon {

namespace {
// Only an absent or null currency becomes USD; an empty text stays as it is and would form a
// currency of its own.
QString deviseDe(const QVariantMap& r)
{
    const QVariant d = r.value(QStringLiteral("devise"));
    return d.isNull() ? QStringLiteral("USD") : d.toString();
}
double nombre(const QVariantMap& r, const char* cle) { return nombres::lireNombreStrict(r.value(QString::fromLatin1(cle))); }

// Adds one column up per currency: rows of 10 USD, 5 FC and 7 USD give 17 USD and 5 FC.
MontantsParDevise somme(const Lignes& lignes, const char* colonne)
{
    MontantsParDevise m;
    for (const QVariantMap& r : lignes) m.ajouter(deviseDe(r), nombre(r, colonne));
    return m;
}

// A live service's present percentages, read once per computation.
struct PartsService {
    double coiffeur = 0, proprietaire = 0;
};

// Keyed by `iu`, the value a sale carries in `id_produit`. Should two live rows share an `iu`, the
// later one read replaces the earlier.
QHash<QString, PartsService> servicesVivants(DatabaseService& db, const QString& idm, const QString& idSuc)
{
    QHash<QString, PartsService> s;
    for (const QVariantMap& r : db.rawQuery(QStringLiteral("SELECT iu, pourcentage_coiffeur, pourcentage_proprietaire FROM services_salon "
                                                           "WHERE idm = ? AND id_suc = ? AND status = ?"),
                                            {idm, idSuc, QStringLiteral("0")}))
        s.insert(r.value(QStringLiteral("iu")).toString(), {nombre(r, "pourcentage_coiffeur"), nombre(r, "pourcentage_proprietaire")});
    return s;
}

// Zero-padded year, month, day makes text order the same as date order, which the BETWEEN clauses
// rely on: "2024-02-09" sorts before "2024-02-10".
QString jour(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The distinct texts of a column, each made once: a year's sales repeat a few dozen services,
// hairdressers and currencies, and making a text of each sale's cost more than reading the sale.
class TextesColonne {
public:
    // The column's text as the gateway would give it (empty for NULL).
    const QString& texte(sqlite3_stmt* st, int c)
    {
        // The text must be asked for before the byte count: SQLite may convert the value to UTF-8
        // here, and the count then measures that form.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        // A reference is returned, so NULL needs a lasting empty string rather than a temporary.
        if (!p) return _vide;
        const std::string_view octets(p, size_t(sqlite3_column_bytes(st, c)));
        // The lookup uses a view of SQLite's own bytes and allocates nothing; a key and its
        // QString are built only when a text is first met.
        auto it = _textes.find(octets);
        if (it == _textes.end()) it = _textes.emplace(std::string(octets), QString::fromUtf8(p, qsizetype(octets.size()))).first;
        // The reference survives later insertions, since an unordered_map does not move its
        // elements when it grows.
        return it->second;
    }

private:
    struct Hachage {
        using is_transparent = void;
        // Stored keys and looked-up views go through the same hash, which the transparent lookup
        // needs to find a std::string by a string_view.
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hachage, std::equal_to<>> _textes;
    const QString _vide;
};

// A year holds a hundred thousand sales: each is read straight from the statement, without a
// row map or a text of its own. `f` gets the service, the hairdresser, the net receipt and the
// currency of each sale of the period, in the table's order.
template <class F>
void parcourirVentes(DatabaseService& db, const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin, F&& f)
{
    // A named string lets both arms of the currency choice below be references, so no QString is
    // copied per sale.
    static const QString usd = QStringLiteral("USD");
    // The period's sales read from the schema's index that carries the columns read, never from
    // the wide sales table itself; an older file without it reads slower, its pages then kept in
    // a larger cache.
    const CacheAgrandi cache(db.db(), 64 * 1024);
    // One store per column. The references given to `f` die with these objects when the function
    // returns, so `f` must copy what it keeps.
    TextesColonne services, coiffeurs, devises;
    db.db().parcourir(QStringLiteral("SELECT id_produit, tableid, tot_pv, devise FROM ventes WHERE idm = ? AND id_suc = ? AND status = ? "
                                     "AND date_operation BETWEEN ? AND ?"),
                      {idm, idSuc, QStringLiteral("0"), jour(debut), jour(fin)}, [&](sqlite3_stmt* st) {
                          // The column indexes follow the order of the SELECT list; change both
                          // together.
                          f(services.texte(st, 0), coiffeurs.texte(st, 1), nombres::lireNombreStrict(valeurColonne(st, 2)),
                            sqlite3_column_type(st, 3) == SQLITE_NULL ? usd : devises.texte(st, 3));
                      });
}
}

// With 100 USD due, and 30 USD and 20 FC paid, the result is 70 USD and -20 FC. A negative amount
// means more was paid than earned in that currency.
MontantsParDevise resteAPayer(const MontantsParDevise& du, const MontantsParDevise& paye)
{
    MontantsParDevise r;
    for (const auto& [devise, montant] : du.entrees()) r.fixer(devise, montant - paye.valeur(devise));
    for (const auto& [devise, montant] : paye.entrees())
        if (!du.contient(devise)) r.fixer(devise, -montant);
    return r;
}

// Looks for the column first, because SQLite refuses to add one that exists. The default '0' makes
// the older rows pass the status filters of the queries below.
void assurerStatutPaiements(DatabaseService& db)
{
    try {
        for (const QVariantMap& c : db.rawQuery(QStringLiteral("PRAGMA table_info(paiementcoiffeurs)")))
            if (c.value(QStringLiteral("name")).toString() == QLatin1String("status")) return;
        db.execute(QStringLiteral("ALTER TABLE paiementcoiffeurs ADD COLUMN status TEXT DEFAULT '0'"));
    } catch (const std::exception& e) {
        // A failure is logged and goes no further, so the caller is not told that the column may
        // be absent.
        journal(QStringLiteral("Erreur lors de l'ajout de la colonne status: ") + QString::fromUtf8(e.what()));
    }
}

TotauxSalon calculerRevenus(DatabaseService& db, const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin)
{
    TotauxSalon t;
    const QVariantList periode{idm, idSuc, QStringLiteral("0"), jour(debut), jour(fin)};
    const auto services = servicesVivants(db, idm, idSuc);
    parcourirVentes(db, idm, idSuc, debut, fin, [&](const QString& service, const QString&, double base, const QString& devise) {
        // Receipts are added before the service is looked up: a sale whose service is no longer
        // live still counts here but yields no shares.
        t.recettes.ajouter(devise, base);
        const auto s = services.constFind(service);
        if (s == services.constEnd()) return;
        // A sale of 50 USD at 40 and 60 gives 20 to the owner and 30 to the hairdressers. Nothing
        // here requires the two percentages to add up to 100.
        t.partProprietaire.ajouter(devise, base * s->proprietaire / 100);
        t.partCoiffeurs.ajouter(devise, base * s->coiffeur / 100);
    });
    t.depenses = somme(db.rawQuery(QStringLiteral("SELECT montant, devise FROM depenses WHERE idm = ? AND id_suc = ? AND status = ? "
                                                  "AND date_operation BETWEEN ? AND ?"),
                                   periode),
                       "montant");
    // The status placeholder comes first in this query, so `periode`, which has it third, cannot
    // be passed.
    t.paye = somme(db.rawQuery(QStringLiteral("SELECT montant, devise FROM paiementcoiffeurs WHERE status = ? AND idm = ? AND id_suc = ? "
                                              "AND date_paiement BETWEEN ? AND ?"),
                               {QStringLiteral("0"), idm, idSuc, jour(debut), jour(fin)}),
                   "montant");
    t.reste = resteAPayer(t.partCoiffeurs, t.paye);
    return t;
}

QHash<qint64, SituationCoiffeur> calculerSituations(DatabaseService& db, const QString& idm, const QString& idSuc, const QDate& debut,
                                                    const QDate& fin, const QList<QVariantMap>& coiffeurs)
{
    const auto services = servicesVivants(db, idm, idSuc);
    QHash<QString, MontantsParDevise> gagne, paye;
    parcourirVentes(db, idm, idSuc, debut, fin, [&](const QString& service, const QString& coiffeur, double base, const QString& devise) {
        const auto s = services.constFind(service);
        if (s == services.constEnd()) return;
        // The sale's `tableid` is the key, matched below against the hairdresser's `iu`.
        gagne[coiffeur].ajouter(devise, base * s->coiffeur / 100);
    });
    for (const QVariantMap& p : db.rawQuery(QStringLiteral("SELECT id_coiffeur, montant, devise FROM paiementcoiffeurs WHERE idm = ? AND id_suc = ? "
                                                           "AND date_paiement BETWEEN ? AND ? AND status = ?"),
                                            {idm, idSuc, jour(debut), jour(fin), QStringLiteral("0")}))
        paye[p.value(QStringLiteral("id_coiffeur")).toString()].ajouter(deviseDe(p), nombre(p, "montant"));
    QHash<qint64, SituationCoiffeur> r;
    // Only the hairdressers passed in get an entry; amounts gathered under other keys are left
    // out. One with neither sales nor payments gets empty maps.
    for (const QVariantMap& c : coiffeurs) {
        const QString iu = c.value(QStringLiteral("iu")).toString();
        SituationCoiffeur s{gagne.value(iu), paye.value(iu), {}};
        s.reste = resteAPayer(s.aPayer, s.paye);
        r.insert(c.value(QStringLiteral("id")).toLongLong(), s);
    }
    return r;
}

QStringList lignesMontants(const MontantsParDevise& m)
{
    // Only a map without entries takes this path; a currency whose amount is zero still gets its
    // own line.
    if (m.estVide()) return {QStringLiteral("0.00 USD")};
    QStringList l;
    for (const auto& [devise, montant] : m.entrees()) l << nombres::montantDeuxDecimales(montant) + QLatin1Char(' ') + devise;
    return l;
}
}
