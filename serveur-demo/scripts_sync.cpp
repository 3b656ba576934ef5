// The synchronisation scripts over one generic row store keyed by (table, idm, iu), each write
// numbered in change order: uploads, journal and reference pulls, product sheets, the mirror's
// table reads and the stock maintenance requests; faults played on command.
#include "codes_produits.h"
#include "ligne_en_texte.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/colonne_sqlite.h"
#include "services/sqlite_db.h"
#include "services/stock_service.h"
#include "services/sync_registry.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <sqlite3.h>

namespace demo {

namespace {
struct EtatSync {
    QHash<QString, QList<Panne>> pannes;   // "script|action" -> faults, first first
    int taillePage = 500;
    QString cleReancrage;
    QString cleCache;
    QString clePurge;
    bool commandes = false;
    // The store whose rows of an earlier demo server were given their code and effect.
    QString magasinPret;
};

QHash<const ServeurDemo*, EtatSync>& etats()
{
    static QHash<const ServeurDemo*, EtatSync> e;
    return e;
}

EtatSync& etat(const ServeurDemo& s) { return etats()[&s]; }

std::optional<Panne> prendrePanne(ServeurDemo& s, const QString& script, const QString& action)
{
    for (const QString& cle : {script + '|' + action, script + '|'}) {
        auto& liste = etat(s).pannes[cle];
        if (liste.isEmpty()) continue;
        // The first requests pass untouched: a cut in the middle of a run.
        if (liste.first().sauter > 0) {
            --liste.first().sauter;
            return std::nullopt;
        }
        Panne p = liste.first();
        if (--liste.first().fois <= 0) liste.removeFirst();
        return p;
    }
    return std::nullopt;
}

// A row's effect on its product's stock as the devices' stock engine counts it: a live movement
// by its kind's sign, a sale line that takes goods from the stock (not a cart line still open, a
// deleted line, a payment row, a service or a line sold without stock) by its quantity; an
// opening balance never travels and counts nothing here.
double effetSurStock(const QString& table, const QJsonObject& o)
{
    const auto nombreDe = [](const QJsonValue& v) {
        bool ok = false;
        const double d = v.isDouble() ? v.toDouble() : texte(v).trimmed().toDouble(&ok);
        return (v.isDouble() || ok) && std::isfinite(d) ? d : 0.0;
    };
    const bool mouvement = table == QLatin1String("entre_sorties");
    if (!mouvement && table != QLatin1String("ventes")) return 0;
    const QString statut = texte(o.value(QStringLiteral("status")));
    if (mouvement) {
        if (statut != QLatin1String("0")) return 0;
        const QString op = texte(o.value(QStringLiteral("operation")));
        if (op == zolt::StockService::operationReportInitial()) return 0;
        if (zolt::StockService::operationsEntree().contains(op)) return nombreDe(o.value(QStringLiteral("qte")));
        if (zolt::StockService::operationsSortie().contains(op)) return -nombreDe(o.value(QStringLiteral("qte")));
        return 0;
    }
    const QString nature = texte(o.value(QStringLiteral("nature")));
    // A goods line, by far the most common, is told apart first.
    if (statut.isEmpty() || statut == QLatin1String("1") || statut == QLatin1String("3") ||
        (nature != QLatin1String("Produit") &&
         (nature.isEmpty() || nature == QLatin1String("Service") || zolt::StockService::naturesHorsStock().contains(nature.toLower()))) ||
        texte(o.value(QStringLiteral("vendre_sans_stock"))) == QLatin1String("oui"))
        return 0;
    return -nombreDe(o.value(QStringLiteral("qte")));
}

// A sale line or a stock movement deleted on its device: its status "1".
bool statutSupprime(const QJsonObject& o) { return texte(o.value(QStringLiteral("status"))) == QLatin1String("1"); }

bool tableDeStock(const QString& table)
{
    return table == QLatin1String("produits") || table == QLatin1String("ventes") || table == QLatin1String("entre_sorties");
}

// The store keeps, beside each row of the stock's tables, its product's code and its effect on
// that product's stock, so that the server keeps each product's figure by the rows it stores; and
// apart, written after each write, the effect its rows had on each code no product row held (rare:
// a product goes up before its rows), which the product that comes to hold the code takes.
zolt::SqliteDb& magasin(ServeurDemo& s)
{
    zolt::SqliteDb& db = s.stockage();
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS sync_lignes (tbl TEXT NOT NULL, idm TEXT NOT NULL, iu TEXT NOT NULL, id_suc TEXT, donnees TEXT NOT NULL, "
        "num INTEGER NOT NULL, maj TEXT NOT NULL, barcode TEXT, effet REAL NOT NULL DEFAULT 0, premier INTEGER, num_etat INTEGER, num_avant INTEGER, effet_avant REAL, etats_avant TEXT, "
        "PRIMARY KEY (tbl, idm, iu));"
        "CREATE TABLE IF NOT EXISTS sync_compteur (n INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS sync_ancrages (idm TEXT, id_suc TEXT, barcode TEXT, PRIMARY KEY (idm, id_suc, barcode));"
        "CREATE TABLE IF NOT EXISTS sync_effets_sans_produit (idm TEXT NOT NULL, id_suc TEXT NOT NULL, barcode TEXT NOT NULL, d REAL NOT NULL);"
        "CREATE TABLE IF NOT EXISTS sync_cles_produits (idm TEXT NOT NULL, id_suc TEXT NOT NULL, barcode TEXT NOT NULL, iu TEXT NOT NULL, "
        "PRIMARY KEY (idm, id_suc, barcode));") + codes::schema());
    if (etat(s).magasinPret == db.chemin()) return db;
    // A store of an earlier demo server: its stock's rows get their code and effect once.
    bool effet = false;
    for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(sync_lignes)")))
        if (c.value(QStringLiteral("name")).toString() == QLatin1String("effet")) effet = true;
    if (!effet) {
        db.pointDeSauvegarde(QStringLiteral("sync_colonnes_stock"), [&db] {
            db.exec(QStringLiteral("ALTER TABLE sync_lignes ADD COLUMN barcode TEXT; ALTER TABLE sync_lignes ADD COLUMN effet REAL NOT NULL DEFAULT 0"));
            for (const auto& l : db.query(QStringLiteral("SELECT rowid, tbl, donnees FROM sync_lignes WHERE tbl IN ('produits', 'ventes', 'entre_sorties')"))) {
                const QString t = l.value(QStringLiteral("tbl")).toString();
                const QJsonObject o = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toByteArray()).object();
                db.execute(QStringLiteral("UPDATE sync_lignes SET barcode = ?, effet = ? WHERE rowid = ?"),
                           {zolt::StockService::bcStr(o.value(QStringLiteral("barcode")).toVariant()), effetSurStock(t, o),
                            l.value(QStringLiteral("rowid"))});
            }
            db.exec(QStringLiteral("INSERT INTO sync_effets_sans_produit (idm, id_suc, barcode, d) SELECT j.idm, COALESCE(j.id_suc, ''), j.barcode, SUM(j.effet) "
                                   "FROM sync_lignes j WHERE j.tbl IN ('ventes', 'entre_sorties') AND j.barcode IS NOT NULL AND NOT EXISTS "
                                   "(SELECT 1 FROM sync_lignes p WHERE p.tbl = 'produits' AND p.idm = j.idm AND p.id_suc = j.id_suc AND p.barcode = j.barcode) "
                                   "GROUP BY j.idm, j.id_suc, j.barcode"));
        });
    }
    // A column an earlier server's store lacks, added once.
    const auto colonne = [&db](const char* nom, const char* ajout) {
        for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(sync_lignes)")))
            if (c.value(QStringLiteral("name")).toString() == QLatin1String(nom)) return;
        db.exec(QString::fromLatin1(ajout));
    };
    // The number a stock row was first stored under, kept when it is numbered again (a change of its
    // product's code, a copy sent again): a product's figure numbered P counts the rows first stored
    // before it, so a count made against that figure held them whatever numbers they take later.
    // Unset while the row keeps its first number; a row of an earlier server keeps the one it had.
    colonne("premier", "ALTER TABLE sync_lignes ADD COLUMN premier INTEGER");
    // The number a stock row's state was stored under, kept while the row is only moved to its
    // product's new code (numbered again so that the devices receive it under that code): a
    // product's figure numbered P counts the row as it stands when that number is at or before P,
    // whatever number the move gave it since. Unset while the row's number is its state's; any
    // other change of its content (a count reworked, a sale deleted) makes its new number the
    // state's again.
    colonne("num_etat", "ALTER TABLE sync_lignes ADD COLUMN num_etat INTEGER");
    // The state a movement or sale row held before its last change of content (a sale deleted, a
    // movement changed), by its number and its effect: a figure numbered between the two counted
    // that state, which a device receiving the row for the first time in its new state gives up.
    colonne("num_avant", "ALTER TABLE sync_lignes ADD COLUMN num_avant INTEGER; ALTER TABLE sync_lignes ADD COLUMN effet_avant REAL");
    // The states the row held before its last changes, oldest first (`etatsAvant`): a figure laid
    // before two changes of a row counted neither the state before the last one nor the row's own.
    colonne("etats_avant", "ALTER TABLE sync_lignes ADD COLUMN etats_avant TEXT");
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS sync_lignes_etat_change AFTER UPDATE OF donnees ON sync_lignes "
                           "WHEN OLD.num_etat IS NOT NULL AND json_remove(OLD.donnees, '$.barcode') IS NOT json_remove(NEW.donnees, '$.barcode') "
                           "BEGIN UPDATE sync_lignes SET num_etat = NULL WHERE rowid = NEW.rowid; END;"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS sync_lignes_premier_numero AFTER UPDATE OF num ON sync_lignes "
                           "WHEN OLD.premier IS NULL AND OLD.tbl IN ('entre_sorties', 'ventes') AND OLD.num <> NEW.num "
                           "BEGIN UPDATE sync_lignes SET premier = OLD.num WHERE rowid = NEW.rowid; END;"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS sync_lignes_flux ON sync_lignes (idm, tbl, id_suc, num);"
                           "CREATE INDEX IF NOT EXISTS sync_lignes_num ON sync_lignes (idm, num);"
                           "CREATE INDEX IF NOT EXISTS sync_lignes_produits ON sync_lignes (idm, id_suc, barcode) WHERE tbl = 'produits';"
                           // The rows of a code in every branch, which a change of barcode moves;
                           // of a table, a branch and a code, the product row of the code and the
                           // movements and sale lines numbered after a count's position, which the
                           // count may not have seen. One index for both: each row written enters
                           // it at its code's place, which costs the upload a page per code, and a
                           // second index of the same rows by code had doubled that. An earlier
                           // store's indexes of it go.
                           "DROP INDEX IF EXISTS sync_lignes_code;"
                           "DROP INDEX IF EXISTS sync_lignes_code_num;"
                           "CREATE INDEX IF NOT EXISTS sync_lignes_code_suc_num ON sync_lignes (idm, tbl, barcode, id_suc, num) WHERE barcode IS NOT NULL;"
                           // A code's counts, few among its movements: the index holds them alone,
                           // by the same columns as the one above, so that it is the one a lookup
                           // of the counts takes.
                           "DROP INDEX IF EXISTS sync_lignes_comptes;"
                           "CREATE INDEX IF NOT EXISTS sync_lignes_comptes_code ON sync_lignes (idm, tbl, barcode, id_suc) "
                           "WHERE tbl = 'entre_sorties' AND json_extract(donnees, '$.releve_compte') IS NOT NULL;"
                           "CREATE INDEX IF NOT EXISTS sync_effets_sans_produit_code ON sync_effets_sans_produit (idm, id_suc, barcode);"));
    etat(s).magasinPret = db.chemin();
    return db;
}

