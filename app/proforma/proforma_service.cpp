/*
 * Keeps pro-formas in the local SQLite table, talks to the server's pro-forma API and uploads
 * pending rows. A line's status carries its state: '3' while being built, with the user's
 * identifier in facture; '0' once local::valider gives it its number; '1' once withdrawn. The
 * functions in local find the open lines through one shared condition, ouvertes, and its argument
 * list, so they agree on which lines belong to the current user. checkAnddproforma creates or
 * rebuilds the table that these queries read. Online, appelerApi sends an action and lireResultat
 * turns its answer into figures for the caller.
 */
#include "proforma/proforma_service.h"
#include "proforma/lecture_directe.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/envoi_par_lots.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/schema/tables_v23.h"
#include "services/texte_valeur.h"
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <cmath>

namespace zolt::proforma {

namespace {
const QString cheminApi = QStringLiteral("/zolt/mob/api_proforma.php");

// Year first, with zero padding, so that comparing or sorting the stored text follows the
// calendar.
QString dateDuJour() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }

// Finds the definition by name among the schema's tables. When it is absent this throws, inside
// the try of checkAnddproforma, which then returns false.
const schema::Table& tableProforma()
{
    for (const auto& t : schema::tablesV23())
        if (QLatin1String(t.nom) == QLatin1String("proforma")) return t;
    throw std::logic_error("définition de proforma absente");
}

// The user's open lines: being built (status 3), numbered with the user's identifier, in the
// merchant and branch.
const QString ouvertes = QStringLiteral("status = '3' AND facture = ? AND idm = ? AND id_suc = ?");
// The values for the three placeholders of ouvertes, in the order facture, idm, id_suc. A query
// with placeholders of its own ahead of that condition must put their values ahead of these, as
// ligneOuverte and valider do.
QVariantList argsOuvertes(const Portee& p) { return {p.idOuNo(), p.idm, p.idsuc}; }

// The history reads its numbers, customers, dates and figures from this index alone, in number
// order; the builder's open lines are found by its first four columns. It replaces the narrower
// index an earlier version made on those four.
void assurerIndexHistorique(SqliteDb& db)
{
    // The columns tested for equality come first, then those grouped on, then the figures that are
    // only read: moving them would bring back a sort. IF NOT EXISTS goes by the name alone, so a
    // change of columns has no effect where an index of this name already stands.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_proforma_historique ON proforma "
                           "(idm, id_suc, status, facture, client, date_operation, pv, qte, remise, tva);"
                           "DROP INDEX IF EXISTS idx_proforma_branche"));
}

// An unknown identifier gives an empty map, which local::modifier takes as its reason to write
// nothing.
QVariantMap produitParId(qint64 id)
{
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = ?"), {id});
    return l.isEmpty() ? QVariantMap{} : l.first();
}

// The open line of a product, or an empty map when it has none. Should several exist, the lowest
// id wins, so successive taps and changes land on the same line.
QVariantMap ligneOuverte(const Portee& p, qint64 idProduit)
{
    QVariantList args = argsOuvertes(p);
    // The product's placeholder stands before those of ouvertes, so its value goes first. It is
    // bound as text, the form nouvelleLigne stores.
    args.prepend(QString::number(idProduit));
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM proforma WHERE id_produit = ? AND ") + ouvertes +
                                        QStringLiteral(" ORDER BY id LIMIT 1"),
                                    args);
    return l.isEmpty() ? QVariantMap{} : l.first();
}

// The fields a line receives once, at its creation. Quantity, price, discount, totals and nature
// are left out: ajouter and modifier must add them before inserting. The user's identifier in
// facture is what makes the line match ouvertes until it is numbered.
QVariantMap nouvelleLigne(const Portee& p, const QVariantMap& produit)
{
    const QDateTime t = Horloge::maintenant();
    return {{"produit", texteOuVide(produit.value(QStringLiteral("produit")))},
            {"id_produit", texteOuVide(produit.value(QStringLiteral("id")))},
            {"pa", nombre(produit.value(QStringLiteral("pa")))},
            {"mois", t.toString(QStringLiteral("MM"))},
            {"annee", t.toString(QStringLiteral("yyyy"))},
            {"id_categorie", produit.value(QStringLiteral("id_categorie"))},
            {"facture", p.idOuNo()},
            {"date_operation", dateDuJour()},
            {"user", p.nom.isEmpty() ? QStringLiteral("no") : p.nom},
            {"status", QStringLiteral("3")},
            {"idm", p.idm.isEmpty() ? QStringLiteral("no") : p.idm},
            {"id_suc", p.idsuc.isEmpty() ? QStringLiteral("no") : p.idsuc},
            {"mode_paiement", QStringLiteral("Cash")},
            {"operation", QStringLiteral("Sortie")},
            {"id_user", p.email.isEmpty() ? QStringLiteral("no") : p.email},
            {"barcode", produit.value(QStringLiteral("barcode"))},
            {"iu", nouvelleCle()}};
}