QHash<QString, GardienTable>& gardiens()
{
    static QHash<QString, GardienTable> g;
    return g;
}

QString maintenant() { return zolt::Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

bool cleVide(const QString& iu)
{
    return iu.trimmed().isEmpty() || iu == QLatin1String("no") || iu == QLatin1String("0") || iu == QLatin1String("null");
}

// How many earlier states of a row the store keeps. A device's figure counted one of them when it
// was laid between two changes of the row; one laid before more changes of it than that finds none
// it counted, and its device weighs the row as one its figure never counted. Rows seldom change:
// a count, which changes most, changes once per late row of its code that was in it.
constexpr int etatsAvantGardes = 8;

// The earlier states of a movement or sale row with the state it holds now appended (its state's
// number and its effect), as an UPDATE that changes the row writes them: the expression reads the
// row as it stood before the statement. Past the bound the oldest goes. A row of an earlier store,
// which kept only the state before its last change, starts its history from that one.
QString etatsAvantAvecLActuel()
{
    static const QString h = QStringLiteral("COALESCE(etats_avant, CASE WHEN num_avant IS NULL THEN '[]' ELSE json_array(json_array(num_avant, effet_avant)) END)");
    return QStringLiteral("json_insert(CASE WHEN json_array_length(%1) >= %2 THEN json_remove(%1, '$[0]') ELSE %1 END, '$[#]', "
                          "json_array(COALESCE(num_etat, num), effet))")
        .arg(h)
        .arg(etatsAvantGardes);
}

// The change counter: every row written takes the next number, in the same savepoint as the row,
// so that a kill at any moment leaves no row with a number another row has or will have.
class Compteur {
public:
    explicit Compteur(zolt::SqliteDb& db) : _db(db)
    {
        const zolt::Lignes l = db.query(QStringLiteral("SELECT n FROM sync_compteur"));
        _vide = l.isEmpty();
        _n = _vide ? 0 : l.first().value(QStringLiteral("n")).toLongLong();
    }
    qint64 suivant() { return ++_n; }
    qint64 dernier() const { return _n; }
    void avancer(int k) { _n += k; }
    void enregistrer()
    {
        if (_vide)
            _db.execute(QStringLiteral("INSERT INTO sync_compteur VALUES (?)"), {_n});
        else
            _db.execute(QStringLiteral("UPDATE sync_compteur SET n = ?"), {_n});
        _vide = false;
    }

private:
    zolt::SqliteDb& _db;
    qint64 _n = 0;
    bool _vide = true;
};

// The server's figure of a product of the branch: the one its stored row holds (every product row
// of the code holds it; of several, which a store of an earlier server may hold, the first stored
// gives its opening stock), none for a code no product row holds yet, with the opening stock the row
// took when the product was new to the server, when its sender sent one. A product new to the
// server takes the opening stock its sender holds for it with the rows of its code the server
// already stores, or, sent without one, the quantity sent (which counts, as the sender's stock
// does, the rows it holds).
struct FigureTenue {
    double qte = 0;
    QJsonValue base;
};
std::optional<FigureTenue> figureTenue(zolt::SqliteDb& db, const QString& idm, const QString& idSuc, const QString& bc)
{
    const zolt::Lignes l = db.query(QStringLiteral("SELECT json_extract(donnees, '$.qte') AS qte, json_extract(donnees, '$._base') AS base "
                                                   "FROM sync_lignes WHERE idm = ? AND id_suc = ? AND barcode = ? AND tbl = 'produits' ORDER BY rowid LIMIT 1"),
                                    {idm, idSuc, bc});
    if (l.isEmpty()) return std::nullopt;
    const QVariant base = l.first().value(QStringLiteral("base"));
    return FigureTenue{l.first().value(QStringLiteral("qte")).toDouble(), base.isNull() ? QJsonValue() : QJsonValue(base.toDouble())};
}

// The effects kept apart for the codes no product row held, by branch and code, read once per
// write that brings a product new to the server.
QHash<QPair<QString, QString>, double> effetsSansProduit(zolt::SqliteDb& db, const QString& idm)
{
    QHash<QPair<QString, QString>, double> r;
    for (const auto& l : db.query(QStringLiteral("SELECT id_suc, barcode, SUM(d) AS d FROM sync_effets_sans_produit WHERE idm = ? GROUP BY id_suc, barcode"), {idm}))
        r.insert({l.value(QStringLiteral("id_suc")).toString(), l.value(QStringLiteral("barcode")).toString()}, l.value(QStringLiteral("d")).toDouble());
    return r;
}

double figureNouvelle(const QJsonObject& o, double avant)
{
    if (o.value(QStringLiteral("_base")).isDouble()) return o.value(QStringLiteral("_base")).toDouble() + avant;
    const QJsonValue q = o.value(QStringLiteral("qte"));
    return q.isDouble() ? q.toDouble() : texte(q).toDouble();
}

// Moves the figures of the codes of `mouvements` ([branch, code, difference] each) in one
// statement: every product row of a code takes its difference and a new change number, so that the
// downloads bring it again, its figure now counting every row numbered before it; a code no product
// row holds keeps its difference aside. A code several product rows hold gives each a number of its
// own.
void deplacerFigures(zolt::SqliteDb& db, Compteur& n, const QString& idm, const QJsonArray& mouvements, const QString& quand)
{
    if (mouvements.isEmpty()) return;
    const QString liste = QString::fromUtf8(QJsonDocument(mouvements).toJson(QJsonDocument::Compact));
    const QString codes = QStringLiteral("(SELECT key + 1 AS k, json_extract(value, '$[0]') AS suc, json_extract(value, '$[1]') AS bc, "
                                         "json_extract(value, '$[2]') AS d FROM json_each(?2))");
    const qint64 avant = n.dernier();
    const auto qte = QStringLiteral("ROUND(COALESCE(json_extract(donnees, '$.qte'), 0) + c.d, 4)");
    // The codes of the list first, each product row of a code then found through the index of the
    // product rows (the other order walked the merchant's every product for each code).
    db.execute(QStringLiteral("WITH m AS MATERIALIZED %2, c AS MATERIALIZED (SELECT p.rowid AS id, m.k AS k, m.d AS d FROM m CROSS JOIN sync_lignes p "
                              "WHERE p.idm = ?1 AND p.tbl = 'produits' AND p.id_suc = m.suc AND p.barcode = m.bc) "
                              "UPDATE sync_lignes SET donnees = json_set(donnees, '$.qte', %1, '$.tot_pa', COALESCE(json_extract(donnees, '$.pa'), 0) * %1, "
                              "'$.tot_pv', COALESCE(json_extract(donnees, '$.pv'), 0) * %1), num = ?3 + c.k, maj = ?4 FROM c WHERE sync_lignes.rowid = c.id")
                   .arg(qte, codes),
               {idm, liste, avant, quand});
    n.avancer(int(mouvements.size()));
    qint64 precedent = -1;
    for (const auto& l : db.query(QStringLiteral("SELECT rowid, num FROM sync_lignes WHERE idm = ? AND num > ? AND num <= ? AND tbl = 'produits' "
                                                 "ORDER BY num, rowid"),
                                  {idm, avant, n.dernier()})) {
        const qint64 num = l.value(QStringLiteral("num")).toLongLong();
        if (num == precedent)
            db.execute(QStringLiteral("UPDATE sync_lignes SET num = ? WHERE rowid = ?"), {n.suivant(), l.value(QStringLiteral("rowid"))});
        precedent = num;
    }
    db.execute(QStringLiteral("INSERT INTO sync_effets_sans_produit (idm, id_suc, barcode, d) SELECT ?1, m.suc, m.bc, m.d FROM %1 AS m WHERE NOT EXISTS "
                              "(SELECT 1 FROM sync_lignes p WHERE p.idm = ?1 AND p.tbl = 'produits' AND p.id_suc = m.suc AND p.barcode = m.bc)")
                   .arg(codes),
               {idm, liste});
}

// A count is the shelf at its moment. A count's movement ("Inventaire") that carries its record
// (`releve_compte`: the count, its moment, the position of the server's figure the counting
// device's stock stood on, the keys of the rows of the day it held and of those of them already
// deleted, and those it made or deleted after the count) does not move the product by the gap its
// device saw: its effect is the count less the figure of the rows in the count, so that the product
// stands at its latest count plus the rows made after it, whichever order the rows reach the
// server in.
namespace comptes {

struct Compte {
    qint64 rowid = 0;
    QString iu;
    qint64 num = 0;
    double effet = 0;
    double compte = 0;
    QString moment;
    std::optional<qint64> position;
    QSet<QString> tenues, apres;
    // The held rows already deleted when the count was saved; none in a record of an earlier
    // release, which did not name them.
    std::optional<QSet<QString>> supprimees;
    // The rows the counting device deleted after the count (not those it made after it).
    QSet<QString> supprimeesApres;
};

std::optional<Compte> lire(const zolt::Ligne& l)
{
    const QJsonObject o = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toByteArray()).object();
    if (texte(o.value(QStringLiteral("status"))) != QLatin1String("0") || texte(o.value(QStringLiteral("operation"))) != QLatin1String("Inventaire"))
        return std::nullopt;
    const QJsonValue brut = o.value(QStringLiteral("releve_compte"));
    const QJsonObject r = brut.isObject() ? brut.toObject() : QJsonDocument::fromJson(texte(brut).toUtf8()).object();
    Compte c;
    c.moment = r.value(QStringLiteral("moment")).toString();
    if (c.moment.size() < 10 || !r.value(QStringLiteral("compte")).isDouble()) return std::nullopt;
    c.rowid = l.value(QStringLiteral("rowid")).toLongLong();
    c.iu = l.value(QStringLiteral("iu")).toString();
    c.num = l.value(QStringLiteral("num")).toLongLong();
    c.effet = l.value(QStringLiteral("effet")).toDouble();
    c.compte = r.value(QStringLiteral("compte")).toDouble();
    if (r.value(QStringLiteral("position")).isDouble()) c.position = qint64(r.value(QStringLiteral("position")).toDouble());
    for (const auto& v : r.value(QStringLiteral("tenues")).toArray()) c.tenues.insert(v.toString());
    for (const auto& v : r.value(QStringLiteral("apres")).toArray()) c.apres.insert(v.toString());
    if (r.value(QStringLiteral("supprimees")).isArray()) {
        c.supprimees.emplace();
        for (const auto& v : r.value(QStringLiteral("supprimees")).toArray()) c.supprimees->insert(v.toString());
    }
    for (const auto& v : r.value(QStringLiteral("supprimees_apres")).toArray()) c.supprimeesApres.insert(v.toString());
    return c;
}

QJsonObject releveLu(const QJsonValue& v)
{
    return v.isObject() ? v.toObject() : QJsonDocument::fromJson(texte(v).toUtf8()).object();
}

// A count's record grows after its first upload: its device names there the rows it made or
// deleted in the count's minute since, and sends the count again. Whichever road a copy comes by,
// it keeps the rows the stored record names: a copy of an older state sent again takes none away.
// The copy sent is kept as it came when it names them all, so a count sent again unchanged stays
// unchanged in the store.
QJsonValue releveReuni(const QJsonValue& tenu, const QJsonValue& recu)
{
    const QJsonObject t = releveLu(tenu);
    QJsonObject r = releveLu(recu);
    if (t.isEmpty() || r.isEmpty()) return recu;
    bool ajoute = false;
    for (const QLatin1String liste : {QLatin1String("apres"), QLatin1String("supprimees_apres")}) {
        QJsonArray a = r.value(liste).toArray();
        const qsizetype avant = a.size();
        for (const auto& v : t.value(liste).toArray())
            if (!a.contains(v)) a.append(v);
        if (a.size() == avant) continue;
        r.insert(liste, a);
        ajoute = true;
    }
    if (!ajoute) return recu;
    return recu.isObject() ? QJsonValue(r) : QJsonValue(QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)));
}

// Whether a row the counting device did not hold was made at or before the count, by the moments
// the devices' clocks gave (each through its own clock, compared as given): a row known to the
// second or to the minute is in the count when its moment, to its own precision, is not after the
// count's (a sale of the count's minute is in it: the clerk counts a shelf the till has just served);
// a row known only by its day is in a count of a later day, and on top of a count of its own day;
// a row with no moment is on top.
// `strictement`: only a row of an earlier second, minute or day than the count's.
bool avantLeCompte(const QJsonObject& ligne, const QString& momentCompte, bool strictement = false)
{
    const QString m = codes::momentDe(ligne);
    if (m.size() < 19) return false;
    const QJsonValue d = ligne.value(QStringLiteral("date_operation"));
    const QString date = d.isString() ? d.toString().trimmed() : QString();
    const QString heure = texte(ligne.value(QStringLiteral("heure"))).trimmed();
    const bool aLaSeconde = (date.size() >= 19) || heure.size() == 8;
    const bool aLaMinute = !aLaSeconde && heure.size() == 5;
    const int precision = aLaSeconde ? 19 : aLaMinute ? 16 : 10;
    if (strictement || precision == 10) return m.left(precision) < momentCompte.left(precision);
    return m.left(precision) <= momentCompte.left(precision);
}

// Whether a sale line or a movement deleted after count `momentCompte` was deleted after it, by
// its deletion's moment (`delete_time`) as its device wrote it: "yyyy-MM-dd HH:mm:ss", compared at
// the second, or the history's "yyyy-MM-dd à HH:mm" (or "yyyy-MM-dd HH:mm"), compared at the
// minute. A deletion of the count's own minute is in the count, as a sale of that minute is: the
// clerk counts a shelf the till has just given back to. A deletion known by its day alone is after a
// count of an earlier day; one without a moment ("no") is in the count.
bool supprimeApresLeCompte(const QJsonObject& ligne, const QString& momentCompte)
{
    static const QRegularExpression lu(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:\\D+(\\d{2}:\\d{2})(:\\d{2})?)?"));
    const QRegularExpressionMatch m = lu.match(texte(ligne.value(QStringLiteral("delete_time"))).trimmed());
    if (!m.hasMatch()) return false;
    const QString jour = m.captured(1), minute = m.captured(2), secondes = m.captured(3);
    if (minute.isEmpty()) return jour > momentCompte.left(10);
    const QString moment = jour + QLatin1Char(' ') + minute + secondes;
    return secondes.isEmpty() ? moment > momentCompte.left(16) : moment > momentCompte.left(19);
}

// Works the counts of the codes `codes` ([branch, code]) touches through again, by moment (the
// later stands; of two of one moment, the one the server numbered first comes first): each takes
// as its effect its count less the figure of the rows in it, an earlier count's among them; a row
// is in a count when the server first numbered it at or before the count's position, when the
// counting device held it, or, not held, when it was made before the count and not here after it.
// A count whose effect changes is rewritten in place with a new change number, which the
// downloads serve again, and its code's figure moves by the difference (`mouvements`). What the
// scripts keep of a count (its movement in their table, an online inventory's line and gaps)
// follows the row's effect by triggers, in the same statement.
// A count reworked keeps the state it held before as the one before its last change, and among
// its earlier states, as any other change of a row's content does: a figure numbered between two
// of its states counted the earlier one, and a device holding another state of the count weighs
// the change against it. One this write already rewrote (numbered after `debut`) keeps the states
// it held before the write: the intermediate one was never served.
void tenir(zolt::SqliteDb& db, Compteur& n, const QString& idm, const QSet<QPair<QString, QString>>& codes,
           QHash<QPair<QString, QString>, double>& mouvements, QSet<QPair<QString, QString>>& renumerotes, const QString& quand,
           qint64 debut)
{
    for (const auto& code : codes) {
        const QString& suc = code.first;
        const QString& bc = code.second;
        if (bc.isEmpty()) continue;
        QList<Compte> liste;
        for (const auto& l : db.query(QStringLiteral("SELECT rowid, iu, num, effet, donnees FROM sync_lignes WHERE idm = ? AND id_suc = ? AND barcode = ? "
                                                     "AND tbl = 'entre_sorties' AND json_extract(donnees, '$.releve_compte') IS NOT NULL"),
                                      {idm, suc, bc}))
            if (auto c = lire(l)) liste << *c;
        if (liste.isEmpty()) continue;
        const auto figure = figureTenue(db, idm, suc, bc);
        if (!figure) continue;
        std::stable_sort(liste.begin(), liste.end(), [](const Compte& a, const Compte& b) {
            return a.moment != b.moment ? a.moment < b.moment : a.num < b.num;
        });
        QSet<QString> desComptes;
        double sansComptes = figure->qte + mouvements.value(code);
        for (const auto& c : liste) {
            desComptes.insert(c.iu);
            sansComptes -= c.effet;
        }
        double anterieurs = 0;
        for (const auto& c : liste) {
            // The rows the count did not see are among those numbered after its position.
            double horsCompte = 0;
            for (const auto& l : db.query(QStringLiteral("SELECT tbl, iu, effet, donnees, premier FROM sync_lignes WHERE idm = ? AND id_suc = ? AND barcode = ? "
                                                         "AND num > ? AND tbl IN ('entre_sorties', 'ventes')"),
                                          {idm, suc, bc, c.position.value_or(0)})) {
                const QString iu = l.value(QStringLiteral("iu")).toString();
                // A row numbered again since (a change of its code, a copy sent again) that was first
                // stored before the count's position was in the figure the count was made against.
                const QVariant premier = l.value(QStringLiteral("premier"));
                const bool parSonNumero = c.position && !premier.isNull() && premier.toLongLong() <= *c.position;
                // The counts stand by their moments (`anterieurs`); a row made here after the count is on top.
                if (desComptes.contains(iu)) continue;
                const QJsonObject o = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toByteArray()).object();
                // The counting device names the rows it changed after the count, by their keys: a
                // row it names that was itself made before the count (an earlier minute for a sale
                // line, an earlier day for a movement) is one whose later change it made, a sale it
                // deleted after counting the shelf without its goods. The row stays in the count and
                // its deletion, by its own moment, gives the goods back on top.
                if (c.apres.contains(iu) && !avantLeCompte(o, c.moment, true)) {
                    horsCompte += l.value(QStringLiteral("effet")).toDouble();
                    continue;
                }
                const bool vu = parSonNumero || c.tenues.contains(iu) || avantLeCompte(o, c.moment);
                // A row the count saw live and deleted after it: the count held its goods gone, and
                // its deletion gives them back on top. What the counting device knew settles it: a
                // held row it had already deleted was deleted before the count, one it names as
                // deleted there since was deleted after, whatever the minutes; another device's
                // deletion is read by its moment.
                if (statutSupprime(o)) {
                    const bool avant = c.supprimees && c.supprimees->contains(iu);
                    const bool apres = !avant && (c.supprimeesApres.contains(iu) || supprimeApresLeCompte(o, c.moment));
                    if (vu && apres) {
                        QJsonObject vivant = o;
                        vivant.insert(QStringLiteral("status"), QStringLiteral("0"));
                        horsCompte -= effetSurStock(l.value(QStringLiteral("tbl")).toString(), vivant);
                    }
                    continue;
                }
                if (!vu) horsCompte += l.value(QStringLiteral("effet")).toDouble();
            }
            const double voulu = std::round((c.compte - (sansComptes - horsCompte + anterieurs)) * 10000.0) / 10000.0;
            anterieurs += voulu;
            if (std::abs(voulu - c.effet) < 0.00005) continue;
            static const QString sqlRetravaille =
                QStringLiteral("UPDATE sync_lignes SET donnees = json_set(donnees, '$.qte', ?1), effet = ?1, num = ?2, maj = ?3, "
                               "num_avant = CASE WHEN num > ?5 THEN num_avant ELSE COALESCE(num_etat, num) END, "
                               "effet_avant = CASE WHEN num > ?5 THEN effet_avant ELSE effet END, "
                               "etats_avant = CASE WHEN num > ?5 THEN etats_avant ELSE %1 END WHERE rowid = ?4")
                    .arg(etatsAvantAvecLActuel());
            db.execute(sqlRetravaille, {voulu, n.suivant(), quand, c.rowid, debut});
            mouvements[code] += voulu - c.effet;
            renumerotes.insert(code);
        }
    }
}
}

// Where the store keeps a product it holds without a key: a key of its own, which no device sends
// (devices send no key with a space), one per branch and code. The row's data keep the empty key,
// and it is served so.
QString cleSansCle(const QString& suc, const QString& bc) { return QStringLiteral("sans cle %1 %2").arg(suc, bc); }

// The key a product sent with key `iu` is stored under. A product the store holds without a key
// takes the first key a device sends for it (its row moves under that key) and keeps it: a later
// upload of the product under another device's key is the same product, stored under the first
// key, which the answer names to its sender. A first key another product's row already holds is
// not taken: the product then gets a key of the store's own. A device's own key that the store
// stored under another product's key is recorded with it, and names that product from then on,
// whatever code it comes with: a device that did not take the store's key still reaches its
// product after a change of its code.
QString clePartagee(zolt::SqliteDb& db, const QString& idm, const QString& suc, const QString& bc, const QString& iu)
{
    const auto produitDeCle = [&](const QString& cle) {
        return !db.query(QStringLiteral("SELECT 1 FROM sync_lignes WHERE tbl = 'produits' AND idm = ? AND iu = ?"), {idm, cle}).isEmpty();
    };
    // A key the store holds as a product's own names that product, never another.
    if (const QString tenue = codes::cleDuServeur(db, idm, suc, iu); tenue != iu && produitDeCle(tenue) && !produitDeCle(iu)) return tenue;
    // The key a device's own one is stored under, kept for its later rows.
    const auto retenue = [&](const QString& cle) {
        if (cle != iu && produitDeCle(cle) && !produitDeCle(iu)) codes::noterCle(db, idm, suc, iu, cle);
        return cle;
    };
    const zolt::Lignes premiere =
        db.query(QStringLiteral("SELECT iu FROM sync_cles_produits WHERE idm = ? AND id_suc = ? AND barcode = ?"), {idm, suc, bc});
    if (!premiere.isEmpty()) {
        // The record stands while the product under that key still holds the code: a product
        // moved to another code since leaves the code free, and a later product sent under it is
        // not that one.
        const QString cle = premiere.first().value(QStringLiteral("iu")).toString();
        const zolt::Lignes tenu =
            db.query(QStringLiteral("SELECT barcode FROM sync_lignes WHERE tbl = 'produits' AND idm = ? AND iu = ?"), {idm, cle});
        if (tenu.isEmpty() || tenu.first().value(QStringLiteral("barcode")).toString() == bc) return retenue(cle);
        db.execute(QStringLiteral("DELETE FROM sync_cles_produits WHERE idm = ? AND id_suc = ? AND barcode = ?"), {idm, suc, bc});
    }
    const zolt::Lignes sans =
        db.query(QStringLiteral("SELECT rowid FROM sync_lignes WHERE tbl = 'produits' AND idm = ? AND iu = ?"), {idm, cleSansCle(suc, bc)});
    if (sans.isEmpty()) {
        // One product per code: a product sent under a key of its own (a sheet's or a form's, on a
        // device that did not hold the server's) for a code the store holds under another key is
        // that product, stored under its key, which the answer names to the sender.
        const zolt::Lignes tenue = db.query(QStringLiteral("SELECT iu FROM sync_lignes WHERE idm = ? AND id_suc = ? AND barcode = ? AND tbl = 'produits' "
                                                           "ORDER BY rowid LIMIT 1"),
                                            {idm, suc, bc});
        if (tenue.isEmpty()) return iu;
        const QString cle = tenue.first().value(QStringLiteral("iu")).toString();
        db.execute(QStringLiteral("INSERT OR IGNORE INTO sync_cles_produits (idm, id_suc, barcode, iu) VALUES (?, ?, ?, ?)"), {idm, suc, bc, cle});
        return retenue(cle);
    }
    const bool prise = !db.query(QStringLiteral("SELECT 1 FROM sync_lignes WHERE tbl = 'produits' AND idm = ? AND iu = ?"), {idm, iu}).isEmpty();
    const QString cle = prise ? QStringLiteral("SRV%1_%2").arg(sans.first().value(QStringLiteral("rowid")).toLongLong()).arg(bc) : iu;
    db.execute(QStringLiteral("UPDATE sync_lignes SET iu = ? WHERE rowid = ?"), {cle, sans.first().value(QStringLiteral("rowid"))});
    db.execute(QStringLiteral("INSERT INTO sync_cles_produits (idm, id_suc, barcode, iu) VALUES (?, ?, ?, ?)"), {idm, suc, bc, cle});
    return cle;
}