// Writes the quantity together with the totals that depend on it, so that they never disagree
// within one write. The price and the discount are left to the caller, even though the calculation
// carries them.
void appliquer(QVariantMap& m, const CalculLigne& c)
{
    m.insert(QStringLiteral("qte"), c.qte);
    m.insert(QStringLiteral("tot_pa"), c.totPa);
    m.insert(QStringLiteral("tot_pv"), c.totPv);
    m.insert(QStringLiteral("tva"), c.tva);
}
}

double nombre(const QVariant& v)
{
    // A boolean counts as 0 instead of being read as a 1.
    if (v.typeId() == QMetaType::Bool) return 0;
    return nombres::lireNombreStrict(v);
}
// Accepts a number or a number written as text, since the server's fields may come either way.
// Null, booleans, arrays, objects and missing fields give 0.
double nombre(const QJsonValue& v)
{
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) return nombres::lireNombreStrict(v.toString());
    return 0;
}

// Whole values keep one decimal and others take the shortest digits that read back to the same
// value: 3 gives "3.0", 2.75 gives "2.75". Non-finite values and whole ones from 1e15 up go to the
// general form.
QString reelCourt(double v)
{
    if (std::isfinite(v) && v == std::round(v) && std::abs(v) < 1e15) return QString::number(v, 'f', 1);
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Same split as reelCourt, but whole values lose their decimal: 3 gives "3", 2.5 gives "2.5". The
// tests before the cast also keep it valid, as converting a non-finite or too large double to an
// integer is undefined.
QString quantiteCourte(double v)
{
    if (std::isfinite(v) && v == std::round(v) && std::abs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Fourteen digits of date and time followed by four random capitals, eighteen characters in all.
// Within one second the letters alone tell keys apart, among 26^4 = 456976 combinations.
QString nouvelleCle()
{
    QString r = Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (int i = 0; i < 4; ++i) r.append(QChar(u'A' + QRandomGenerator::system()->bounded(26)));
    return r;
}

// A snapshot of the preferences: later changes to them do not reach a Portee already taken. The
// last field is true for the exact text "oui" and false for anything else.
Portee Portee::courante()
{
    auto& pr = PreferencesService::instance().init();
    return {pr.texte(QStringLiteral("id")),   pr.texte(QStringLiteral("nom")),   pr.texte(QStringLiteral("email")),
            pr.texte(QStringLiteral("idm")),  pr.texte(QStringLiteral("idsuc")),
            pr.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui")};
}

// The line after one more unit, with every total worked out again from the product instead of
// added to. With pa 600, pv 1000, tva 18 and an old quantity of 2: quantity 3, totPa 1800, totPv
// 3000, tax 540, discount 0. A fractional quantity is cut first, so 2.7 also becomes 3, and a
// non-finite one restarts at 1.
CalculLigne calculTap(const QVariantMap& produit, double ancienne)
{
    const double n = std::isfinite(ancienne) ? std::trunc(ancienne) + 1 : 1;
    const double pa = nombre(produit.value(QStringLiteral("pa")));
    const double pv = nombre(produit.value(QStringLiteral("pv")));
    const double taux = nombre(produit.value(QStringLiteral("tva")));
    return {n, pv, n * pa, n * pv, n * (pv * taux / 100), 0};
}

// The quantity is taken as given, fractions included, and the discount is per unit on entry but
// for the whole line in the result. With pa 600, tva 18, quantity 2.5, unit discount 50 and pv
// 1000: totPa 1500, totPv 2500, tax 450, discount 125. Neither totPv nor the tax is lowered by the
// discount.
CalculLigne calculModification(const QVariantMap& produit, double qte, double remiseUnitaire, double pv)
{
    const double pa = nombre(produit.value(QStringLiteral("pa")));
    const double taux = nombre(produit.value(QStringLiteral("tva")));
    // The product's rate is a percentage applied to the price entered, not to the product's own
    // price. A zero or negative rate gives no tax.
    const double tvaUnitaire = taux > 0 ? taux * pv / 100 : 0;
    return {qte, pv, pa * qte, pv * qte, tvaUnitaire * qte, qte * remiseUnitaire};
}

// Does in memory, on rows already read, what local::figures asks of SQL. The amount is price plus
// tax, with the discount summed beside it and not subtracted: lines of 2000 + 360 and 1000 + 180
// give 3540.
QHash<qint64, Figures> figuresParProduit(const QList<QVariantMap>& lignes)
{
    QHash<qint64, Figures> r;
    for (const auto& l : lignes) {
        bool ok = false;
        const qint64 id = texteOuVide(l.value(QStringLiteral("id_produit"))).toLongLong(&ok);
        // A line whose product identifier is not a whole number belongs to no card, so it is left
        // out.
        if (!ok) continue;
        Figures& f = r[id];
        f.totalCount += nombre(l.value(QStringLiteral("qte")));
        f.remise += nombre(l.value(QStringLiteral("remise")));
        f.totalMontant += nombre(l.value(QStringLiteral("tot_pv"))) + nombre(l.value(QStringLiteral("tva")));
        const QString n = texteOuVide(l.value(QStringLiteral("nature")));
        // Keeps the greatest text among the product's lines, as MAX(nature) does in
        // local::figures. An empty one never replaces another.
        if (n > f.nature) f.nature = n;
    }
    return r;
}

// The in-memory counterpart of local::total: tax included, discount not subtracted.
double totalOuvert(const QList<QVariantMap>& lignes)
{
    double t = 0;
    for (const auto& l : lignes) t += nombre(l.value(QStringLiteral("tot_pv"))) + nombre(l.value(QStringLiteral("tva")));
    return t;
}

// Returns the server's object only when it reports success; every refusal leaves as an
// ErreurProforma whose text the caller can show. The parameters are taken by value because the
// coroutine outlives the call that started it.
QCoro::Task<QJsonObject> appelerApi(QString action, ChampsFormulaire champs, bool accepterListe)
{
    champs.prepend(qMakePair(QStringLiteral("action"), action));
    // Never sent again: an addition or a validation must not be recorded twice.
    const std::chrono::milliseconds delai = std::chrono::seconds(15);
    const ReponseApi r = co_await ApiHttp::postUnique(cheminApi, champs, delai);
    // Transport first, then the HTTP status: the body is parsed only for a 200, so an error page
    // is reported by its code and not as malformed JSON.
    if (!r.ok) throw ErreurProforma(r.erreur);
    if (r.statutHttp != 200) throw ErreurProforma(QStringLiteral("HTTP ") + QString::number(r.statutHttp));
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(r.corps.trimmed(), &e);
    // A bare array carries no status to check, so it passes only when the caller announced it
    // could take a list. It is wrapped under "data", with "liste" as a mark, so that callers
    // always receive an object.
    if (d.isArray()) {
        if (!accepterListe) throw ErreurProforma(QStringLiteral("Erreur API"));
        co_return QJsonObject{{"data", d.array()}, {"liste", true}};
    }
    if (!d.isObject()) throw ErreurProforma(QStringLiteral("Réponse invalide du serveur : ") + e.errorString());
    const QJsonObject o = d.object();
    // Nothing but the exact text "success" is accepted. A missing or non-text status reads as an
    // empty string and so ends as a refusal, with the server's message if it is text.
    if (o.value(QStringLiteral("status")).toString() == QLatin1String("success")) co_return o;
    const QJsonValue m = o.value(QStringLiteral("message"));
    throw ErreurProforma(m.isString() ? m.toString() : QStringLiteral("Erreur API"));
}

// Creates the table, or rebuilds an existing one on the current definition by copying its rows,
// then records it in the preferences so that later calls return at once. Errors are logged and
// give false instead of being thrown.
bool checkAnddproforma()
{
    auto& prefs = PreferencesService::instance().init();
    if (prefs.getBool(QStringLiteral("proforma_real")).value_or(false)) {
        journal(QStringLiteral("La table 'proforma' est déjà à jour avec qte en REAL."));
        return true;
    }
    try {
        const schema::Table& def = tableProforma();
        SqliteDb& db = bdd().db();
        // Read before the transaction, as it decides between a plain creation and a copy, and
        // later which message is logged.
        const bool existe = db.tableExiste(QStringLiteral("proforma"));
        if (existe) journal(QStringLiteral("Migration de la table 'proforma'..."));
        // The copy and its indexes sort and write every line once: a larger page cache for their
        // time keeps them from spilling to the disk over and over. The connection's own size
        // comes back whatever happens.
        const QVariant cache = db.scalaire(QStringLiteral("PRAGMA cache_size"));
        // A negative cache_size counts kibibytes and not pages: 65536 KiB is 64 MiB.
        db.exec(QStringLiteral("PRAGMA cache_size = -65536"));
        const auto rendreCache = qScopeGuard([&] {
            // The guard runs in a destructor, possibly while another exception is on its way up.
            // One escaping from here would end the program, so a failed restore is ignored.
            try {
                db.exec(QStringLiteral("PRAGMA cache_size = ") + QString::number(cache.toLongLong()));
            } catch (const std::exception&) {
            }
        });
        // SQLite's table changes take part in transactions. Done separately, a stop between the
        // DROP and the RENAME would leave no table named proforma.
        bdd().transaction([&](Transaction& t) {
            const QString creer = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ") + def.definition();
            if (!existe) {
                t.execute(creer.arg(QStringLiteral("proforma")));
            } else {
                // The indexes go with the old table: their text is kept to make them again.
                QStringList index;
                // The earlier narrow index is not made again: the history's index replaces it.
                for (const auto& l : t.rawQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'proforma' "
                                                               "AND sql IS NOT NULL AND name <> 'idx_proforma_branche'")))
                    index << l.value(QStringLiteral("sql")).toString();
                // CREATE TABLE IF NOT EXISTS would silently keep a leftover proforma_new with its
                // own columns and rows, and the copy would be added to them.
                t.execute(QStringLiteral("DROP TABLE IF EXISTS proforma_new"));
                t.execute(creer.arg(QStringLiteral("proforma_new")));
                // Copied by name: an older table with fewer or reordered columns copies right.
                QSet<QString> anciennes;
                for (const auto& l : t.rawQuery(QStringLiteral("PRAGMA table_info(proforma)"))) anciennes << l.value(QStringLiteral("name")).toString();
                QStringList communes;
                // The identifier is copied explicitly, so each line keeps its id and the order
                // that queries sorting by id rely on.
                if (anciennes.contains(QStringLiteral("id"))) communes << QStringLiteral("id");
                // Only columns known to both tables are copied. One that is new in the definition
                // takes its default, and one the definition no longer has is dropped with the old
                // table. The quotes allow names that are also SQL words.
                for (const auto& c : def.colonnes)
                    if (anciennes.contains(QString::fromLatin1(c.nom))) communes << QLatin1Char('"') + QString::fromLatin1(c.nom) + QLatin1Char('"');
                const QString liste = communes.join(QStringLiteral(", "));
                // arg fills both %1 with the same list, so source and target columns pair up
                // whatever their order in each table.
                t.execute(QStringLiteral("INSERT INTO proforma_new (%1) SELECT %1 FROM proforma").arg(liste));
                // The old table must go before the rename, because its name has to be free.
                t.execute(QStringLiteral("DROP TABLE proforma"));
                t.execute(QStringLiteral("ALTER TABLE proforma_new RENAME TO proforma"));
                // The kept statements name proforma, and index names are unique in the database,
                // so they can run only after the old table is gone and the new one bears its name.
                for (const auto& sql : index) t.execute(sql);
            }
            // Shared by both branches. After a copy these indexes may just have been made again
            // from their kept text, which IF NOT EXISTS tolerates.
            t.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_proforma_sync ON proforma (idm, etat)"));
            assurerIndexHistorique(t.db());
        });
        DatabaseService::viderCacheColonnes();
        // Set after the transaction has returned: a failure before this point leaves it unset, and
        // the next call tries again.
        prefs.setBool(QStringLiteral("proforma_real"), true);
        journal(existe ? QStringLiteral("Migration terminée avec succès.") : QStringLiteral("Table 'proforma' créée avec qte en REAL."));
        return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la migration ou création de la table 'proforma': ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// The keys are the column names of produits, so the map can stand in for a database row wherever a
// product is read by name, as in local::ajouter.
QVariantMap ProduitListe::enMap() const
{
    return {{"id", id},   {"produit", produit}, {"barcode", barcode}, {"pa", pa},
            {"pv", pv},   {"qte", qte},         {"tva", tva},         {"nature", nature},
            {"id_categorie", idCategorie}};
}

// The inverse of enMap. Values are given by position, so their order must follow the fields of
// ProduitListe; a missing key leaves an invalid QVariant.
ProduitListe ProduitListe::depuis(const QVariantMap& m)
{
    return {m.value(QStringLiteral("id")),  m.value(QStringLiteral("produit")), m.value(QStringLiteral("barcode")),
            m.value(QStringLiteral("pa")),  m.value(QStringLiteral("pv")),      m.value(QStringLiteral("qte")),
            m.value(QStringLiteral("tva")), m.value(QStringLiteral("nature")),  m.value(QStringLiteral("id_categorie"))};
}

// Adds quantity times price over the lines. Discount and tax are not in it: they stay apart in
// remise and tva.
double FactureChargee::totalHt() const
{
    double t = 0;
    for (const auto& l : lignes) t += nombre(l.value(QStringLiteral("total")));
    return t;
}

// Gives the same five keys per line and the same two sums whether they come from the server or the
// local table, so callers need not know which. Online, refusals arrive as ErreurProforma from
// appelerApi.
QCoro::Task<FactureChargee> chargerFacture(QString facture, QString idm, QString idsuc, bool enLigne)
{
    FactureChargee f;
    if (enLigne) {
        const QString action = QStringLiteral("get_proforma_facture");
        const ChampsFormulaire champs = champsDe("idm", idm, "id_suc", idsuc, "facture", facture);
        // A bare list is refused here, because the discount and tax totals are read beside the
        // data in the object.
        const QJsonObject o = co_await appelerApi(action, champs, false);
        for (const auto& v : o.value(QStringLiteral("data")).toArray()) {
            const QJsonObject l = v.toObject();
            f.lignes.append({{"nature", l.value(QStringLiteral("nature")).toVariant()},
                             {"produit", l.value(QStringLiteral("produit")).toVariant()},
                             {"qte", nombre(l.value(QStringLiteral("qte")))},
                             {"pv", nombre(l.value(QStringLiteral("pv")))},
                             {"total", nombre(l.value(QStringLiteral("total")))}});
        }
        f.remise = nombre(o.value(QStringLiteral("totalRemise")));
        f.tva = nombre(o.value(QStringLiteral("totalTva")));
        co_return f;
    }
    co_await bdd().init();
    const QVariantList args{facture, idm, idsuc};
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT nature, produit, qte, pv, qte * pv AS total FROM proforma "
                                                       "WHERE facture = ? AND idm = ? AND id_suc = ? ORDER BY id"),
                                        args))
        f.lignes.append({{"nature", l.value(QStringLiteral("nature"))},
                         {"produit", l.value(QStringLiteral("produit"))},
                         {"qte", nombre(l.value(QStringLiteral("qte")))},
                         {"pv", nombre(l.value(QStringLiteral("pv")))},
                         {"total", nombre(l.value(QStringLiteral("total")))}});
    // The discount and the tax are stored for whole lines, not per unit, so they are summed as
    // they are without the quantity.
    const Lignes s = bdd().rawQuery(QStringLiteral("SELECT SUM(remise) AS r, SUM(tva) AS t FROM proforma WHERE facture = ? AND idm = ? AND id_suc = ?"), args);
    f.remise = nombre(s.value(0).value(QStringLiteral("r")));
    f.tva = nombre(s.value(0).value(QStringLiteral("t")));
    co_return f;
}

// Expects number, customer, date and amount in columns 0 to 3, with rows of the same number next
// to each other. Groups F1/A 100, F1/B 50 and F2/A 30 give three entries with totals 150, 150 and
// 30. The entries from debut on form the number being read, and somme is their running sum.
QList<EntreeHistorique> entreesParNumero(LectureDirecte& l)
{
    QList<EntreeHistorique> r;
    qsizetype debut = 0;
    bool nulDebut = false;
    double somme = 0;
    // A number's entries all take the sum of its groups, once its last group is read.
    const auto clore = [&] {
        for (qsizetype i = debut; i < r.size(); ++i) r[i].total = somme;
        debut = r.size();
        somme = 0;
    };
    while (l.suivante()) {
        const bool nul = l.estNul(0);
        QString numero = l.texte(0);
        // A null number and an empty one are separate groups in SQL but may read as the same text,
        // so the null mark is compared as well.
        if (debut < r.size() && (r[debut].numero != numero || nulDebut != nul)) clore();
        // Nothing is held for the current number yet: this row opens it and sets its null mark.
        if (debut == r.size()) nulDebut = nul;
        somme += l.nombre(3);
        r.append({std::move(numero), l.texte(1), l.texte(2), 0});
    }
    // No following row closes the last number, so it is done here. With no rows at all the loop in
    // clore does nothing.
    clore();
    return r;
}

namespace local {

// Counts lines and not units: five units of one product on one line count as 1.
int compter(const Portee& p)
{
    return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM proforma WHERE ") + ouvertes, argsOuvertes(p)).value(0).value(QStringLiteral("n")).toInt();
}

QHash<qint64, Figures> figures(const Portee& p)
{
    // One grouped query over the user's open lines, whatever the number of products listed.
    QHash<qint64, Figures> r;
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT id_produit, SUM(qte) AS q, SUM(remise) AS r, SUM(tot_pv + tva) AS m, MAX(nature) AS n "
                                                       "FROM proforma WHERE ") +
                                            ouvertes + QStringLiteral(" GROUP BY id_produit"),
                                        argsOuvertes(p))) {
        bool ok = false;
        const qint64 id = texteOuVide(l.value(QStringLiteral("id_produit"))).toLongLong(&ok);
        if (!ok) continue;
        r.insert(id, {nombre(l.value(QStringLiteral("q"))), nombre(l.value(QStringLiteral("r"))), nombre(l.value(QStringLiteral("m"))),
                      texteOuVide(l.value(QStringLiteral("n")))});
    }
    return r;
}

// The sum of the amounts that figures gives per product: tax included, discount not subtracted.
double total(const Portee& p)
{
    return nombre(bdd().rawQuery(QStringLiteral("SELECT SUM(tot_pv + tva) AS t FROM proforma WHERE ") + ouvertes, argsOuvertes(p)).value(0).value(QStringLiteral("t")));
}

QList<ProduitListe> produits(const Portee& p)
{
    // Only the fields the builder reads, straight from the statement: a branch may list tens of
    // thousands of products, and every tap reloads them. Read in the table's order, without the
    // merchant's indexes: through them every product would be looked up, then sorted again.
    LectureDirecte l(bdd().db(),
                     QStringLiteral("SELECT id, produit, barcode, pa, pv, qte, tva, nature, id_categorie FROM produits NOT INDEXED "
                                    "WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY id"),
                     {p.idm, p.idsuc});
    // Column positions follow the field order of ProduitListe, so the SELECT list, this append and
    // ProduitListe::depuis have to change together.
    QList<ProduitListe> r;
    while (l.suivante())
        r.append({l.valeur(0), l.valeur(1), l.valeur(2), l.valeur(3), l.valeur(4), l.valeur(5), l.valeur(6), l.valeur(7), l.valeur(8)});
    return r;
}

// Adds one unit: the first tap creates the product's open line, later ones update it. The
// identifier is checked before anything is read or written, and an invalid one throws.
void ajouter(const Portee& p, const QVariantMap& produit)
{
    bool ok = false;
    const qint64 id = texteOuVide(produit.value(QStringLiteral("id"))).toLongLong(&ok);
    if (!ok) throw std::runtime_error("identifiant de produit invalide");
    const QVariantMap ligne = ligneOuverte(p, id);
    if (ligne.isEmpty()) {
        QVariantMap l = nouvelleLigne(p, produit);
        // An old quantity of 0 makes this the first unit. The price, discount and nature are set
        // next because appliquer does not write them.
        appliquer(l, calculTap(produit, 0));
        l.insert(QStringLiteral("pv"), nombre(produit.value(QStringLiteral("pv"))));
        l.insert(QStringLiteral("remise"), 0.0);
        l.insert(QStringLiteral("nature"), QString());
        bdd().insert(QStringLiteral("proforma"), l, Conflit::Remplacer);
        return;
    }
    QVariantMap m;
    appliquer(m, calculTap(produit, nombre(ligne.value(QStringLiteral("qte")))));
    m.insert(QStringLiteral("nature"), produit.value(QStringLiteral("nature")));
    m.insert(QStringLiteral("date_operation"), dateDuJour());
    bdd().update(QStringLiteral("proforma"), m, QStringLiteral("id = ?"), {ligne.value(QStringLiteral("id"))});
}