// The tables whose rows the server stores under a rule of figures (`tenirFigures`), and those whose
// rule is storing now: its own write of its table's rows goes to the store plainly.
QHash<QString, RegleFigures>& reglesFigures()
{
    static QHash<QString, RegleFigures> r;
    return r;
}
QSet<QString>& reglesEnCours()
{
    static QSet<QString> e;
    return e;
}

void ecrire(zolt::SqliteDb& db, const QString& table, const QString& idm, const QList<QJsonObject>& lignes, QHash<qsizetype, QString>* cles);

// Hands rows of a table to its rule of figures, in one savepoint, the rule's own writes of its
// table going through `stocker`: false when the table has none, or its rule is the one storing now.
bool selonRegle(zolt::SqliteDb& db, const QString& table, const QString& idm, const QList<QJsonObject>& lignes, const StockerLignes& stocker)
{
    const RegleFigures regle = reglesFigures().value(table);
    if (!regle || reglesEnCours().contains(table)) return false;
    db.pointDeSauvegarde(QStringLiteral("sync_figures"), [&] {
        reglesEnCours().insert(table);
        try {
            regle(db, idm, lignes, stocker);
        } catch (...) {
            reglesEnCours().remove(table);
            throw;
        }
        reglesEnCours().remove(table);
    });
    return true;
}

// Every road into the store meets the rule of figures of the rows' table: the rule, in the write's
// savepoint, stores the rows it keeps through the plain write and moves the figures they change.
bool ecrireSelonRegle(zolt::SqliteDb& db, const QString& table, const QString& idm, const QList<QJsonObject>& lignes, QHash<qsizetype, QString>* cles)
{
    return selonRegle(db, table, idm, lignes, [&](const QList<QJsonObject>& gardees) { ecrire(db, table, idm, gardees, cles); });
}

// Writes the rows under their keys, with their change numbers, in one savepoint; a row sent again
// unchanged keeps its number. A product new to the server keeps the opening stock its sender sent
// with it (`_base`, the sum of the sender's opening balances), and is served with it: the sender's
// quantity in the row counts movements a puller may not hold yet, its opening stock none. A later
// upload's opening stock is not taken: the server's figure is then the product's account. The server keeps
// its own figure of each product's stock in the product's row: a product row sent again keeps it,
// and each movement or sale line it stores moves it by the difference its new state makes (nothing
// for a row received twice unchanged), so that the figure counts exactly the rows stored.
// `cles`, when given, receives the key each product row sent with another one is stored under, by
// its place in `lignes`.
void ecrire(zolt::SqliteDb& db, const QString& table, const QString& idm, const QList<QJsonObject>& lignes, QHash<qsizetype, QString>* cles = nullptr)
{
    if (ecrireSelonRegle(db, table, idm, lignes, cles)) return;
    db.pointDeSauvegarde(QStringLiteral("sync_ecrire"), [&] {
        Compteur n(db);
        const qint64 debut = n.dernier();
        const QString quand = maintenant();
        const bool produits = table == QLatin1String("produits");
        const bool stock = tableDeStock(table);
        QHash<QPair<QString, QString>, double> mouvements;
        // The codes of the rows numbered again in place: their products are numbered after them,
        // whatever the difference (none for a row sent again with the same effect), so that a
        // product's figure counts every row of its code numbered at or before it and none after.
        QSet<QPair<QString, QString>> renumerotes;
        // The effects kept apart, read when a product new to the server comes, and the codes whose
        // effects a product took.
        std::optional<QHash<QPair<QString, QString>, double>> apart;
        QJsonArray pris;
        // The codes of the movements and sale lines written, whose counts are worked through again.
        QSet<QPair<QString, QString>> touches;
        // The movement and sale rows this upload rewrote, with their content and the number of their
        // state before it: one that ends as it stood (a count sent again with its sender's gap, which
        // the count rule gives back its effect) keeps the number of its state, since the figures
        // numbered since counted it as it stands.
        // Its earlier states go back with it.
        struct EtatAvant {
            QString iu, donnees;
            qint64 num = 0;
            QVariant numAvant, effetAvant, etatsAvant;
        };
        QList<EtatAvant> reecrites;
        for (qsizetype rang = 0; rang < lignes.size(); ++rang) {
            QJsonObject o = lignes.at(rang);
            for (const char* c : {"_lid", "_num", "id"}) o.remove(QLatin1String(c));
            if (!produits || !o.value(QStringLiteral("_base")).isDouble()) o.remove(QStringLiteral("_base"));
            QString iu = texte(o.value(QStringLiteral("iu")));
            const QString suc = texte(o.value(QStringLiteral("id_suc")));
            QString bc = stock ? zolt::StockService::bcStr(o.value(QStringLiteral("barcode")).toVariant()) : QString();
            // A row of the stock's tables sent under a code its product gave up (a device that had
            // not yet received the change) is its product's row: it is stored, counted and served
            // under the code the product holds now. A product row names it by its own key.
            if (stock && !bc.isEmpty()) {
                // A movement's moment is read only for a code some product gave up: the other
                // codes name whoever holds them, whatever the moment.
                const QString actuel = produits                     ? codes::codeActuel(db, idm, suc, bc, cleVide(iu) ? QString() : iu)
                                       : codes::aChange(db, idm, bc) ? codes::codeActuel(db, idm, suc, bc, {}, codes::momentDe(o))
                                                                     : bc;
                if (actuel != bc) {
                    bc = actuel;
                    o.insert(QStringLiteral("barcode"), bc);
                }
            }
            if (produits && !bc.isEmpty()) {
                if (cleVide(iu)) {
                    iu = cleSansCle(suc, bc);
                } else if (const QString cle = clePartagee(db, idm, suc, bc, iu); cle != iu) {
                    iu = cle;
                    o.insert(QStringLiteral("iu"), cle);
                    if (cles) cles->insert(rang, cle);
                }
            }
            // A product row keeps its code's figure; the first one of its code takes it new, and
            // with it the effect of the rows of its code stored before it. The opening stock a
            // sender holds counts only there: over a figure the server holds, it would disagree
            // with the rows the figure counts, and the row keeps the one it came with then.
            if (produits && !bc.isEmpty()) {
                const auto tenue = figureTenue(db, idm, suc, bc);
                if (!tenue && !apart) apart = effetsSansProduit(db, idm);
                if (tenue) {
                    o.remove(QStringLiteral("_base"));
                    if (tenue->base.isDouble()) o.insert(QStringLiteral("_base"), tenue->base);
                }
                o.insert(QStringLiteral("qte"), tenue ? tenue->qte : figureNouvelle(o, apart->value({suc, bc})));
                if (!tenue && apart->contains({suc, bc})) {
                    pris.append(QJsonArray{suc, bc});
                    apart->remove({suc, bc});
                    // The counts stored before any product of the code kept the gap they came
                    // with: its first product's figure is where the count rule can first weigh them.
                    touches.insert({suc, bc});
                }
            }
            const double effet = effetSurStock(table, o);
            if (stock && !produits && !bc.isEmpty()) touches.insert({suc, bc});
            QString donnees = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
            const QVariant code = bc.isEmpty() ? QVariant() : QVariant(bc);
            if (!stock) {
                // A row sent again unchanged keeps its change number: nothing new for the pulls.
                db.execute(QStringLiteral("INSERT INTO sync_lignes (tbl, idm, iu, id_suc, donnees, num, maj) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                          "ON CONFLICT (tbl, idm, iu) DO UPDATE SET id_suc = excluded.id_suc, donnees = excluded.donnees, "
                                          "num = excluded.num, maj = excluded.maj WHERE donnees <> excluded.donnees"),
                           {table, idm, iu, suc, donnees, n.suivant(), quand});
                continue;
            }
            // A row new to the store in one statement; one it holds is read first, for the difference
            // its new state makes to its product's figure.
            if (db.execute(QStringLiteral("INSERT INTO sync_lignes (tbl, idm, iu, id_suc, donnees, num, maj, barcode, effet) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                          "ON CONFLICT (tbl, idm, iu) DO NOTHING"),
                           {table, idm, iu, suc, donnees, n.suivant(), quand, code, effet}) > 0) {
                if (effet != 0) mouvements[{suc, bc}] += effet;
                // A product new to the store under a code another one gave up takes it from now:
                // the rows sent under it after this moment are its own.
                if (produits && codes::aChange(db, idm, bc)) codes::noter(db, idm, suc, iu, {}, bc, n.dernier(), quand);
                continue;
            }
            const zolt::Lignes avant =
                db.query(QStringLiteral("SELECT donnees, id_suc, barcode, effet, COALESCE(num_etat, num) AS num_etat, num_avant, effet_avant, etats_avant "
                                        "FROM sync_lignes WHERE tbl = ? AND idm = ? AND iu = ?"),
                         {table, idm, iu});
            if (avant.isEmpty()) continue;
            const zolt::Ligne& a = avant.first();
            if (!produits && o.contains(QStringLiteral("releve_compte"))) {
                const QJsonObject tenu = QJsonDocument::fromJson(a.value(QStringLiteral("donnees")).toString().toUtf8()).object();
                const QJsonValue reuni = comptes::releveReuni(tenu.value(QStringLiteral("releve_compte")), o.value(QStringLiteral("releve_compte")));
                if (reuni != o.value(QStringLiteral("releve_compte"))) {
                    o.insert(QStringLiteral("releve_compte"), reuni);
                    donnees = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
                }
            }
            if (a.value(QStringLiteral("donnees")).toString() == donnees) continue;
            // A sale or a movement deleted is never live again: a device that had not yet received
            // the deletion sends its older copy again (a forced resend, a change it made before it
            // learnt of it), and taking it would count the row again. The deleted row is numbered
            // anew, so that the sender receives the deletion at its next download.
            if (!produits && statutSupprime(QJsonDocument::fromJson(a.value(QStringLiteral("donnees")).toString().toUtf8()).object())
                && !statutSupprime(o)) {
                db.execute(QStringLiteral("UPDATE sync_lignes SET num = ?, maj = ? WHERE tbl = ? AND idm = ? AND iu = ?"),
                           {n.suivant(), quand, table, idm, iu});
                const QPair<QString, QString> tenu{a.value(QStringLiteral("id_suc")).toString(), a.value(QStringLiteral("barcode")).toString()};
                mouvements[tenu] += 0.0;
                renumerotes.insert(tenu);
                continue;
            }
            // The state it held goes to its earlier ones, unless this write already rewrote it
            // (numbered after `debut`): that intermediate state was never served.
            static const QString sqlReecrite =
                QStringLiteral("UPDATE sync_lignes SET id_suc = ?1, donnees = ?2, num = ?3, maj = ?4, barcode = ?5, effet = ?6, num_etat = NULL, "
                               "num_avant = CASE WHEN ?7 THEN NULL WHEN num > ?8 THEN num_avant ELSE COALESCE(num_etat, num) END, "
                               "effet_avant = CASE WHEN ?7 THEN NULL WHEN num > ?8 THEN effet_avant ELSE effet END, "
                               "etats_avant = CASE WHEN ?7 THEN NULL WHEN num > ?8 THEN etats_avant ELSE %1 END "
                               "WHERE tbl = ?9 AND idm = ?10 AND iu = ?11")
                    .arg(etatsAvantAvecLActuel());
            db.execute(sqlReecrite, {suc, donnees, n.suivant(), quand, code, effet, produits, debut, table, idm, iu});
            if (!produits)
                reecrites.append({iu, a.value(QStringLiteral("donnees")).toString(), a.value(QStringLiteral("num_etat")).toLongLong(),
                                  a.value(QStringLiteral("num_avant")), a.value(QStringLiteral("effet_avant")), a.value(QStringLiteral("etats_avant"))});
            const QPair<QString, QString> ancien{a.value(QStringLiteral("id_suc")).toString(), a.value(QStringLiteral("barcode")).toString()};
            mouvements[ancien] -= a.value(QStringLiteral("effet")).toDouble();
            if (!produits) touches.insert(ancien);
            mouvements[{suc, bc}] += effet;
            if (!produits) {
                renumerotes.insert(ancien);
                renumerotes.insert({suc, bc});
            }
        }
        comptes::tenir(db, n, idm, touches, mouvements, renumerotes, quand, debut);
        for (const auto& r : std::as_const(reecrites))
            db.execute(QStringLiteral("UPDATE sync_lignes SET num_etat = ?1, num_avant = ?6, effet_avant = ?7, etats_avant = ?8 WHERE tbl = ?2 "
                                      "AND idm = ?3 AND iu = ?4 AND json_remove(donnees, '$.barcode') IS json_remove(?5, '$.barcode')"),
                       {r.num, table, idm, r.iu, r.donnees, r.numAvant, r.effetAvant, r.etatsAvant});
        // After the rows that move them: a product's number comes after every row its figure counts.
        QJsonArray liste;
        for (auto it = mouvements.cbegin(); it != mouvements.cend(); ++it)
            if (!it.key().second.isEmpty() && (std::abs(it.value()) >= 0.00005 || renumerotes.contains(it.key())))
                liste.append(QJsonArray{it.key().first, it.key().second, std::abs(it.value()) >= 0.00005 ? it.value() : 0.0});
        deplacerFigures(db, n, idm, liste, quand);
        // Each code taken found by the index of the effects kept apart, not each of them walked.
        if (!pris.isEmpty())
            db.execute(QStringLiteral("DELETE FROM sync_effets_sans_produit WHERE idm = ?1 AND (id_suc, barcode) IN "
                                      "(SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?2))"),
                       {idm, QString::fromUtf8(QJsonDocument(pris).toJson(QJsonDocument::Compact))});
        n.enregistrer();
    });
}

QJsonObject ligneServie(const zolt::Ligne& l)
{
    QJsonObject o = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toByteArray()).object();
    o.insert(QStringLiteral("id"), l.value(QStringLiteral("rowid")).toLongLong());
    return o;
}