// Sets the line to the values entered instead of adding to them, creating it if the product has
// none yet. Returns false, with nothing written, when the product no longer exists. A quantity of
// 0 is stored as it is; retirerZeros is what withdraws such lines.
bool modifier(const Portee& p, qint64 idProduit, const QString& nom, double qte, double remiseUnitaire, double pv, const QString& nature)
{
    const QVariantMap produit = produitParId(idProduit);
    if (produit.isEmpty()) return false;
    const CalculLigne c = calculModification(produit, qte, remiseUnitaire, pv);
    const QVariantMap ligne = ligneOuverte(p, idProduit);
    QVariantMap m;
    appliquer(m, c);
    m.insert(QStringLiteral("pv"), c.pv);
    m.insert(QStringLiteral("remise"), c.remise);
    m.insert(QStringLiteral("nature"), nature);
    m.insert(QStringLiteral("produit"), nom);
    m.insert(QStringLiteral("date_operation"), dateDuJour());
    if (ligne.isEmpty()) {
        QVariantMap l = nouvelleLigne(p, produit);
        // Merging replaces keys already present, so the name entered takes precedence over the
        // product's name set by nouvelleLigne.
        l.insert(m);
        l.insert(QStringLiteral("client"), QString());
        bdd().insert(QStringLiteral("proforma"), l, Conflit::Remplacer);
    } else {
        bdd().update(QStringLiteral("proforma"), m, QStringLiteral("id = ?"), {ligne.value(QStringLiteral("id"))});
    }
    return true;
}

// The condition includes ouvertes, so zero lines of pro-formas already numbered are not touched.
int retirerZeros(const Portee& p)
{
    // Marked deleted rather than removed: an upload already made is undone on the server too,
    // and an import cannot bring the line back into the next pro-forma.
    return bdd().update(QStringLiteral("proforma"), {{"status", QStringLiteral("1")}, {"etat", QStringLiteral("no")}},
                        QStringLiteral("qte = 0 AND ") + ouvertes, argsOuvertes(p));
}

// Whole rows in the order they were added, usable as they are by figuresParProduit and
// totalOuvert.
QList<QVariantMap> lignesOuvertes(const Portee& p)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM proforma WHERE ") + ouvertes + QStringLiteral(" ORDER BY id"), argsOuvertes(p));
}

// Finds at most five customers of the branch whose name contains the text. An empty text becomes
// "%%", which matches any name that is not null.
QList<QVariantMap> rechercherClients(const Portee& p, const QString& texte)
{
    QString motif = texte;
    // Makes % and _ count as plain characters: "5%_a" becomes "5\%\_a". The backslash must be
    // doubled first, or the ones added for the other two would be doubled as well.
    motif.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%")).replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return bdd().rawQuery(QStringLiteral("SELECT * FROM clients WHERE client LIKE ? ESCAPE '\\' AND idm = ? AND id_suc = ? LIMIT 5"),
                          {QLatin1Char('%') + motif + QLatin1Char('%'), p.idm, p.idsuc});
}