// A row of the stock's tables as the downloads serve it: with its change number (`_num`). A
// product's figure counts every row of its code numbered at or before its own row: the product's
// row takes the next number after each row that moves it.
// The numbers a stock row is served with beside its data: its change number, the number of its
// state when it was numbered again only to follow its code, the state it held before its last
// change, and its earlier states, oldest first, each as [number, effect] (`_etats_avant`, a JSON
// text as the store keeps it: a row's field holds a value, and the devices' readers refuse a row
// with a list in one).
void numerosDeStockServis(QJsonObject& o, const zolt::Ligne& l)
{
    o.insert(QStringLiteral("_num"), l.value(QStringLiteral("num")).toLongLong());
    if (const QVariant e = l.value(QStringLiteral("num_etat")); e.isValid() && !e.isNull()) o.insert(QStringLiteral("_num_etat"), e.toLongLong());
    if (const QVariant a = l.value(QStringLiteral("num_avant")); a.isValid() && !a.isNull()) {
        o.insert(QStringLiteral("_num_avant"), a.toLongLong());
        o.insert(QStringLiteral("_effet_avant"), l.value(QStringLiteral("effet_avant")).toDouble());
    }
    if (const QString h = l.value(QStringLiteral("etats_avant")).toString(); !h.isEmpty()) o.insert(QStringLiteral("_etats_avant"), h);
}

QJsonObject ligneDeStockServie(const zolt::Ligne& l)
{
    QJsonObject o = ligneServie(l);
    numerosDeStockServis(o, l);
    return o;
}

QString tableDeSync(const QString& action)
{
    for (const auto& s : zolt::SyncRegistry::specs())
        if (action == QLatin1String(s.action)) return QString::fromLatin1(s.table);
    return {};
}

QString tableDeLecture(const QString& action)
{
    static const QHash<QString, QString> propres = {
        {"get_paiements_loyer", "paiementloyer"},          {"get_personnels_hopital", "personnelsHopital"},
        {"get_chambres_hopital", "chambresHopital"},       {"get_admissions_hopital", "admissionHopital"},
        {"get_factures_patient", "facturepatient"},        {"get_litiges_hopital", "litigeHopital"},
        {"get_presences_ecole", "presences_ecole"},        {"get_inventaire_lignes", "inventaire_lignes"}};
    if (propres.contains(action)) return propres.value(action);
    if (!action.startsWith(QLatin1String("get_"))) return {};
    const QString t = tableDeSync(QStringLiteral("sync_") + action.mid(4));
    // The tables copied whole are read under their own name.
    return t.isEmpty() ? action.mid(4) : t;
}

Reponse appliquerPanneReponse(const std::optional<Panne>& p, const QJsonObject& corps)
{
    if (p && p->type == Panne::Type::Erreur500Apres) return Reponse::erreur(QStringLiteral("panne après stockage"), 500);
    if (p && p->type == Panne::Type::CouperApres) return Reponse::coupure();
    Reponse r = Reponse::json(corps);
    if (p && p->type == Panne::Type::RetenirApres) r.delaiMs = p->secondes * 1000;
    return r;
}

// What a store of product rows answers their sender, each by the row's `_lid`: the server's figure
// of each product kept and the position that figure stands at (the product row's change number),
// which the sender lays, its rows still waiting counted on top (`figures`); and the rows stored
// under another key than the one they came with, each with the key it holds (`cles`), which the
// sender takes.
void repondreProduits(zolt::SqliteDb& db, const QString& idm, const QList<QJsonObject>& stockees, const QHash<qsizetype, QString>& cles,
                      QJsonObject& reponse)
{
    QJsonArray figures;
    for (qsizetype i = 0; i < stockees.size(); ++i) {
        const QString iu = cles.contains(i) ? cles.value(i) : texte(stockees.at(i).value(QStringLiteral("iu")));
        const zolt::Lignes l = db.query(QStringLiteral("SELECT json_extract(donnees, '$.qte') AS qte, num FROM sync_lignes "
                                                       "WHERE tbl = 'produits' AND idm = ? AND iu = ?"),
                                        {idm, iu});
        if (l.isEmpty() || l.first().value(QStringLiteral("qte")).isNull()) continue;
        figures.append(QJsonObject{{"_lid", stockees.at(i).value(QStringLiteral("_lid"))},
                                   {"iu", iu},
                                   {"qte", l.first().value(QStringLiteral("qte")).toDouble()},
                                   {"_num", l.first().value(QStringLiteral("num")).toLongLong()}});
    }
    if (!figures.isEmpty()) reponse.insert(QStringLiteral("figures"), figures);
    if (!cles.isEmpty()) {
        QJsonArray a;
        for (auto it = cles.cbegin(); it != cles.cend(); ++it) a.append(QJsonObject{{"_lid", stockees.at(it.key()).value(QStringLiteral("_lid"))}, {"iu", it.value()}});
        reponse.insert(QStringLiteral("cles"), a);
    }
}

// What a store of movement or sale rows answers their sender: the server's figure of each product
// the rows stored name (under the code their product holds here), at its position, by the
// product's branch, code and key, with the `_lid` of each row sent that names it (`figures`): the
// sender lays it as it lays a product's, its rows still waiting counted on top, once every one of
// those rows is acknowledged, so that a count the server works again because of them shows at
// once on the sender.
void repondreFiguresDesLignes(zolt::SqliteDb& db, const QString& table, const QString& idm, const QList<QJsonObject>& lignes, QJsonObject& reponse)
{
    QHash<QPair<QString, QString>, QJsonArray> touches;
    // Each row's stored code, all in one statement (each key found by the table's own), in the
    // order the rows came.
    QList<qsizetype> rangs;
    QJsonArray ius;
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        const QString iu = texte(lignes.at(i).value(QStringLiteral("iu")));
        if (cleVide(iu)) continue;
        rangs << i;
        ius.append(iu);
    }
    if (!rangs.isEmpty())
        db.parcourir(QStringLiteral("SELECT j.key, l.id_suc, l.barcode FROM json_each(?1) j CROSS JOIN sync_lignes l "
                                    "WHERE l.tbl = ?2 AND l.idm = ?3 AND l.iu = j.value AND l.barcode IS NOT NULL ORDER BY j.key"),
                     {QString::fromUtf8(QJsonDocument(ius).toJson(QJsonDocument::Compact)), table, idm}, [&](sqlite3_stmt* st) {
                         touches[{zolt::texteOuVideDeColonne(st, 1), zolt::texteOuVideDeColonne(st, 2)}].append(
                             lignes.at(rangs.at(sqlite3_column_int64(st, 0))).value(QStringLiteral("_lid")));
                     });
    QJsonArray figures;
    for (auto it = touches.cbegin(); it != touches.cend(); ++it) {
        const auto& [suc, bc] = it.key();
        const zolt::Lignes l = db.query(QStringLiteral("SELECT iu, json_extract(donnees, '$.qte') AS qte, num FROM sync_lignes "
                                                       "WHERE tbl = 'produits' AND idm = ? AND id_suc = ? AND barcode = ? ORDER BY rowid LIMIT 1"),
                                        {idm, suc, bc});
        if (l.isEmpty() || l.first().value(QStringLiteral("qte")).isNull()) continue;
        figures.append(QJsonObject{{"id_suc", suc},
                                   {"barcode", bc},
                                   {"iu", l.first().value(QStringLiteral("iu")).toString()},
                                   {"qte", l.first().value(QStringLiteral("qte")).toDouble()},
                                   {"_num", l.first().value(QStringLiteral("num")).toLongLong()},
                                   {"_lids", it.value()}});
    }
    if (!figures.isEmpty()) reponse.insert(QStringLiteral("figures"), figures);
}

Reponse envoi(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString table = tableDeSync(action);
    if (table.isEmpty()) return Reponse::erreur(QStringLiteral("Action inconnue : ") + action);
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ(QStringLiteral("data")).toUtf8());
    if (!doc.isArray()) return Reponse::erreur(QStringLiteral("data invalide"));

    const auto panne = prendrePanne(s, QStringLiteral("api_auto_sync.php"), action);
    if (panne && panne->type == Panne::Type::CouperAvant) return Reponse::coupure();
    if (panne && panne->type == Panne::Type::NonJson) return Reponse::brut("<html>Erreur interne</html>", "text/html");
    if (panne && panne->type == Panne::Type::StatutErreur) return Reponse::erreur(QStringLiteral("base du serveur indisponible"));

    QJsonArray acked, rejected;
    QList<QJsonObject> aStocker;
    QHash<qsizetype, QString> cles;
    for (const auto& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QJsonValue lid = o.value(QStringLiteral("_lid"));
        if (panne && panne->type == Panne::Type::Rejeter && panne->lids.contains(qint64(lid.toDouble()))) {
            rejected.append(QJsonObject{{"_lid", lid}, {"reason", "ligne refusée par le serveur"}});
            continue;
        }
        if (cleVide(texte(o.value(QStringLiteral("iu"))))) {
            rejected.append(QJsonObject{{"_lid", lid}, {"reason", "iu manquant"}});
            continue;
        }
        aStocker << o;
        acked.append(lid);
    }
    zolt::SqliteDb& db = magasin(s);
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (const GardienTable g = gardiens().value(table)) g(s, table, idm, aStocker);
        else ecrire(db, table, idm, aStocker, &cles);
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        db.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    if (panne && panne->type == Panne::Type::AckPartiel) {
        while (acked.size() > panne->nombre) acked.removeLast();
    }
    if (panne && panne->type == Panne::Type::AckInconnu)
        for (qint64 id : panne->lids) acked.append(id);
    QJsonObject reponse{{"status", "success"}, {"acked", acked}, {"rejected", rejected}};
    // The answer's figures read a row or two per row sent: in one read of the store, not one each.
    db.pointDeSauvegarde(QStringLiteral("sync_reponse"), [&] {
        if (table == QLatin1String("produits")) repondreProduits(db, idm, aStocker, cles, reponse);
        else if (table == QLatin1String("entre_sorties") || table == QLatin1String("ventes")) repondreFiguresDesLignes(db, table, idm, aStocker, reponse);
    });
    return appliquerPanneReponse(panne, reponse);
}

const QList<QPair<QString, QString>>& fluxJournal()
{
    static const QList<QPair<QString, QString>> f = {{"v", "ventes"}, {"e", "entre_sorties"}, {"p", "produits"}};
    return f;
}

Reponse journalDepuis(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    const QString idsuc = r.champ(QStringLiteral("id_suc"));
    const int taille = etat(s).taillePage;
    const QJsonObject curseur = QJsonDocument::fromJson(r.champ(QStringLiteral("curseur")).toUtf8()).object();
    zolt::SqliteDb& db = magasin(s);
    QJsonObject reponse{{"status", "success"}, {"maintenant", maintenant()}};
    QJsonObject suivant;
    bool tronque = false;
    for (const auto& [cle, table] : fluxJournal()) {
        const QJsonArray position = curseur.value(cle).toArray();
        const qint64 depuis = position.size() == 2 ? qint64(position.at(1).toDouble()) : 0;
        const zolt::Lignes lignes = db.query(QStringLiteral("SELECT rowid, donnees, num, num_etat, num_avant, effet_avant, etats_avant, maj FROM sync_lignes WHERE idm = ? AND tbl = ? AND id_suc = ? "
                                                            "AND num > ? ORDER BY num LIMIT ?"),
                                             {idm, table, idsuc, depuis, taille + 1});
        QJsonArray rangs;
        for (int i = 0; i < std::min<int>(taille, lignes.size()); ++i) rangs.append(ligneDeStockServie(lignes[i]));
        if (lignes.size() > taille) tronque = true;
        reponse.insert(table == QLatin1String("entre_sorties") ? QStringLiteral("entrees") : table, rangs);
        if (!rangs.isEmpty()) {
            const auto& der = lignes[int(rangs.size()) - 1];
            suivant.insert(cle, QJsonArray{der.value(QStringLiteral("maj")).toString(), der.value(QStringLiteral("num")).toLongLong()});
        } else {
            suivant.insert(cle, position.size() == 2 ? position : QJsonArray{QStringLiteral("2000-01-01 00:00:00"), 0});
        }
    }
    reponse.insert(QStringLiteral("tronque"), tronque);
    reponse.insert(QStringLiteral("curseur"), suivant);
    const auto panne = prendrePanne(s, QStringLiteral("api_dashboard_import.php"), QStringLiteral("get_journal_depuis"));
    if (panne && panne->type == Panne::Type::NonJson) return Reponse::brut("Fatal error", "text/html");
    if (panne && panne->type == Panne::Type::StatutErreur) return Reponse::erreur(QStringLiteral("base du serveur indisponible"));
    if (panne && (panne->type == Panne::Type::CouperAvant || panne->type == Panne::Type::CouperApres)) return Reponse::coupure();
    return appliquerPanneReponse(panne, reponse);
}

Reponse sentinelle(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    const QString idsuc = r.champ(QStringLiteral("id_suc"));
    zolt::SqliteDb& db = magasin(s);
    QJsonObject max;
    for (const auto& [cle, table] : fluxJournal()) {
        if (!r.champ(QStringLiteral("cles")).split(',').contains(cle)) continue;
        const QVariant m = db.scalaire(QStringLiteral("SELECT MAX(maj) FROM sync_lignes WHERE idm = ? AND tbl = ? AND id_suc = ?"), {idm, table, idsuc});
        max.insert(cle, m.isNull() ? QJsonValue() : QJsonValue(m.toString()));
    }
    return Reponse::json({{"status", "success"}, {"max", max}});
}

bool dansFenetre(const QJsonObject& o, const Requete& r)
{
    const QString debut = r.champ(QStringLiteral("start_date"));
    const QString fin = r.champ(QStringLiteral("end_date"));
    if (debut.isEmpty() || !o.contains(QStringLiteral("date_operation"))) return true;
    const QString jour = o.value(QStringLiteral("date_operation")).toString().left(10);
    return jour >= debut && (fin.isEmpty() || jour <= fin);
}

// Where the last page of a paged read ended: the offset after it and its last row.
struct SuiteDeLecture {
    qint64 fin = -1;
    qint64 dernier = 0;
};

QHash<QString, SuiteDeLecture>& suitesDeLecture()
{
    static QHash<QString, SuiteDeLecture> h;
    return h;
}

Reponse lecture(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm"));
    const QString idsuc = r.champ(QStringLiteral("id_suc"));
    if (action == QLatin1String("get_journal_depuis")) return journalDepuis(r, s);
    if (action == QLatin1String("sentinelle")) return sentinelle(r, s);
    const bool depuis = action == QLatin1String("get_produits_depuis");
    const QString table = depuis ? QStringLiteral("produits") : tableDeLecture(action);
    if (table.isEmpty() || idm.isEmpty()) return Reponse::erreur(QStringLiteral("Action inconnue : ") + action);
    QString sql = QStringLiteral("SELECT rowid, donnees, num, num_etat, num_avant, effet_avant, etats_avant FROM sync_lignes WHERE idm = ? AND tbl = ?");
    QVariantList args{idm, table};
    const bool stock = tableDeStock(table);
    if (!idsuc.isEmpty()) {
        sql += QStringLiteral(" AND (id_suc = ? OR COALESCE(id_suc, '') = '')");
        args << idsuc;
    }
    if (depuis) {
        sql += QStringLiteral(" AND maj > ?");
        args << r.champ(QStringLiteral("depuis"));
    }
    // Rows in the order of their server number; `offset` and `limit` page through them.
    const bool pagine = !r.champ(QStringLiteral("limit")).isEmpty();
    qint64 offset = std::max<qint64>(0, r.champ(QStringLiteral("offset")).toLongLong());
    const qint64 limite = r.champ(QStringLiteral("limit")).toLongLong();
    const bool filtreProduits = table == QLatin1String("produits") && !depuis && action == QLatin1String("get_produits");
    sql += QStringLiteral(" ORDER BY rowid");
    SuiteDeLecture* suite = nullptr;
    bool enSuite = false;
    if (pagine && !filtreProduits) {
        // The period's window (`dansFenetre`) decided in the statement, so that a page reads its
        // own rows only instead of every row before it: a row without a date is in it, one whose
        // date is not a text is not.
        const QString debut = r.champ(QStringLiteral("start_date")), fin = r.champ(QStringLiteral("end_date"));
        if (!debut.isEmpty()) {
            const QString jour = QStringLiteral("substr(json_extract(donnees, '$.date_operation'), 1, 10)");
            sql.insert(sql.indexOf(QStringLiteral(" ORDER BY")),
                       QStringLiteral(" AND (json_type(donnees, '$.date_operation') IS NULL OR (json_type(donnees, '$.date_operation') = 'text' "
                                      "AND %1 >= ? AND (? = '' OR %1 <= ?)))")
                           .arg(jour));
            args << debut << fin << fin;
        }
        // A page asked where the previous one of the same read ended goes on after that page's
        // last row instead of stepping again over every row before it.
        QString cle = QString::number(quintptr(&s)) + QLatin1Char('|') + sql;
        for (const auto& a : std::as_const(args)) cle += QLatin1Char('|') + a.toString();
        suite = &suitesDeLecture()[cle];
        enSuite = offset > 0 && suite->fin == offset;
        if (enSuite) {
            sql.insert(sql.indexOf(QStringLiteral(" ORDER BY")), QStringLiteral(" AND rowid > ?"));
            args << suite->dernier;
        }
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        args << std::max<qint64>(0, limite) << (enSuite ? 0 : offset);
        suite->fin = offset;   // counted on below over the page's rows
        offset = 0;
    }
    QJsonArray data;
    qint64 rang = 0;
    const zolt::Lignes lignes = magasin(s).query(sql, args);
    if (suite && lignes.isEmpty() && !enSuite) suite->fin = -1;   // no row to go on after
    for (const auto& l : lignes) {
        if (suite) {
            ++suite->fin;
            suite->dernier = l.value(QStringLiteral("rowid")).toLongLong();
        }
        const QJsonObject o = stock ? ligneDeStockServie(l) : ligneServie(l);
        if (filtreProduits && texte(o.value(QStringLiteral("status"))) != QLatin1String("0") && o.contains(QStringLiteral("status")))
            continue;
        if (!dansFenetre(o, r)) continue;
        if (pagine && (rang++ < offset || data.size() >= limite)) continue;
        data.append(o);
    }
    const auto panne = prendrePanne(s, QStringLiteral("api_dashboard_import.php"), action);
    if (panne && panne->type == Panne::Type::NonJson) return Reponse::brut("<html><body>Fatal error</body></html>", "text/html");
    if (panne && panne->type == Panne::Type::StatutErreur) return Reponse::erreur(QStringLiteral("base du serveur indisponible"));
    if (panne && panne->type == Panne::Type::CouperAvant) return Reponse::coupure();
    return appliquerPanneReponse(panne, {{"status", "success"}, {"data", data}, {"tronque", false}, {"maintenant", maintenant()}});
}