// Status is not tested, so the number of a withdrawn pro-forma still counts as taken in its
// merchant and branch.
bool numeroPris(const Portee& p, const QString& facture)
{
    return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM proforma WHERE facture = ? AND idm = ? AND id_suc = ?"), {facture, p.idm, p.idsuc})
               .value(0)
               .value(QStringLiteral("n"))
               .toInt() > 0;
}

// Turns the open lines into a numbered pro-forma and adds the customer when the name is unknown,
// in one transaction so that neither is kept without the other. A customer already known is left
// unchanged.
void valider(const Portee& p, const QString& client, const QString& tel, const QString& detail, const QString& facture, const QString& devise)
{
    bool clientAjoute = false;
    bdd().transaction([&](Transaction& t) {
        if (t.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM clients WHERE client = ?"), {client}).value(0).value(QStringLiteral("n")).toInt() == 0) {
            t.insert(QStringLiteral("clients"), {{"client", client}, {"tel", tel}, {"email", detail}, {"adresse", QStringLiteral("inconnu")},
                                                 {"idm", p.idm}, {"id_suc", p.idsuc}, {"status", QStringLiteral("0")}, {"iu", nouvelleCle()},
                                                 {"etat", QStringLiteral("no")}},
                     Conflit::Remplacer);
            clientAjoute = true;
        }
        // The order follows the SET list: operation receives devise and mode_paiement receives
        // detail. The values of ouvertes come last; its facture test sees the value before the
        // update, the user's identifier, while SET writes the new number.
        QVariantList args{client, tel, facture, devise, detail};
        args += argsOuvertes(p);
        t.execute(QStringLiteral("UPDATE proforma SET status = '0', client = ?, tel_client = ?, facture = ?, operation = ?, "
                                 "mode_paiement = ?, etat = 'no' WHERE ") +
                      ouvertes,
                  args);
    });
    // Announced after the transaction, so that an upload started by it finds the rows already
    // written.
    if (clientAjoute) AutoSyncService::instance().notifyWrite(QStringLiteral("clients"));
    AutoSyncService::instance().notifyWrite(std::nullopt);
}

// The amount is price times quantity, less the discount, plus the tax: 2 × 1000 with a discount of
// 100 and a tax of 360 gives 2260. TOTAL gives 0.0 where SUM would give null, which would make the
// whole expression null.
QList<EntreeHistorique> historique(const Portee& p)
{
    // One entry per number, customer and date, each with its number's whole total, from one
    // pass over the covering index in number order (no sort, no table lookup).
    LectureDirecte l(bdd().db(),
                     QStringLiteral("SELECT facture, client, date_operation, TOTAL(pv * qte) - TOTAL(remise) + TOTAL(tva) FROM proforma "
                                    "WHERE idm = ? AND id_suc = ? AND status = '0' GROUP BY facture, client, date_operation "
                                    "ORDER BY facture, client, date_operation"),
                     {p.idm, p.idsuc});
    // Relies on the ORDER BY above: entreesParNumero only compares neighbouring rows.
    return entreesParNumero(l);
}

// Marks the lines withdrawn and pending upload, keeping the rows. Those already withdrawn are
// skipped, so a repeated call does not mark them pending again.
int supprimer(const Portee& p, const QString& facture)
{
    return bdd().update(QStringLiteral("proforma"), {{"status", QStringLiteral("1")}, {"etat", QStringLiteral("no")}},
                        QStringLiteral("facture = ? AND idm = ? AND id_suc = ? AND status <> '1'"), {facture, p.idm, p.idsuc});
}
}