Reponse references(const Requete& r, ServeurDemo& s)
{
    if (r.champ(QStringLiteral("action")) != QLatin1String("get_refs_depuis")) return Reponse::erreur(QStringLiteral("Action inconnue"));
    const QString idm = r.champ(QStringLiteral("idm"));
    const QString idsuc = r.champ(QStringLiteral("id_suc"));
    const QStringList cles = r.champ(QStringLiteral("cles")).split(',', Qt::SkipEmptyParts);
    const qint64 depuis = qint64(QJsonDocument::fromJson(r.champ(QStringLiteral("curseur")).toUtf8()).object().value(QStringLiteral("n")).toDouble());
    const int taille = etat(s).taillePage;
    QStringList marques;
    QVariantList args{idm, idsuc, depuis};
    for (const auto& c : cles) {
        marques << QStringLiteral("?");
        args << c;
    }
    if (cles.isEmpty()) return Reponse::json({{"status", "success"}, {"tables", QJsonObject()}, {"tronque", false}});
    args << taille + 1;
    const zolt::Lignes lignes = magasin(s).query(
        QStringLiteral("SELECT rowid, tbl, donnees, num FROM sync_lignes WHERE idm = ? AND (id_suc = ? OR COALESCE(id_suc, '') = '') AND num > ? "
                       "AND tbl IN (%1) ORDER BY num LIMIT ?")
            .arg(marques.join(',')),
        args);
    QJsonObject tables;
    qint64 dernier = depuis;
    for (int i = 0; i < std::min<int>(taille, lignes.size()); ++i) {
        const QString t = lignes[i].value(QStringLiteral("tbl")).toString();
        QJsonObject m = tables.value(t).toObject();
        QJsonArray rangs = m.value(QStringLiteral("rows")).toArray();
        rangs.append(ligneServie(lignes[i]));
        m.insert(QStringLiteral("rows"), rangs);
        m.insert(QStringLiteral("identite"), QJsonArray{"iu", "idm", "id_suc"});
        tables.insert(t, m);
        dernier = lignes[i].value(QStringLiteral("num")).toLongLong();
    }
    const auto panne = prendrePanne(s, QStringLiteral("api_refs_sync.php"), QStringLiteral("get_refs_depuis"));
    if (panne && panne->type == Panne::Type::NonJson) return Reponse::brut("Fatal error", "text/html");
    if (panne && panne->type == Panne::Type::StatutErreur) return Reponse::erreur(QStringLiteral("base du serveur indisponible"));
    return appliquerPanneReponse(panne, {{"status", "success"}, {"tables", tables}, {"tronque", lignes.size() > taille},
                                         {"curseur", QJsonObject{{"n", dernier}}}});
}

bool cleAcceptee(const QString& attendue, const QString& recue)
{
    if (attendue.isEmpty() || attendue.size() != recue.size()) return false;
    int diff = 0;
    for (int i = 0; i < attendue.size(); ++i) diff |= attendue[i].unicode() ^ recue[i].unicode();
    return diff == 0;
}

Reponse reancrer(const Requete& r, ServeurDemo& s)
{
    if (!cleAcceptee(etat(s).cleReancrage, r.champ(QStringLiteral("cle")))) return Reponse::erreur(QStringLiteral("Clé refusée"));
    const QString idm = r.champ(QStringLiteral("idm"));
    const QString idsuc = r.champ(QStringLiteral("id_suc"));
    zolt::SqliteDb& db = magasin(s);
    int crees = 0, existantes = 0, zero = 0, inconnus = 0;
    for (const auto& v : QJsonDocument::fromJson(r.champ(QStringLiteral("lignes")).toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        // A device's figure sent under a code its product gave up is that product's.
        const QString bc = codes::codeActuel(db, idm, idsuc, texte(o.value(QStringLiteral("barcode"))));
        bool connu = false;
        for (const auto& l : db.query(QStringLiteral("SELECT donnees FROM sync_lignes WHERE idm = ? AND tbl = 'produits' AND id_suc = ?"), {idm, idsuc}))
            if (texte(QJsonDocument::fromJson(l.value("donnees").toByteArray()).object().value("barcode")) == bc) connu = true;
        if (!connu)
            ++inconnus;
        else if (o.value(QStringLiteral("stock_client")).toDouble() == 0)
            ++zero;
        else if (db.execute(QStringLiteral("INSERT OR IGNORE INTO sync_ancrages VALUES (?, ?, ?)"), {idm, idsuc, bc}) == 0)
            ++existantes;
        else
            ++crees;
    }
    return Reponse::json({{"status", "success"}, {"crees", crees}, {"ignores_baseline_existante", existantes},
                          {"ignores_delta_zero", zero}, {"ignores_produit_inconnu", inconnus}});
}

Reponse recalculerCache(const Requete& r, ServeurDemo& s)
{
    if (!cleAcceptee(etat(s).cleCache, r.champ(QStringLiteral("cle")))) return Reponse::erreur(QStringLiteral("Clé refusée"));
    const int n = magasin(s).scalaire(QStringLiteral("SELECT COUNT(*) FROM sync_lignes WHERE idm = ? AND tbl = 'produits'"),
                                      {r.champ(QStringLiteral("idm"))})
                      .toInt();
    return Reponse::json({{"status", "success"}, {"produits_realignes", n}});
}

Reponse entretien(const Requete& r, ServeurDemo& s)
{
    if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    const auto panne = prendrePanne(s, QStringLiteral("maintenance_coherence.php"), {});
    if (panne && panne->type == Panne::Type::Erreur500Apres) return Reponse::erreur(QStringLiteral("panne"), 500);
    return Reponse::json({{"status", "success"}, {"reports", 0}, {"ancrages", 0}, {"lignes", 0}, {"categories", 0}, {"produits", 0},
                          {"differents", 0}, {"recalcules", 0}, {"complet", true}});
}

// What the rows of codes no product row holds moved, kept apart for the product that comes to hold
// the code, laid again for the codes of `codes` ([branch, code] each) from the rows of each code the
// store holds now: after a deletion it counts none of the rows that are gone. A code a product row
// holds keeps nothing apart (its product's figure took it).
void reposerEffetsSansProduit(zolt::SqliteDb& db, const QString& idm, const QJsonArray& codes)
{
    if (codes.isEmpty()) return;
    const QString liste = QString::fromUtf8(QJsonDocument(codes).toJson(QJsonDocument::Compact));
    // Each code named found by the index of the effects kept apart, not each of the merchant's walked.
    db.execute(QStringLiteral("DELETE FROM sync_effets_sans_produit WHERE idm = ?1 AND (id_suc, barcode) IN "
                              "(SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each(?2))"),
               {idm, liste});
    db.execute(QStringLiteral("INSERT INTO sync_effets_sans_produit (idm, id_suc, barcode, d) SELECT ?1, c.suc, c.bc, c.d FROM "
                              "(SELECT m.suc AS suc, m.bc AS bc, (SELECT COALESCE(SUM(l.effet), 0) FROM sync_lignes l WHERE l.idm = ?1 "
                              "AND l.tbl IN ('ventes', 'entre_sorties') AND l.barcode = m.bc AND COALESCE(l.id_suc, '') = m.suc) AS d "
                              "FROM (SELECT DISTINCT json_extract(value, '$[0]') AS suc, json_extract(value, '$[1]') AS bc FROM json_each(?2)) m "
                              "WHERE NOT EXISTS (SELECT 1 FROM sync_lignes p WHERE p.idm = ?1 AND p.tbl = 'produits' AND p.id_suc = m.suc "
                              "AND p.barcode = m.bc)) c WHERE ABS(c.d) >= 0.00005"),
               {idm, liste});
}

// The merchant's rows of a table leave the store. They leave through their table's rule of
// figures first, as deleted rows (status "1", marked so in place): the holders whose figures they
// fed (an invoice's paid amount, a learner's paid fee, an enrolment's paid total) take them again
// from the rows that stay, by the same rule a write meets; then the rows go. A product's stock
// figure stays as it was: after a purge of sales or movements the devices lay each product a new
// opening balance so that it keeps its stock, and the server's figure is that stock's account. What
// the rows moved of codes no product row holds is laid again from the rows that stay.
void retirerTable(zolt::SqliteDb& db, const QString& idm, const QString& table)
{
    db.pointDeSauvegarde(QStringLiteral("sync_retirer"), [&] {
        if (reglesFigures().contains(table)) {
            QList<QJsonObject> partantes;
            for (const auto& l : db.query(QStringLiteral("SELECT donnees FROM sync_lignes WHERE idm = ? AND tbl = ?"), {idm, table})) {
                QJsonObject o = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toByteArray()).object();
                o.insert(QStringLiteral("status"), QStringLiteral("1"));
                partantes << o;
            }
            if (!partantes.isEmpty())
                selonRegle(db, table, idm, partantes, [&](const QList<QJsonObject>& marquees) {
                    QJsonArray cles;
                    for (const QJsonObject& o : marquees) cles.append(texte(o.value(QStringLiteral("iu"))));
                    db.execute(QStringLiteral("UPDATE sync_lignes SET donnees = json_set(donnees, '$.status', '1') WHERE tbl = ?1 AND idm = ?2 "
                                              "AND iu IN (SELECT value FROM json_each(?3))"),
                               {table, idm, QString::fromUtf8(QJsonDocument(cles).toJson(QJsonDocument::Compact))});
                });
        }
        QJsonArray codes;
        if (tableDeStock(table))
            for (const auto& l : db.query(QStringLiteral("SELECT DISTINCT COALESCE(id_suc, '') AS suc, barcode FROM sync_lignes WHERE idm = ? AND tbl = ? "
                                                         "AND barcode IS NOT NULL"),
                                          {idm, table}))
                codes.append(QJsonArray{l.value(QStringLiteral("suc")).toString(), l.value(QStringLiteral("barcode")).toString()});
        db.execute(QStringLiteral("DELETE FROM sync_lignes WHERE idm = ? AND tbl = ?"), {idm, table});
        reposerEffetsSansProduit(db, idm, codes);
    });
}

// The purge scripts: the merchant's rows of the named tables (every table, none named) leave the
// store, each table by the one road of deletion. Only a request with the installation's purge key
// is obeyed.
Reponse purger(const Requete& r, ServeurDemo& s, const QString& script, const QStringList& tables)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    if (!cleAcceptee(etat(s).clePurge, r.champ(QStringLiteral("cle")))) return Reponse::erreur(QStringLiteral("Clé refusée"));
    const auto panne = prendrePanne(s, script, {});
    if (panne && panne->type == Panne::Type::CouperAvant) return Reponse::coupure();
    if (panne && panne->type == Panne::Type::NonJson) return Reponse::brut("<html><body>Erreur interne</body></html>", "text/html");
    if (panne && panne->type == Panne::Type::StatutErreur) return Reponse::erreur(QStringLiteral("base du serveur indisponible"));
    zolt::SqliteDb& db = magasin(s);
    if (tables.isEmpty()) {
        db.pointDeSauvegarde(QStringLiteral("sync_purge"), [&] {
            for (const auto& l : db.query(QStringLiteral("SELECT DISTINCT tbl FROM sync_lignes WHERE idm = ?"), {idm}))
                retirerTable(db, idm, l.value(QStringLiteral("tbl")).toString());
        });
    } else if (tables == QStringList{QStringLiteral("stock")}) {
        // Every product's figure is set to zero, each product row numbered again: its figure now
        // counts every row stored before it.
        db.pointDeSauvegarde(QStringLiteral("sync_stock_zero"), [&] {
            Compteur n(db);
            const QString quand = maintenant();
            for (const auto& l : db.query(QStringLiteral("SELECT rowid FROM sync_lignes WHERE tbl = 'produits' AND idm = ?"), {idm}))
                db.execute(QStringLiteral("UPDATE sync_lignes SET donnees = json_set(donnees, '$.qte', 0, '$.tot_pa', 0, '$.tot_pv', 0), num = ?, maj = ? "
                                          "WHERE rowid = ?"),
                           {n.suivant(), quand, l.value(QStringLiteral("rowid"))});
            n.enregistrer();
        });
    } else {
        db.pointDeSauvegarde(QStringLiteral("sync_purge"), [&] {
            for (const auto& t : tables) retirerTable(db, idm, t);
        });
    }
    return appliquerPanneReponse(panne, {{"status", "success"}, {"message", "Données purgées"}});
}