// Leaves the number and the customer's details in the preferences for later readers. All five keys
// are written each time, empty texts included, so nothing remains from the previous pro-forma.
void ecrireRemise(const QString& facture, const QString& client, const QString& tel, const QString& detail, const QString& devise)
{
    auto& pr = PreferencesService::instance().init();
    pr.setString(QStringLiteral("facture"), facture);
    pr.setString(QStringLiteral("client"), client);
    pr.setString(QStringLiteral("phone_client"), tel);
    pr.setString(QStringLiteral("email_client"), detail);
    pr.setString(QStringLiteral("dev_client"), devise);
}

// The figures and the count are filled only when the answer holds them, so the caller can tell
// "not given" from zero; a missing total reads as 0. The nature comes from the caller and not from
// the answer.
ResultatAction lireResultat(const QJsonObject& o, const QString& nature)
{
    ResultatAction r;
    const QJsonValue s = o.value(QStringLiteral("product_stats"));
    if (s.isObject()) {
        const QJsonObject st = s.toObject();
        r.figures = Figures{nombre(st.value(QStringLiteral("totalCount"))), nombre(st.value(QStringLiteral("remise"))),
                            nombre(st.value(QStringLiteral("totalMontant"))), nature};
    }
    if (o.contains(QStringLiteral("count"))) r.count = int(nombre(o.value(QStringLiteral("count"))));
    r.total = nombre(o.value(QStringLiteral("total")));
    return r;
}

// Uploads the pending rows of the current merchant and branch. Failures are only logged; the
// screen shows a message on success alone. It is held by a QPointer because it may be destroyed
// while the upload is awaited.
QCoro::Task<> envoiProformas(QPointer<QWidget> ecran)
{
    auto& pr = PreferencesService::instance().init();
    const QString idm = pr.texte(QStringLiteral("idm")), idsuc = pr.texte(QStringLiteral("idsuc"));
    // Within the table's turn of the uploads: a second one asked meanwhile, or the background pass,
    // reads the rows once this one marked them, and sends none of them again. Rows changed since
    // they were read stay pending: only what was sent is acknowledged.
    EnvoiEnAttente envoi;
    envoi.table = QStringLiteral("proforma");
    envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
    envoi.arguments = {idm, idsuc};
    ResultatEnAttente fait;
    try {
        // The returned text is the verdict on the batch: empty means accepted, anything else is a
        // refusal. A refusal with no words therefore returns a single space, as an empty text
        // would pass for acceptance.
        fait = co_await envoyerEnAttente(envoi, [idm, idsuc](const Lignes& lignes) -> QCoro::Task<QString> {
            const ChampsFormulaire champs = champsDe("proformas", jsonDesLignes(lignes), "idm", idm, "idsuc", idsuc);
            const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/sync_proformas.php"), champs, std::chrono::seconds(10));
            if (!r.ok) co_return r.erreur.isEmpty() ? QStringLiteral(" ") : r.erreur;
            if (r.statutHttp != 200) co_return QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp);
            QJsonObject o;
            QString erreur;
            if (!ApiHttp::lireJsonStrict(r.corps, o, &erreur)) co_return erreur.isEmpty() ? QStringLiteral("Réponse invalide du serveur") : erreur;
            if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
                // A refusal without words is still one: it is not taken for the server's consent.
                const QString m = o.value(QStringLiteral("message")).toString();
                co_return m.isEmpty() ? QStringLiteral(" ") : m;
            }
            co_return QString();
        });
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Tested before the refusal and the success message, so that a run with nothing to send is not
    // announced as a synchronisation.
    if (fait.lignes == 0) {
        journal(QStringLiteral("Aucune donnée à synchroniser !"));
        co_return;
    }
    if (!fait.refus.isEmpty()) {
        // The single space only served to mark a refusal, so it is turned back into an empty text
        // for the log.
        journal(fait.refus == QLatin1String(" ") ? QString() : fait.refus);
        co_return;
    }
    // The pointer is tested first, since it is null once the screen has been destroyed during the
    // wait; the second test covers a screen that still exists but is no longer shown.
    if (ecran && ecranToujoursAffiche(ecran)) BarreMessage::afficher(ecran, QStringLiteral("Proformas synchronisées en ligne avec succès !"), BarreMessage::vert(), 4000);
}
}