Reponse commandePannes(const Requete& r, ServeurDemo& s)
{
    if (!etat(s).commandes) return Reponse::erreur(QStringLiteral("Script inconnu : ") + r.chemin, 404);
    const QJsonObject o = r.json;
    if (o.value(QStringLiteral("vider")).toBool()) viderPannes(s);
    if (o.contains(QStringLiteral("taille_page"))) definirTaillePage(s, o.value(QStringLiteral("taille_page")).toInt());
    if (o.contains(QStringLiteral("type"))) {
        static const QHash<QString, Panne::Type> types = {
            {"couper_avant", Panne::Type::CouperAvant}, {"erreur_500_apres", Panne::Type::Erreur500Apres},
            {"couper_apres", Panne::Type::CouperApres}, {"retenir_apres", Panne::Type::RetenirApres},
            {"non_json", Panne::Type::NonJson},         {"statut_erreur", Panne::Type::StatutErreur},
            {"ack_partiel", Panne::Type::AckPartiel},   {"rejeter", Panne::Type::Rejeter},
            {"ack_inconnu", Panne::Type::AckInconnu}};
        const QString nom = o.value(QStringLiteral("type")).toString();
        if (!types.contains(nom)) return Reponse::erreur(QStringLiteral("type de panne inconnu"));
        Panne p;
        p.type = types.value(nom);
        p.secondes = o.value(QStringLiteral("secondes")).toInt();
        p.nombre = o.value(QStringLiteral("nombre")).toInt();
        p.fois = std::max(1, o.value(QStringLiteral("fois")).toInt(1));
        p.sauter = std::max(0, o.value(QStringLiteral("sauter")).toInt());
        for (const auto& v : o.value(QStringLiteral("lids")).toArray()) p.lids << qint64(v.toDouble());
        ajouterPanne(s, o.value(QStringLiteral("script")).toString(), o.value(QStringLiteral("action")).toString(), p);
    }
    return Reponse::json({{"status", "success"}});
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_auto_sync.php"), envoi);
    s.route(QStringLiteral("/zolt/mob/api_dashboard_import.php"), lecture);
    s.route(QStringLiteral("/zolt/mob/api_refs_sync.php"), references);
    s.route(QStringLiteral("/zolt/mob/reancrer_baseline.php"), reancrer);
    s.route(QStringLiteral("/zolt/mob/recalc_cache_stock.php"), recalculerCache);
    s.route(QStringLiteral("/zolt/mob/maintenance_coherence.php"), entretien);
    s.route(QStringLiteral("/zolt/test/pannes.php"), commandePannes);
    const QList<QPair<QString, QStringList>> purges = {{"restaurer.php", {}},
                                                        {"restaurerventes.php", {"ventes", "journaliers"}},
                                                        {"restaurerclients.php", {"clients", "journaliers"}},
                                                        {"restaurerentrees.php", {"entre_sorties"}},
                                                        {"restaurerproduit.php", {"produits"}},
                                                        {"restaurerstock.php", {"stock"}}};
    for (const auto& purge : purges) {
        const QString script = purge.first;
        const QStringList tables = purge.second;
        s.route(QStringLiteral("/zolt/mob/") + script,
                [script, tables](const Requete& r, ServeurDemo& serveur) { return purger(r, serveur, script, tables); });
    }
    const QString reancrage = qEnvironmentVariable("ZOLT_DEMO_CLE_REANCRAGE");
    const QString cache = qEnvironmentVariable("ZOLT_DEMO_CLE_CACHE_STOCK");
    etat(s) = EtatSync{};
    etat(s).cleReancrage = reancrage;
    etat(s).cleCache = cache;
    etat(s).clePurge = qEnvironmentVariable("ZOLT_DEMO_CLE_PURGE");
});
}

void ajouterPanne(ServeurDemo& s, const QString& script, const QString& action, const Panne& p)
{
    etat(s).pannes[script + '|' + action].append(p);
}

void viderPannes(ServeurDemo& s) { etat(s).pannes.clear(); }
void definirTaillePage(ServeurDemo& s, int taille) { etat(s).taillePage = std::max(1, taille); }
void definirClesEntretien(ServeurDemo& s, const QString& reancrage, const QString& cacheStock)
{
    etat(s).cleReancrage = reancrage;
    etat(s).cleCache = cacheStock;
}
void definirClePurge(ServeurDemo& s, const QString& cle) { etat(s).clePurge = cle; }
void activerCommandesPannes(ServeurDemo& s, bool actif) { etat(s).commandes = actif; }

QList<QJsonObject> lignesStockees(ServeurDemo& s, const QString& table, const QString& idm)
{
    QList<QJsonObject> r;
    for (const auto& l : magasin(s).query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE tbl = ? AND idm = ? ORDER BY num"), {table, idm}))
        r << ligneServie(l);
    return r;
}

int nombreEnregistrements(ServeurDemo& s, const QString& table, const QString& idm)
{
    return magasin(s).scalaire(QStringLiteral("SELECT COUNT(*) FROM sync_lignes WHERE tbl = ? AND idm = ?"), {table, idm}).toInt();
}

void stockerLignes(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes)
{
    zolt::SqliteDb& db = magasin(s);
    ecrire(db, table, idm, lignes);
}

void stockerLignesAvecCle(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes)
{
    QList<QJsonObject> gardees;
    for (const QJsonObject& o : lignes)
        if (!cleVide(texte(o.value(QStringLiteral("iu"))))) gardees << o;
    if (!gardees.isEmpty()) stockerLignes(s, table, idm, gardees);
}

void stockerProduitsEtRepondre(ServeurDemo& s, const QString& idm, const QList<QJsonObject>& lignes, QJsonObject& reponse)
{
    QList<QJsonObject> gardees;
    for (QJsonObject o : lignes) {
        if (cleVide(texte(o.value(QStringLiteral("iu"))))) continue;
        if (!o.contains(QStringLiteral("_lid")) && o.contains(QStringLiteral("id"))) o.insert(QStringLiteral("_lid"), o.value(QStringLiteral("id")));
        gardees << o;
    }
    if (gardees.isEmpty()) return;
    zolt::SqliteDb& db = magasin(s);
    QHash<qsizetype, QString> cles;
    ecrire(db, QStringLiteral("produits"), idm, gardees, &cles);
    repondreProduits(db, idm, gardees, cles, reponse);
}

void repondreFiguresDesLignes(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes, QJsonObject& reponse)
{
    QList<QJsonObject> nommees = lignes;
    for (QJsonObject& o : nommees)
        if (!o.contains(QStringLiteral("_lid")) && o.contains(QStringLiteral("id"))) o.insert(QStringLiteral("_lid"), o.value(QStringLiteral("id")));
    repondreFiguresDesLignes(magasin(s), table, idm, nommees, reponse);
}

void stockerSansRanimer(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes)
{
    zolt::SqliteDb& db = magasin(s);
    const auto supprimee = [](const QJsonValue& v) { return texte(v) == QLatin1String("1"); };
    QList<QJsonObject> gardees;
    for (const QJsonObject& o : lignes) {
        if (!supprimee(o.value(QStringLiteral("status")))) {
            const zolt::Lignes l = db.query(QStringLiteral("SELECT donnees FROM sync_lignes WHERE tbl = ? AND idm = ? AND iu = ?"),
                                            {table, idm, texte(o.value(QStringLiteral("iu")))});
            if (!l.isEmpty() &&
                supprimee(QJsonDocument::fromJson(l.first().value(QStringLiteral("donnees")).toByteArray()).object().value(QStringLiteral("status"))))
                continue;
        }
        gardees << o;
    }
    ecrire(db, table, idm, gardees);
}

void confierTable(const QString& table, GardienTable gardien) { gardiens().insert(table, gardien); }

void tenirFigures(const QString& table, RegleFigures regle) { reglesFigures().insert(table, regle); }

void stockerDans(zolt::SqliteDb& magasinDeLignes, const QString& table, const QString& idm, const QList<QJsonObject>& lignes)
{
    if (!lignes.isEmpty()) ecrire(magasinDeLignes, table, idm, lignes);
}

std::optional<QJsonObject> ligneStockee(zolt::SqliteDb& magasinDeLignes, const QString& table, const QString& idm, const QString& iu)
{
    const zolt::Lignes l =
        magasinDeLignes.query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE tbl = ? AND idm = ? AND iu = ?"), {table, idm, iu});
    if (l.isEmpty()) return std::nullopt;
    return ligneServie(l.first());
}

std::optional<QJsonObject> ligneStockee(ServeurDemo& s, const QString& table, const QString& idm, const QString& iu)
{
    const zolt::Lignes l = magasin(s).query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE tbl = ? AND idm = ? AND iu = ?"), {table, idm, iu});
    if (l.isEmpty()) return std::nullopt;
    return ligneServie(l.first());
}

QHash<QString, qint64> numerosStockes(ServeurDemo& s, const QString& table, const QString& idm)
{
    QHash<QString, qint64> r;
    magasin(s).parcourir(QStringLiteral("SELECT iu, num FROM sync_lignes WHERE tbl = ? AND idm = ?"), {table, idm}, [&r](sqlite3_stmt* st) {
        r.insert(zolt::texteOuVideDeColonne(st, 0), zolt::valeurColonne(st, 1).toLongLong());
    });
    return r;
}

QHash<QString, QJsonObject> numerosDeStockStockes(ServeurDemo& s, const QString& table, const QString& idm)
{
    QHash<QString, QJsonObject> r;
    for (const auto& l : magasin(s).query(QStringLiteral("SELECT iu, num, num_etat, num_avant, effet_avant, etats_avant FROM sync_lignes WHERE tbl = ? AND idm = ?"),
                                          {table, idm})) {
        QJsonObject o;
        numerosDeStockServis(o, l);
        r.insert(l.value(QStringLiteral("iu")).toString(), o);
    }
    return r;
}

QList<QJsonObject> lignesDeSuccursale(ServeurDemo& s, const QString& table, const QString& idm, const QString& idsuc)
{
    QList<QJsonObject> r;
    for (const auto& l : magasin(s).query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE idm = ? AND tbl = ? AND id_suc = ? ORDER BY rowid"),
                                          {idm, table, idsuc}))
        r << ligneServie(l);
    return r;
}

void renumeroter(ServeurDemo& s, const QString& table, const QString& idm, const QString& iu)
{
    zolt::SqliteDb& db = magasin(s);
    // Only a stored row is numbered again; the counter moves with it, in the same savepoint.
    db.pointDeSauvegarde(QStringLiteral("sync_renumeroter"), [&] {
        Compteur n(db);
        if (db.execute(QStringLiteral("UPDATE sync_lignes SET num = ?, maj = ? WHERE tbl = ? AND idm = ? AND iu = ?"),
                       {n.suivant(), maintenant(), table, idm, iu}) > 0)
            n.enregistrer();
    });
}
}
