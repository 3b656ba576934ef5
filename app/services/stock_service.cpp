#include "services/stock_service.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/preferences_store.h"
#include "services/stock_service_interne.h"
#include "services/texte_valeur.h"
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <chrono>
#include <qcoro/qcorotimer.h>
#include <QSet>
#include <array>
#include <atomic>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zolt {

namespace {
QString texteSql(const QString& v) { return QLatin1Char('\'') + QString(v).replace('\'', "''") + QLatin1Char('\''); }

QString aujourdhui() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }

// SQL condition: writing `valeur` into `colonne` would change what the row holds (its value or
// its type). The bulk passes write only such rows: a row that already holds its figures costs a
// comparison instead of a page written to the log.
QString sqlChange(const QString& colonne, const QString& valeur)
{
    return QStringLiteral("(%1 IS NOT %2 OR typeof(%1) <> typeof(%2))").arg(colonne, valeur);
}

QString sqlChangeQuantite(const QString& qte)
{
    return QStringLiteral("(%1 OR %2 OR %3)")
        .arg(sqlChange(QStringLiteral("produits.qte"), qte), sqlChange(QStringLiteral("produits.tot_pa"), QStringLiteral("produits.pa * ") + qte),
             sqlChange(QStringLiteral("produits.tot_pv"), QStringLiteral("produits.pv * ") + qte));
}

QString sqlChangeTotaux()
{
    return QStringLiteral("(%1 OR %2)")
        .arg(sqlChange(QStringLiteral("produits.tot_pa"), QStringLiteral("produits.pa * produits.qte")),
             sqlChange(QStringLiteral("produits.tot_pv"), QStringLiteral("produits.pv * produits.qte")));
}

// The totals of the branch's products without a code, which no slice of codes holds: one look-up
// of the products' index for each kind of missing code (a condition joining both by OR walked
// every product of the branch). `ecrire` is the statement's verb.
void totauxSansCode(SqliteDb& db, const QString& idSuc, const QString& idm, const QString& ecrire)
{
    for (const char* sansCode : {"barcode IS NULL", "barcode = ''"})
        db.execute(QStringLiteral("%1 produits SET tot_pa = pa * qte, tot_pv = pv * qte WHERE idm = ?1 AND id_suc = ?2 AND %2 "
                                  "AND nature <> 'Service' AND ")
                           .arg(ecrire, QLatin1String(sansCode)) +
                       sqlChangeTotaux(),
                   {idm, idSuc});
}

// The columns of a bulk opening balance that the set-based insert leaves empty, and its date.
QList<QPair<QString, QString>> colonnesVidesReport()
{
    return {{"date_operation", texteSql(aujourdhui())},
            {"type_entree", "''"},
            {"numero_facture", "''"},
            {"fournisseur", "''"},
            {"devise", "''"},
            {"numero_lot", "''"},
            {"date_expiration", "''"},
            {"qte_gros", "0"},
            {"qte_detail", "0"},
            {"qte_par_gros", "0"}};
}

// The product row of a barcode in a branch (the first one found), or nothing.
std::optional<Ligne> ficheProduit(SqliteDb& ex, const QString& bc, const QString& idSuc, const QString& idm,
                                  const QString& colonnes)
{
    // Numbered placeholders: the columns may name them too (?1 the barcode, ?2 the merchant,
    // ?3 the branch).
    const Lignes l = ex.query(QStringLiteral("SELECT %1 FROM produits WHERE barcode = ?1 AND idm = ?2 AND id_suc = ?3 "
                                             "ORDER BY id LIMIT 1")
                                  .arg(colonnes),
                              {bc, idm, idSuc});
    if (l.isEmpty()) return std::nullopt;
    return l.first();
}

}

const QStringList& StockService::operationsEntree()
{
    static const QStringList l = {"Entree", "Retour", "Report initial", "Inventaire"};
    return l;
}

const QStringList& StockService::operationsSortie()
{
    static const QStringList l = {"Sortie", "Perdu", "Avarie", "Transfert"};
    return l;
}

const QStringList& StockService::naturesHorsStock()
{
    static const QStringList l = {"remise", "paiement frais", "consultation", "hospitalisation", "abonnement", "bien",
                                  "location", "acompte hotel", "paiement sejour hotel", "paiement loyer",
                                  "garantie locataire"};
    return l;
}

QString StockService::numeroReport(const QString& barcode, const QString& idSuc, const QString& prefixe)
{
    return prefixe + barcode + QLatin1Char('_') + idSuc;
}

// ---- Values ---------------------------------------------------------------------------------

QString StockService::bcStr(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::round(d)) return QString::number(d, 'f', 0);
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    default:
        break;
    }
    const QString t = v.toString().trimmed();
    if (t == QLatin1String("null")) return {};
    // The pattern needs a point: a barcode without one, nearly all of them, skips the match that
    // every stock write of the till would otherwise pay several times.
    if (!t.contains(QLatin1Char('.'))) return t;
    static const QRegularExpression entierEcrit(QStringLiteral("^([0-9]+)\\.0+$"));
    if (const auto m = entierEcrit.match(t); m.hasMatch()) return m.captured(1);
    return t;
}

double StockService::_toDouble(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toDouble();
    default:
        break;
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

double StockService::_r4(double v) { return std::round(v * 10000.0) / 10000.0; }

// ---- SQL of the journal ---------------------------------------------------------------------

namespace {
// `expression` matched against constants by a CASE on it: like IN, the expression is read once
// per row and compared for equality, but no temporary index is built at each run of the
// statement, as IN over more than two constants does. The sums of one product run at every scan
// and stock write, where building and freeing those indexes cost more than the sums themselves.
QString sqlCasConstantes(const QString& expression, const QList<QPair<QStringList, QString>>& cas, const QString& sinon)
{
    QString sql = QStringLiteral("CASE ") + expression;
    for (const auto& [valeurs, alors] : cas)
        for (const auto& v : valeurs) sql += QStringLiteral(" WHEN ") + texteSql(v) + QStringLiteral(" THEN ") + alors;
    return sql + QStringLiteral(" ELSE ") + sinon + QStringLiteral(" END");
}

// What a movement (alias e) adds to the stock: entries count up, exits down, the rest nothing.
const QString& sqlSigneMouvement()
{
    static const QString sql = sqlCasConstantes(QStringLiteral("e.operation"),
                                                {{StockService::operationsEntree(), QStringLiteral("e.qte")},
                                                 {StockService::operationsSortie(), QStringLiteral("-e.qte")}},
                                                QStringLiteral("0"));
    return sql;
}

// The sale lines (alias v) that take from the stock. Plain SQL comparisons: a line whose status
// or nature is NULL is not counted, the same rule as the schema repairs. The lowered nature is
// never NULL, so the CASE answers exactly what NOT IN would. A goods line, by far the most
// common, is told apart first: lowering every nature cost a copy per line, a third of a whole
// branch's pass over its sale lines.
const QString& sqlVenteComptee()
{
    static const QString sql =
        QStringLiteral("CAST(v.status AS TEXT) <> '1' AND v.nature <> 'Service' AND (v.nature = 'Produit' OR %1 = 1) "
                       "AND (v.vendre_sans_stock IS NULL OR v.vendre_sans_stock <> 'oui')")
            .arg(sqlCasConstantes(QStringLiteral("LOWER(COALESCE(v.nature, ''))"), {{StockService::naturesHorsStock(), QStringLiteral("0")}},
                                  QStringLiteral("1")));
    return sql;
}
}

QString StockService::sqlSommeMouvements(const QString& idm, const QString& idSuc, const QString& barcode,
                                         bool avecReports, const QString& condition)
{
    QString sql = QStringLiteral("(SELECT COALESCE(SUM(%1), 0) FROM entre_sorties e WHERE e.idm = %2 AND e.id_suc = %3 "
                                 "AND e.barcode = %4 AND CAST(e.status AS TEXT) = '0'")
                      .arg(sqlSigneMouvement(), idm, idSuc, barcode);
    if (!avecReports) sql += QStringLiteral(" AND e.operation <> 'Report initial'");
    if (!condition.isEmpty()) sql += QStringLiteral(" AND ") + condition;
    return sql + QLatin1Char(')');
}

QString StockService::sqlSommeVentes(const QString& idm, const QString& idSuc, const QString& barcode,
                                     const QString& condition)
{
    QString sql = QStringLiteral("(SELECT COALESCE(SUM(v.qte), 0) FROM ventes v WHERE v.idm = %1 AND v.id_suc = %2 "
                                 "AND v.barcode = %3 AND %4")
                      .arg(idm, idSuc, barcode, sqlVenteComptee());
    if (!condition.isEmpty()) sql += QStringLiteral(" AND ") + condition;
    return sql + QLatin1Char(')');
}

QString StockService::sqlJournal(const QString& idm, const QString& idSuc, const QString& barcode, bool avecReports)
{
    return QLatin1Char('(') + sqlSommeMouvements(idm, idSuc, barcode, avecReports) + QStringLiteral(" - ")
        + sqlSommeVentes(idm, idSuc, barcode) + QLatin1Char(')');
}

QString StockService::sqlAMouvementValide(const QString& idm, const QString& idSuc, const QString& barcode)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM entre_sorties e WHERE e.idm = %1 AND e.id_suc = %2 AND e.barcode = %3 "
                          "AND CAST(e.status AS TEXT) = '0')")
        .arg(idm, idSuc, barcode);
}

QString StockService::sqlNumeroReport(const QString& prefixe, const QString& barcode, const QString& idSuc)
{
    return QStringLiteral("'%1' || %2 || '_' || %3").arg(prefixe, barcode, idSuc);
}

namespace {
// The columns of an opening-balance movement and their SQL values, for product rows `p`.
QList<QPair<QString, QString>> valeursReports(const QString& prefixe, const QString& qte, const QString& newQte, const QString& motif,
                                              const QList<QPair<QString, QString>>& autres)
{
    const QString numero = StockService::sqlNumeroReport(prefixe, QStringLiteral("p.barcode"), QStringLiteral("p.id_suc"));
    QList<QPair<QString, QString>> valeurs = {
        {"produit", "p.produit"},
        {"pa", "p.pa"},
        {"pv", "p.pv"},
        {"qte", qte},
        {"status", "'0'"},
        {"barcode", "p.barcode"},
        // The clock's day, written into the statement: it is digits and dashes only.
        {"date_operation", "'" + Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")) + "'"},
        {"num", numero},
        {"id_produit", "p.id"},
        {"user", "'" + StockService::utilisateurSysteme() + "'"},
        {"id_user", "'" + StockService::utilisateurSysteme() + "'"},
        {"operation", "'" + StockService::operationReportInitial() + "'"},
        {"provenance", "''"},
        {"destination", "''"},
        {"idm", "p.idm"},
        {"id_suc", "p.id_suc"},
        {"iu", numero},
        {"new_qte", newQte},
        {"etat", "'ok'"},
        {"motif", motif},
    };
    for (const auto& a : autres) {
        auto it = std::find_if(valeurs.begin(), valeurs.end(), [&](const auto& v) { return v.first == a.first; });
        if (it != valeurs.end())
            it->second = a.second;
        else
            valeurs.append(a);
    }
    return valeurs;
}
}

QString StockService::sqlInsererReports(const QString& prefixe, const QString& qte, const QString& newQte,
                                        const QString& motif, const QList<QPair<QString, QString>>& autres,
                                        const QString& depuis)
{
    QStringList colonnes, expressions;
    for (const auto& [c, e] : valeursReports(prefixe, qte, newQte, motif, autres)) {
        colonnes << c;
        expressions << e;
    }
    return QStringLiteral("INSERT INTO entre_sorties (%1) SELECT %2 %3")
        .arg(colonnes.join(QStringLiteral(", ")), expressions.join(QStringLiteral(", ")), depuis);
}

// ---- One product ----------------------------------------------------------------------------

double StockService::sommeJournal(SqliteDb& ex, const QVariant& barcode, const QString& idSuc, const QString& idm,
                                  bool exclureReport, const QString& jusquA)
{
    const QString bc = bcStr(barcode);
    const bool borne = !jusquA.isEmpty();
    // The four forms of the statement are built once: each scan at the till sums twice. The date
    // only sorts out the product's own rows ("+": an index of the dates, which the planner takes
    // without the table's statistics, walked every row of the branch up to that date).
    static const std::array<QString, 4> formes = [] {
        std::array<QString, 4> f;
        for (int i = 0; i < 4; ++i) {
            const bool sansReport = i & 1, date = i & 2;
            f[i] = QStringLiteral("SELECT %1 - %2")
                       .arg(sqlSommeMouvements("?1", "?2", "?3", !sansReport, date ? QStringLiteral("+e.date_operation <= ?4") : QString()),
                            sqlSommeVentes("?1", "?2", "?3", date ? QStringLiteral("+v.date_operation <= ?4") : QString()));
        }
        return f;
    }();
    QVariantList args = {idm, idSuc, bc};
    if (borne) args << jusquA;
    return _r4(_toDouble(ex.scalaire(formes[(exclureReport ? 1 : 0) + (borne ? 2 : 0)], args)));
}

std::optional<double> StockService::recomputeProduit(SqliteDb& ex, const QVariant& barcode, const QString& idSuc,
                                                     const QString& idm, const FicheStock* fiche)
{
    const QString bc = bcStr(barcode);
    if (bc.isEmpty()) return std::nullopt;
    FicheStock lue;
    if (!fiche || !fiche->lue) {
        const auto l = ficheProduit(ex, bc, idSuc, idm, QStringLiteral("id, nature"));
        lue = {true, l.has_value(), l && texteOuVide(l->value("nature")) == QLatin1String("Service")};
        fiche = &lue;
    }
    if (!fiche->trouvee || fiche->service) return std::nullopt;
    const double q = sommeJournal(ex, bc, idSuc, idm, false);
    ex.execute(QStringLiteral("UPDATE produits SET qte = ?1, tot_pa = COALESCE(pa, 0) * ?1, tot_pv = COALESCE(pv, 0) * ?1 "
                              "WHERE barcode = ?2 AND idm = ?3 AND id_suc = ?4"),
               {q, bc, idm, idSuc});
    return q;
}

bool StockService::ensureReportInitial(SqliteDb& ex, const QVariant& barcode, const QString& idSuc, const QString& idm,
                                       FicheStock* lue)
{
    const QString bc = bcStr(barcode);
    if (bc.isEmpty()) return false;
    // The product row and whether its opening balance is laid, in one statement: the till asks
    // both at each scan.
    const auto fiche = ficheProduit(ex, bc, idSuc, idm,
                                    QStringLiteral("id, produit, pa, pv, qte, nature, EXISTS (SELECT 1 FROM entre_sorties "
                                                   "WHERE idm = ?2 AND id_suc = ?3 AND barcode = ?1 AND operation = 'Report initial' "
                                                   "AND CAST(status AS TEXT) = '0') AS zolt_report_pose"));
    const bool service = fiche && texteOuVide(fiche->value("nature")) == QLatin1String("Service");
    if (lue) *lue = {true, fiche.has_value(), service};
    if (!fiche || service) return false;
    if (fiche->value(QStringLiteral("zolt_report_pose")).toLongLong() != 0) return false;

    const double b = _toDouble(fiche->value("qte"));
    const auto d = reportAPoser(b, sommeJournal(ex, bc, idSuc, idm, true));
    if (!d) return false;
    insererReport(ex, *fiche, bc, idSuc, idm, *d, b);
    return true;
}

std::optional<double> StockService::reportAPoser(double quantite, double journal)
{
    const double d = _r4(quantite - journal);
    if (std::abs(d) < 0.0001) return std::nullopt;
    // A negative opening balance only for a negative cached quantity, and never one that pulls
    // a positive journal below zero: a cache lower than the journal is replaced by the journal.
    if (d < 0 && !(quantite < 0 && (journal <= 0 || journal + d >= 0))) return std::nullopt;
    return d;
}

double StockService::reportDuProduit(SqliteDb& ex, const QVariant& barcode, const QString& idSuc, const QString& idm)
{
    const QString bc = bcStr(barcode);
    if (bc.isEmpty()) return 0;
    const QVariant laid = ex.scalaire(QStringLiteral("SELECT SUM(qte) FROM entre_sorties WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3 "
                                                     "AND operation = 'Report initial' AND CAST(status AS TEXT) = '0'"),
                                      {idm, idSuc, bc});
    if (!laid.isNull()) return _toDouble(laid);
    // None laid yet: the cached quantity still holds what the journal does not explain (a
    // product older than its journal), which the next stock write lays as it is reckoned here.
    const auto fiche = ficheProduit(ex, bc, idSuc, idm, QStringLiteral("qte, nature"));
    if (!fiche || texteOuVide(fiche->value("nature")) == QLatin1String("Service")) return 0;
    return reportAPoser(_toDouble(fiche->value("qte")), sommeJournal(ex, bc, idSuc, idm, true)).value_or(0);
}

double StockService::sommeJournal(Transaction& t, const QVariant& barcode, const QString& idSuc, const QString& idm,
                                  bool exclureReport, const QString& jusquA)
{
    return sommeJournal(t.db(), barcode, idSuc, idm, exclureReport, jusquA);
}

std::optional<double> StockService::recomputeProduit(Transaction& t, const QVariant& barcode, const QString& idSuc,
                                                     const QString& idm, const FicheStock* fiche)
{
    return recomputeProduit(t.db(), barcode, idSuc, idm, fiche);
}

QVariantMap StockService::champsVidesMouvement()
{
    return {{"provenance", QString()},   {"destination", QString()}, {"type_entree", QString()},
            {"numero_facture", QString()}, {"fournisseur", QString()}, {"devise", QString()},
            {"numero_lot", QString()},   {"date_expiration", QString()}, {"qte_gros", 0.0},
            {"qte_detail", 0.0},         {"qte_par_gros", 0.0}};
}

void StockService::insererReport(SqliteDb& ex, const QVariantMap& fiche, const QString& barcode, const QString& idSuc,
                                 const QString& idm, double qte, double newQte, const QString& motif)
{
    const QString bc = bcStr(barcode);
    const QString numero = numeroReport(bc, idSuc);
    // The till writes one at each first sale of a product.
    static const InsertionEnOrdre report(
        QStringLiteral("entre_sorties"),
        {"produit", "pa", "pv", "qte", "status", "barcode", "date_operation", "num", "id_produit", "user", "id_user", "operation", "idm",
         "id_suc", "iu", "new_qte", "etat", "motif", "provenance", "destination", "type_entree", "numero_facture", "fournisseur",
         "devise", "numero_lot", "date_expiration", "qte_gros", "qte_detail", "qte_par_gros"});
    report.inserer(ex, {texteOuVide(fiche.value("produit")), _toDouble(fiche.value("pa")), _toDouble(fiche.value("pv")), qte,
                        QStringLiteral("0"), bc, aujourdhui(), numero, texteOuVide(fiche.value("id")), utilisateurSysteme(),
                        utilisateurSysteme(), operationReportInitial(), idm, idSuc, numero, newQte, QStringLiteral("ok"),
                        motif.isEmpty() ? QStringLiteral("Report de solde a la bascule stock par mouvements") : motif, QString(), QString(), QString(), QString(),
                        QString(), QString(), QString(), QString(), 0.0, 0.0, 0.0});
}

bool StockService::ensureReportInitial(Transaction& t, const QVariant& barcode, const QString& idSuc, const QString& idm,
                                       FicheStock* fiche)
{
    return ensureReportInitial(t.db(), barcode, idSuc, idm, fiche);
}

// ---- Whole branches -------------------------------------------------------------------------

namespace {
// The journal of a whole branch, summed once per barcode into two temporary tables of this
// connection (live movements and counted sale lines: all of them, and those the server has
// acknowledged). A sub-query per product walks the index and reads the product's scattered rows
// once per product, which costs more per product as the journal outgrows the cache; one grouped
// pass reads each row once, in the same order, so the sums are the same. `filtreE`/`filtreV`
// narrow the pass to some barcodes (placeholders ?3 on), ?1 and ?2 being the merchant and branch.
// The acknowledged part (`serveur`) is summed only when `avecServeur`: its second sign per row
// costs a sixth of the pass, and only the rebuilds from the server's figures read it. They also
// keep the opening balances apart (`reportsAPart`): `total` and `serveur` then leave them out, and
// `reports` holds their sum.
struct JournalParCode {
    SqliteDb& db;
    JournalParCode(SqliteDb& d, const QString& filtreE, const QString& filtreV, const QVariantList& args, bool avecServeur,
                   bool reportsAPart = false)
        : db(d)
    {
        // The sums of a large branch outgrow the temporary tables' small default cache, which
        // then reads and writes its pages in a file; the cache is given room for the pass. The
        // sums are kept in their barcode's key (no row id): each product's look-up then walks one
        // tree instead of the key's index and then the table. The inserts are OR FAIL: inside a
        // transaction, a statement that may stop half-way first copies every page it changes to
        // a journal of its own, to undo itself alone; a failed pass here is undone whole by its
        // caller, and these tables are emptied anyway.
        _cacheAvant = db.scalaire(QStringLiteral("PRAGMA temp.cache_size")).toLongLong();
        db.exec(QStringLiteral("PRAGMA temp.cache_size = -131072"));
        db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_journal_mouvements (barcode PRIMARY KEY, total, serveur, reports) WITHOUT ROWID"));
        db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_journal_ventes (barcode PRIMARY KEY, total, serveur) WITHOUT ROWID"));
        vider();
        const QString signe = sqlSigneMouvement();
        const QString sansReport = QStringLiteral("e.operation IS NOT 'Report initial'");
        db.execute(QStringLiteral("INSERT OR FAIL INTO temp.zolt_journal_mouvements (barcode, total, serveur, reports) "
                                  "SELECT e.barcode, %1, %3, %4 FROM entre_sorties e "
                                  "WHERE e.idm = ?1 AND e.id_suc = ?2 AND +e.barcode IS NOT NULL AND CAST(e.status AS TEXT) = '0'%2 "
                                  "GROUP BY e.barcode")
                       .arg(reportsAPart ? QStringLiteral("SUM(%1) FILTER (WHERE %2)").arg(signe, sansReport) : QStringLiteral("SUM(%1)").arg(signe),
                            filtreE,
                            !avecServeur   ? QStringLiteral("NULL")
                            : reportsAPart ? QStringLiteral("SUM(%1) FILTER (WHERE e.etat = 'ok' AND %2)").arg(signe, sansReport)
                                           : QStringLiteral("SUM(%1) FILTER (WHERE e.etat = 'ok')").arg(signe),
                            reportsAPart ? QStringLiteral("SUM(e.qte) FILTER (WHERE e.operation = 'Report initial')") : QStringLiteral("NULL")),
                   args);
        db.execute(QStringLiteral("INSERT OR FAIL INTO temp.zolt_journal_ventes (barcode, total, serveur) "
                                  "SELECT v.barcode, SUM(v.qte), %3 FROM ventes v "
                                  "WHERE v.idm = ?1 AND v.id_suc = ?2 AND +v.barcode IS NOT NULL AND %1%2 GROUP BY v.barcode")
                       .arg(sqlVenteComptee(), filtreV,
                            avecServeur ? QStringLiteral("SUM(v.qte) FILTER (WHERE v.etat = 'ok')") : QStringLiteral("NULL")),
                   args);
        if (avecServeur) StockService::compterEtatsEnvoyes(db, filtreE, filtreV, args);
    }
    ~JournalParCode()
    {
        try {
            vider();
            db.exec(QStringLiteral("PRAGMA temp.cache_size = %1").arg(_cacheAvant));
        } catch (...) {
        }
    }
    void vider()
    {
        db.exec(QStringLiteral("DELETE FROM temp.zolt_journal_mouvements"));
        db.exec(QStringLiteral("DELETE FROM temp.zolt_journal_ventes"));
    }
    // The sum `colonne` of the movements, and of the sale lines, of the barcode expression `bc`.
    static QString mouvements(const QString& colonne, const QString& bc)
    {
        return QStringLiteral("COALESCE((SELECT %1 FROM temp.zolt_journal_mouvements j WHERE j.barcode = %2), 0)").arg(colonne, bc);
    }
    static QString ventes(const QString& colonne, const QString& bc)
    {
        return QStringLiteral("COALESCE((SELECT %1 FROM temp.zolt_journal_ventes j WHERE j.barcode = %2), 0)").arg(colonne, bc);
    }

private:
    qint64 _cacheAvant = 0;
};
}

namespace {
// The opening balances a rebuild wants, in a temporary table of the journal's own columns (the
// same affinities, so that the values stored are those an insert into the journal stores; the
// columns all of them hold alike, in one row of constants of the same columns), and beside it,
// for each barcode, its first wanted row and the sum of its wanted balances; the
// opening balances in place still unpaired and the first of each barcode; the pairs (id of one in
// place, row of the wanted one of the same barcode and rank) that rewrite in place, each with the
// groups of columns whose values differ. All are emptied when made and when done.
class ReportsVoulus {
public:
    explicit ReportsVoulus(SqliteDb& db) : _db(db)
    {
        // What the journal's schema tells (its columns, their affinities, the groups of its
        // indexes) is read once per schema: a whole branch's rebuild makes one of these per slice.
        const Schema schema = schemaDe(db);
        _colonnes = schema.colonnes;
        _sansAffinite = schema.sansAffinite;
        _groupes = schema.groupes;
        QStringList noms, tenues;
        for (const auto& c : std::as_const(_colonnes)) noms << c.first;
        for (const auto& l : db.query(QStringLiteral("SELECT name FROM pragma_table_info('zolt_reports_voulus', 'temp') "
                                                     "WHERE name NOT IN ('id', 'zolt_mouvements', 'zolt_ventes')")))
            tenues << l.value(QStringLiteral("name")).toString();
        // Made again when the journal gained a column since this connection made it. Beside the
        // journal's columns, each row keeps its barcode's sums of the movements and sale lines
        // (no affinity: as summed), read once with the acknowledged parts.
        if (tenues != noms) {
            db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.zolt_reports_voulus"));
            db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.zolt_reports_constantes"));
            db.exec(QStringLiteral("CREATE TEMP TABLE zolt_reports_voulus AS SELECT *, NULL AS zolt_mouvements, NULL AS zolt_ventes "
                                   "FROM main.entre_sorties WHERE 0"));
        }
        // The columns every wanted row holds alike, stored once, with the same affinities.
        db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_reports_constantes AS SELECT * FROM main.entre_sorties WHERE 0"));
        db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_reports_par_code (barcode PRIMARY KEY, ligne, total, mouvements, ventes) WITHOUT ROWID"));
        db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_reports_restants (barcode, id, PRIMARY KEY (barcode, id)) WITHOUT ROWID"));
        db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_reports_tetes_place (barcode PRIMARY KEY, id) WITHOUT ROWID"));
        db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_reports_tetes_voulues (barcode PRIMARY KEY, ligne) WITHOUT ROWID"));
        db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_reports_paires (id INTEGER PRIMARY KEY, ligne INTEGER NOT NULL, groupes INTEGER NOT NULL)"));
        vider();
    }
    ~ReportsVoulus()
    {
        try {
            vider();
        } catch (...) {
        }
    }

    // Inserts the wanted rows from `depuis` (placeholders `args`): the columns `valeurs` names
    // take its values, the others their default; `mouvements` and `ventes` are the barcode's
    // sums. A column whose value is a literal is the same on every row: it is stored once, in
    // the row of constants, and each wanted row holds fewer values; the columns the rebuild
    // itself reads stay on every row.
    void inserer(const QList<QPair<QString, QString>>& valeurs, const QString& mouvements, const QString& ventes, const QString& depuis,
                 const QVariantList& args)
    {
        static const QSet<QString> lues = {QStringLiteral("barcode"), QStringLiteral("qte"), QStringLiteral("new_qte")};
        static const QRegularExpression litteral(QStringLiteral("^('([^']|'')*'|-?[0-9]+(\\.[0-9]*)?|NULL)$"), QRegularExpression::CaseInsensitiveOption);
        QStringList colonnes, expressions, constantes, valeursConstantes;
        for (const auto& [colonne, defaut] : _colonnes) {
            const auto it = std::find_if(valeurs.begin(), valeurs.end(), [&colonne = colonne](const auto& v) { return v.first == colonne; });
            const QString expression = it != valeurs.end() ? it->second : defaut;
            if (!lues.contains(colonne) && litteral.match(expression.trimmed()).hasMatch()) {
                _constantes.insert(colonne);
                constantes << identifiant(colonne);
                valeursConstantes << expression;
            } else {
                colonnes << identifiant(colonne);
                expressions << expression;
            }
        }
        _db.exec(constantes.isEmpty() ? QStringLiteral("INSERT INTO temp.zolt_reports_constantes DEFAULT VALUES")
                                      : QStringLiteral("INSERT INTO temp.zolt_reports_constantes (%1) VALUES (%2)")
                                            .arg(constantes.join(QStringLiteral(", ")), valeursConstantes.join(QStringLiteral(", "))));
        _db.execute(QStringLiteral("INSERT INTO temp.zolt_reports_voulus (%1, zolt_mouvements, zolt_ventes) SELECT %2, %3, %4 %5")
                        .arg(colonnes.join(QStringLiteral(", ")), expressions.join(QStringLiteral(", ")), mouvements, ventes, depuis),
                    args);
    }

    // The stock of the barcode expression `bc` once its wanted opening balances are written,
    // rounded as stored: its movements, plus the sum of those balances (every wanted row is an
    // opening balance of the live journal), less its sale lines; NULL for a barcode that keeps
    // none of them.
    static QString stock(const QString& bc)
    {
        return QStringLiteral("(SELECT ROUND((COALESCE(r.mouvements, 0) + COALESCE(r.total, 0)) - COALESCE(r.ventes, 0), 4) "
                              "FROM temp.zolt_reports_par_code r WHERE r.barcode = %1)")
            .arg(bc);
    }

    // Pairs the opening balances in place (those of the merchant ?1 and branch ?2 that `filtre`
    // keeps) with the wanted rows: within a barcode, the k-th in place by id with the k-th wanted
    // by row. Ranking both sides sorted every row of each; round k instead takes the first of
    // each barcode still unpaired on each side, found through the keys, and a barcode almost
    // always holds one row, so a second round finds nothing. A row without a barcode pairs with
    // nothing. Each pair is marked with the groups of columns that differ as it is made.
    void apparier(const QString& filtre, const QVariantList& args) const
    {
        // The first wanted row of each barcode, read in row order, and beside it the sum of the
        // barcode's wanted balances, added in that same order as SUM adds a group's rows (a
        // grouped pass sorted the rows again for the sums alone).
        _db.exec(QStringLiteral("INSERT OR FAIL INTO temp.zolt_reports_par_code (barcode, ligne, total, mouvements, ventes) "
                                "SELECT barcode, rowid, qte, zolt_mouvements, zolt_ventes "
                                "FROM temp.zolt_reports_voulus WHERE barcode IS NOT NULL ORDER BY rowid ON CONFLICT (barcode) DO UPDATE "
                                "SET total = CASE WHEN excluded.total IS NULL THEN total WHEN total IS NULL THEN excluded.total "
                                "ELSE total + excluded.total END"));
        const QString enPlace = QStringLiteral("FROM main.entre_sorties WHERE idm = ?1 AND id_suc = ?2 AND operation = 'Report initial' "
                                               "AND +barcode IS NOT NULL") + filtre;
        qint64 restants = _db.scalaire(QStringLiteral("SELECT COUNT(*) ") + enPlace, args).toLongLong();
        if (restants == 0) return;
        // The first round reads the heads in place straight from the opening balances' index,
        // in barcode then id order; the rows left over are gathered only when a barcode holds
        // several.
        qint64 tetes = _db.execute(QStringLiteral("INSERT OR IGNORE INTO temp.zolt_reports_tetes_place (barcode, id) SELECT barcode, id %1 "
                                                  "ORDER BY barcode, id")
                                       .arg(enPlace),
                                   args);
        if (_db.execute(paires(QStringLiteral("temp.zolt_reports_par_code"))) == 0 || tetes == restants) return;
        _db.execute(QStringLiteral("INSERT INTO temp.zolt_reports_restants (barcode, id) SELECT barcode, id %1 "
                                   "AND id NOT IN (SELECT id FROM temp.zolt_reports_tetes_place)")
                        .arg(enPlace),
                    args);
        restants -= tetes;
        while (restants > 0) {
            _db.exec(QStringLiteral("DELETE FROM temp.zolt_reports_tetes_place"));
            _db.exec(QStringLiteral("DELETE FROM temp.zolt_reports_tetes_voulues"));
            // The first row inserted for a barcode is kept: rows are read in their key's order,
            // by barcode then id for those in place, by row for the wanted ones.
            tetes = _db.execute(QStringLiteral("INSERT OR IGNORE INTO temp.zolt_reports_tetes_place (barcode, id) SELECT barcode, id "
                                               "FROM temp.zolt_reports_restants ORDER BY barcode, id"));
            _db.exec(QStringLiteral("INSERT OR IGNORE INTO temp.zolt_reports_tetes_voulues (barcode, ligne) SELECT barcode, rowid "
                                    "FROM temp.zolt_reports_voulus WHERE barcode IS NOT NULL "
                                    "AND rowid NOT IN (SELECT ligne FROM temp.zolt_reports_paires) ORDER BY rowid"));
            if (_db.execute(paires(QStringLiteral("temp.zolt_reports_tetes_voulues"))) == 0 || tetes == restants) return;
            // A head in place left unpaired has no wanted row of its rank, nor of any later one.
            _db.exec(QStringLiteral("DELETE FROM temp.zolt_reports_restants WHERE (barcode, id) IN "
                                    "(SELECT barcode, id FROM temp.zolt_reports_tetes_place)"));
            restants -= tetes;
        }
    }

    // What the rebuild reads of the journal's schema.
    struct Schema {
        QList<QPair<QString, QString>> colonnes;   // name, SQL of the default value
        QSet<QString> sansAffinite;
        QList<QStringList> groupes;
    };
    static Schema schemaDe(SqliteDb& db)
    {
        static QMutex verrou;
        static QHash<QString, Schema> lus;
        const QString cle = db.chemin() + QChar(0) + db.scalaire(QStringLiteral("PRAGMA main.schema_version")).toString();
        {
            QMutexLocker l(&verrou);
            if (const auto it = lus.constFind(cle); it != lus.constEnd()) return *it;
        }
        Schema s;
        for (const auto& l : db.query(QStringLiteral("SELECT name, type, dflt_value, pk FROM pragma_table_info('entre_sorties', 'main')"))) {
            if (l.value(QStringLiteral("pk")).toInt() > 0) continue;
            const QString type = l.value(QStringLiteral("type")).toString().toUpper();
            if (type.isEmpty() || type.contains(QLatin1String("BLOB"))) s.sansAffinite.insert(l.value(QStringLiteral("name")).toString());
            const QVariant defaut = l.value(QStringLiteral("dflt_value"));
            s.colonnes.append({l.value(QStringLiteral("name")).toString(), defaut.isNull() ? QStringLiteral("NULL") : defaut.toString()});
        }
        s.groupes = groupesParIndex(db, s.colonnes);
        QMutexLocker l(&verrou);
        lus.insert(cle, s);
        return s;
    }

    // The columns grouped by the indexes of the journal whose entries hold them (a column that an
    // index's key expression names counts as held): an update of one group's columns rewrites
    // the entries of those indexes only. A column that only a partial index's condition names is
    // not held by it: an update moves that index's entry only for a row that enters or leaves it,
    // and its condition is tested on the rows written whatever their group, so such a column stays
    // with the columns it is written with.
    static QList<QStringList> groupesParIndex(SqliteDb& db, const QList<QPair<QString, QString>>& colonnes)
    {
        QHash<QString, QStringList> indexDe;
        for (const auto& ix : db.query(QStringLiteral("SELECT name FROM pragma_index_list('entre_sorties', 'main')"))) {
            const QString index = ix.value(QStringLiteral("name")).toString();
            bool expression = false;
            QSet<QString> tenues;
            for (const auto& c : db.query(QStringLiteral("SELECT cid, name FROM pragma_index_xinfo(?, 'main') WHERE key = 1"), {index})) {
                const int cid = c.value(QStringLiteral("cid")).toInt();
                if (cid == -2) expression = true;
                if (cid >= 0) tenues.insert(c.value(QStringLiteral("name")).toString());
            }
            if (expression) {
                QString sql = db.scalaire(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'index' AND name = ?"), {index}).toString();
                // The key's expressions only, not the condition of a partial index.
                static const QRegularExpression condition(QStringLiteral("\\sWHERE\\s"), QRegularExpression::CaseInsensitiveOption);
                if (const auto m = condition.match(sql); m.hasMatch()) sql.truncate(m.capturedStart());
                for (const auto& c : colonnes)
                    if (QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(c.first)), QRegularExpression::CaseInsensitiveOption)
                            .match(sql)
                            .hasMatch())
                        tenues.insert(c.first);
            }
            for (const auto& c : std::as_const(tenues)) indexDe[c] << index;
        }
        QMap<QString, QStringList> groupes;
        for (const auto& c : colonnes) {
            QStringList index = indexDe.value(c.first);
            index.sort();
            groupes[index.join(QLatin1Char(','))] << c.first;
        }
        return groupes.values();
    }

    // Writes each group's columns of the wanted rows into their paired opening balances, on the
    // rows where one of them differs (in value, type or case): the pairing marked, for each pair,
    // the groups that differ, and each group is written on its marked rows only.
    void reecrire() const
    {
        for (qsizetype g = 0; g < _groupes.size(); ++g) {
            QStringList colonnes, valeurs;
            for (const auto& c : _groupes.at(g)) {
                colonnes << identifiant(c);
                valeurs << voulue(c);
            }
            _db.exec(QStringLiteral("UPDATE OR FAIL main.entre_sorties SET (%1) = (SELECT %2 FROM temp.zolt_reports_paires k CROSS JOIN temp.zolt_reports_voulus d "
                                    "ON d.rowid = k.ligne CROSS JOIN temp.zolt_reports_constantes c WHERE k.id = entre_sorties.id) "
                                    "WHERE id IN (SELECT id FROM temp.zolt_reports_paires WHERE groupes & %3)")
                         .arg(colonnes.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", ")))
                         .arg(qint64(1) << g));
        }
    }

    // Inserts the wanted rows that no opening balance in place took, in their order.
    QString insererManquants() const
    {
        QStringList valeurs;
        for (const auto& c : _colonnes) valeurs << voulue(c.first);
        return QStringLiteral("INSERT OR FAIL INTO main.entre_sorties (%1) SELECT %2 FROM temp.zolt_reports_voulus d CROSS JOIN temp.zolt_reports_constantes c "
                              "WHERE d.rowid NOT IN (SELECT ligne FROM temp.zolt_reports_paires) ORDER BY d.rowid")
            .arg(noms(), valeurs.join(QStringLiteral(", ")));
    }

private:
    // The value of column `colonne` of the wanted row `d`, or of the row of constants `c`.
    QString voulue(const QString& colonne) const
    {
        return (_constantes.contains(colonne) ? QStringLiteral("c.") : QStringLiteral("d.")) + identifiant(colonne);
    }

    // The insert of the pairs of the heads in place with the wanted heads of `voulues` (barcode,
    // row), each with the sum of the bits of the column groups whose values differ.
    QString paires(const QString& voulues) const
    {
        QStringList marques;
        for (qsizetype g = 0; g < _groupes.size(); ++g) {
            QStringList ecarts;
            for (const auto& c : _groupes.at(g)) {
                const QString id = identifiant(c), voulu = voulue(c);
                // A declared affinity stores equal values alike; without one, 1 and 1.0 are
                // equal but stored apart.
                ecarts << (_sansAffinite.contains(c) ? QStringLiteral("e.%1 IS NOT %2 COLLATE BINARY OR typeof(e.%1) <> typeof(%2)").arg(id, voulu)
                                                     : QStringLiteral("e.%1 IS NOT %2 COLLATE BINARY").arg(id, voulu));
            }
            marques << QStringLiteral("(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(ecarts.join(QStringLiteral(" OR "))).arg(qint64(1) << g);
        }
        return QStringLiteral("INSERT OR FAIL INTO temp.zolt_reports_paires (id, ligne, groupes) SELECT t.id, v.ligne, %1 FROM %2 v "
                              "CROSS JOIN temp.zolt_reports_tetes_place t ON t.barcode = v.barcode CROSS JOIN main.entre_sorties e ON e.id = t.id "
                              "CROSS JOIN temp.zolt_reports_voulus d ON d.rowid = v.ligne CROSS JOIN temp.zolt_reports_constantes c")
            .arg(marques.isEmpty() ? QStringLiteral("0") : marques.join(QStringLiteral(" + ")), voulues);
    }

    QString noms() const
    {
        QStringList n;
        for (const auto& c : _colonnes) n << identifiant(c.first);
        return n.join(QStringLiteral(", "));
    }
    void vider()
    {
        _db.exec(QStringLiteral("DELETE FROM temp.zolt_reports_voulus"));
        _db.exec(QStringLiteral("DELETE FROM temp.zolt_reports_paires"));
        _db.exec(QStringLiteral("DELETE FROM temp.zolt_reports_restants"));
        _db.exec(QStringLiteral("DELETE FROM temp.zolt_reports_tetes_place"));
        _db.exec(QStringLiteral("DELETE FROM temp.zolt_reports_tetes_voulues"));
        _db.exec(QStringLiteral("DELETE FROM temp.zolt_reports_par_code"));
        _db.exec(QStringLiteral("DELETE FROM temp.zolt_reports_constantes"));
    }

    SqliteDb& _db;
    QList<QPair<QString, QString>> _colonnes;   // name, SQL of the default value
    QSet<QString> _sansAffinite;
    QList<QStringList> _groupes;   // the columns, by the indexes that hold them
    QSet<QString> _constantes;     // the columns stored once, in the row of constants
};
}

int StockService::purgerPaniersFantomes(SqliteDb& db, const QString& idSuc, const QString& idm, const std::function<void()>& entreDeux)
{
    const QString limite =
        Horloge::maintenant().addSecs(-172800).date().toString(QStringLiteral("yyyy-MM-dd"));
    // The open lines of the branch through their index (the status compared as stored: the column
    // holds texts, which is what the cast compares), those before the day's limit a range of it
    // (an empty date sorts before any day); a slice deletes those the index holds first, so the
    // next one starts where the lines left are those kept.
    int supprimes = 0;
    for (;;) {
        const int n = db.execute(QStringLiteral("DELETE FROM ventes WHERE rowid IN (SELECT rowid FROM ventes WHERE idm = ?1 AND id_suc = ?2 "
                                                "AND status = '3' AND CAST(status AS TEXT) = '3' AND (date_operation IS NULL OR date_operation < ?3) "
                                                "AND (tableid IS NULL OR tableid = '') LIMIT ?4)"),
                                 {idm, idSuc, limite, tailleTranche});
        supprimes += n;
        if (n < tailleTranche) return supprimes;
        if (entreDeux) entreDeux();
    }
}

namespace {
// A slice of a branch's barcodes: those after `apres` (from the first when null) up to `jusqua`
// included (to the last when null). As conditions on the barcode column `colonne`, with the
// bounds as ?3 and ?4, served by the indexes that lead with the merchant, the branch and the
// barcode.
struct TrancheCodes {
    QVariant apres, jusqua;
    QString condition(const QString& colonne) const
    {
        QString c;
        if (!apres.isNull()) c += QStringLiteral(" AND %1 > ?3").arg(colonne);
        if (!jusqua.isNull()) c += QStringLiteral(" AND %1 <= ?4").arg(colonne);
        return c;
    }
    // The merchant and the branch as ?1 and ?2, then the bounds the condition names.
    QVariantList args(const QString& idm, const QString& idSuc) const
    {
        if (!jusqua.isNull()) return {idm, idSuc, apres, jusqua};
        if (!apres.isNull()) return {idm, idSuc, apres};
        return {idm, idSuc};
    }
};

// Runs `f` on each slice of `taille` products of the branch, in the order of their codes; the
// last slice runs to the end (so that rows of a code no product holds any more are in one), and
// `entreDeux` between two. The bound of each slice is read when it starts, from the products'
// index: a product added meanwhile falls in the slice of its code.
void parTranches(SqliteDb& db, const QString& idSuc, const QString& idm, int taille, const std::function<void(const TrancheCodes&)>& f,
                 const std::function<void()>& entreDeux)
{
    TrancheCodes t;
    for (;;) {
        const QString apres = t.apres.isNull() ? QString() : QStringLiteral(" AND barcode > ?3");
        const Lignes borne = db.query(QStringLiteral("SELECT barcode FROM produits WHERE idm = ?1 AND id_suc = ?2 AND barcode IS NOT NULL%1 "
                                                     "ORDER BY barcode LIMIT 1 OFFSET ?4")
                                          .arg(apres),
                                      {idm, idSuc, t.apres, taille - 1});
        t.jusqua = borne.isEmpty() ? QVariant() : borne.first().value(QStringLiteral("barcode"));
        f(t);
        if (t.jusqua.isNull()) return;
        t.apres = t.jusqua;
        if (entreDeux) entreDeux();
    }
}
}

void StockService::recalculerToutDepuisJournal(SqliteDb& db, const QString& idSuc, const QString& idm, const std::function<void()>& entreDeux)
{
    parTranches(db, idSuc, idm, tailleTranche, [&](const TrancheCodes& tranche) {
        const QVariantList args = tranche.args(idm, idSuc);
        // The slice's journal is summed in the transaction that writes it: a sale written between
        // two slices is counted by the slice of its product.
        const JournalParCode journal(db, tranche.condition(QStringLiteral("e.barcode")), tranche.condition(QStringLiteral("v.barcode")), args, false);
        // A barcode in the movements' sums is one with a live movement. The quantity and the
        // totals are written together: each row written twice doubled what the write-ahead log
        // carried. The products are those of the slice's bounds: bound by the branch alone, the
        // update walked every product of the branch for each slice.
        db.execute(QStringLiteral("UPDATE produits SET qte = j.q, tot_pa = pa * j.q, tot_pv = pv * j.q FROM (SELECT m.barcode AS barcode, "
                                  "ROUND(COALESCE(m.total, 0) - COALESCE(v.total, 0), 4) AS q FROM temp.zolt_journal_mouvements m "
                                  "LEFT JOIN temp.zolt_journal_ventes v ON v.barcode = m.barcode) j "
                                  "WHERE produits.barcode = j.barcode AND produits.idm = ?1 AND produits.id_suc = ?2%1 "
                                  "AND produits.nature <> 'Service' AND produits.barcode <> '' AND ")
                           .arg(tranche.condition(QStringLiteral("produits.barcode"))) +
                       sqlChangeQuantite(QStringLiteral("j.q")),
                   args);
        db.execute(QStringLiteral("UPDATE produits SET tot_pa = pa * qte, tot_pv = pv * qte WHERE idm = ?1 AND id_suc = ?2 "
                                  "AND nature <> 'Service' AND barcode IS NOT NULL AND barcode <> ''%1 "
                                  "AND barcode NOT IN (SELECT barcode FROM temp.zolt_journal_mouvements) AND ")
                           .arg(tranche.condition(QStringLiteral("barcode"))) + sqlChangeTotaux(),
                   args);
    }, entreDeux);
    totauxSansCode(db, idSuc, idm, QStringLiteral("UPDATE"));
}

QList<QVariantMap> StockService::reparerReportsNegatifs(SqliteDb& db, const QString& idm, int limite, const std::function<void()>& entreDeux)
{
    QList<QVariantMap> corriges;
    if (idm.isEmpty()) return corriges;
    // The file's positions of the server's figures; an upgrade's earlier step runs before it has any.
    bool positions = false;
    try {
        positions = db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'reports_serveur')"))
                        .toLongLong() != 0;
    } catch (const std::exception&) {
    }

    // A balance laid from the server's figure at its position is that figure's account: negative
    // while the rows it counts have not all arrived, it is no fault. Those are passed over in the
    // read itself, so that they count neither against the limit nor in a slice's length: however
    // many of them stand at lower ids, every other candidate is reached.
    const QString enAttente =
        positions ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM reports_serveur r WHERE r.idm = entre_sorties.idm "
                                   "AND r.id_suc = entre_sorties.id_suc AND r.barcode = entre_sorties.barcode)")
                  : QString();
    qint64 apres = 0;
    int lus = 0;
    for (;;) {
        const int taille = std::min(trancheReportsNegatifs, limite - lus);
        if (taille <= 0) break;
        // The terms are those of the negative balances' index, word for word: a read that finds
        // none is a look-up.
        Lignes candidats;
        try {
            candidats = db.query(QStringLiteral("SELECT id, id_suc, barcode, qte, new_qte FROM entre_sorties "
                                                "WHERE idm = ?1 AND operation = 'Report initial' AND qte < 0 "
                                                "AND CAST(status AS TEXT) = '0' AND id > ?2%1 ORDER BY id LIMIT ?3")
                                     .arg(enAttente),
                                 {idm, apres, taille});
        } catch (const std::exception&) {
            return corriges;
        }
        if (candidats.isEmpty()) break;
        lus += int(candidats.size());
        apres = candidats.last().value(QStringLiteral("id")).toLongLong();

        // A slice all or nothing: a correction left half done would keep zero balances and stale
        // quantities.
        QList<QVariantMap> tranche;
        stock_interne::toutOuRien(db, QStringLiteral("reparer_reports_negatifs"), [&] {
            for (const auto& c : std::as_const(candidats)) {
                const QString suc = texteOuVide(c.value("id_suc"));
                const QString barcode = bcStr(c.value("barcode"));
                if (suc.isEmpty() || barcode.isEmpty()) continue;

                bool corriger = false;
                const QString nouvelle = texteOuVide(c.value("new_qte")).trimmed();
                if (!nouvelle.isEmpty()) corriger = _toDouble(nouvelle) >= 0.0;
                if (!corriger)
                    corriger = sommeJournal(db, barcode, suc, idm, true) > 0 && sommeJournal(db, barcode, suc, idm, false) < 0;
                if (!corriger) continue;

                db.execute(QStringLiteral("UPDATE entre_sorties SET qte = 0, motif = COALESCE(motif, '') || "
                                          "' [corrige : report negatif contre stock positif]' WHERE id = ?"),
                           {c.value("id")});
                tranche.append(QVariantMap{{"id_suc", suc}, {"barcode", barcode}});
            }
            QSet<QString> vus;
            for (const auto& c : std::as_const(tranche)) {
                const QString suc = c.value("id_suc").toString();
                const QString barcode = c.value("barcode").toString();
                if (vus.contains(suc + QChar(0) + barcode)) continue;
                vus.insert(suc + QChar(0) + barcode);
                // The product's zero balances, its corrected one with them, by its code.
                db.execute(QStringLiteral("DELETE FROM entre_sorties WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3 "
                                          "AND operation = 'Report initial' AND ABS(qte) < 0.0001"),
                           {idm, suc, barcode});
                try {
                    recomputeProduit(db, barcode, suc, idm);
                } catch (const std::exception&) {
                    // The movements are right; the cached quantity is recomputed at the next stock pass.
                }
            }
        });
        corriges += tranche;
        if (candidats.size() < taille) break;
        if (entreDeux) entreDeux();
    }

    if (corriges.isEmpty()) return corriges;
    // The merchant's other zero balances go too, through their index, by slices: each deletes
    // those the index holds first.
    for (;;) {
        if (entreDeux) entreDeux();
        const int n = db.execute(QStringLiteral("DELETE FROM entre_sorties WHERE id IN (SELECT id FROM entre_sorties WHERE idm = ?1 "
                                                "AND operation = 'Report initial' AND ABS(qte) < 0.0001 LIMIT ?2)"),
                                 {idm, trancheReportsNuls});
        if (n < trancheReportsNuls) break;
    }
    return corriges;
}

void stock_interne::rebatirReports(SqliteDb& ex, const QString& idSuc, const QString& idm,
                                   const std::function<QString(const QString&)>& filtreSur, const QVariantList& args,
                                   const OptionsRebatir& o)
{
    // A product whose quantity is the stock this device already holds keeps its balances: the
    // server's figure is this device's own, copied back, and already counts the rows that wait
    // to go up; a balance rebuilt from the acknowledged rows alone would count those again. Not a
    // figure the server gives at a position: it counts what the server had numbered by then, which
    // may hold rows this device has not received yet (another device's sales, an opening stock)
    // while its sum happens to equal the journal here; its balance is laid against the position,
    // so that those rows, when they arrive, are taken into it instead of counting twice.
    const QString gardes = QStringLiteral(" AND %1 NOT IN (SELECT barcode FROM temp.zolt_reports_gardes)");
    const QString filtre = filtreSur(QStringLiteral("barcode"));
    const QString filtreP = filtreSur(QStringLiteral("p.barcode"));
    // Every write below is OR FAIL: an error undoes the whole rebuild through its savepoint, so
    // no statement needs to copy the pages it changes to undo itself alone first.
    stock_interne::toutOuRien(ex, QStringLiteral("rebase_apres_import"), [&] {
        // The opening balances are found through the schema's index of their own: the journal
        // of a branch holds millions of movements and only a few opening balances per product.
        // The journal with its opening balances apart: they are all written anew below, and
        // those of a product kept as it is count in its stock.
        const JournalParCode journal(ex, filtreSur(QStringLiteral("e.barcode")), filtreSur(QStringLiteral("v.barcode")), args, true, true);
        const QString figure = o.figures ? QStringLiteral(" LEFT JOIN temp.zolt_figures_recues f ON f.barcode = p.barcode") : QString();
        const QString sansBase = o.figures ? QStringLiteral(" AND f.base IS NULL") : QString();
        // The products are found by the filter's barcodes ("+": the test of a present code would
        // otherwise be taken as a range of the products' index, which walks the whole branch).
        const QString produits = QStringLiteral("FROM produits p LEFT JOIN temp.zolt_journal_mouvements m ON m.barcode = p.barcode "
                                                "LEFT JOIN temp.zolt_journal_ventes v ON v.barcode = p.barcode%1 "
                                                "WHERE p.idm = ?1 AND p.id_suc = ?2 AND p.nature <> 'Service' "
                                                "AND +p.barcode IS NOT NULL AND +p.barcode <> ''").arg(figure) + filtreP;
        ex.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_reports_gardes (barcode PRIMARY KEY) WITHOUT ROWID"));
        ex.exec(QStringLiteral("DELETE FROM temp.zolt_reports_gardes"));
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO temp.zolt_reports_gardes (barcode) SELECT p.barcode %1%2 AND "
                                  "ABS(p.qte - (COALESCE(m.reports, 0) + COALESCE(m.total, 0) - COALESCE(v.total, 0))) < 0.0001")
                       .arg(produits, o.figures ? sansBase + QStringLiteral(" AND f.position IS NULL") : sansBase),
                   args);

        // The opening balances the branch must hold, every column as an insert writes it: the
        // opening stock the product's sender holds for it, when it came with one (undated: it
        // stands before every movement of the product, whatever part of the sender's rows has
        // arrived); else the product's quantity less what the server already counts (the
        // movements and sale lines it has acknowledged), zero for a negative one over a
        // non-negative quantity, none when zero. The barcode's sums are read once each, both parts
        // together.
        QList<QPair<QString, QString>> colonnes = colonnesVidesReport();
        QString qte = QStringLiteral("p.qte - (COALESCE(m.serveur, 0) - COALESCE(v.serveur, 0))");
        QString newQte = QStringLiteral("p.qte");
        if (o.figures) {
            qte = QStringLiteral("CASE WHEN f.base IS NOT NULL THEN f.base ELSE %1 END").arg(qte);
            newQte = QStringLiteral("CASE WHEN f.base IS NOT NULL THEN f.base ELSE p.qte END");
            colonnes.append({QStringLiteral("date_operation"),
                             QStringLiteral("CASE WHEN f.base IS NOT NULL THEN '' ELSE %1 END").arg(texteSql(aujourdhui()))});
        }
        ReportsVoulus voulus(ex);
        voulus.inserer(valeursReports(StockService::prefixeReport(), qte, newQte, texteSql(StockService::motifReportServeur()), colonnes),
                       QStringLiteral("m.total"), QStringLiteral("v.total"), produits + gardes.arg(QStringLiteral("p.barcode")), args);
        // A negative balance over a non-negative quantity would become zero, and so go: one pass
        // removes both (a sender's negative opening stock is its figure: new_qte holds it). One laid
        // from a figure at the server's position stays: the figure counts rows of the server that
        // have not arrived here yet (a sale's lines, a page to come), which it absorbs when they do.
        ex.exec(QStringLiteral("DELETE FROM temp.zolt_reports_voulus WHERE (qte < 0 AND new_qte >= 0%1) OR ABS(qte) < 0.0001")
                    .arg(o.figures ? QStringLiteral(" AND barcode NOT IN (SELECT barcode FROM temp.zolt_figures_recues WHERE position IS NOT NULL)")
                                   : QString()));

        // Deleting the branch's opening balances and inserting them again moved an entry in every
        // index of the journal for each product, pages of indexes far larger than the cache.
        // Each opening balance in place is rewritten where it stands instead, and only the
        // columns whose value changes, index by index: an unchanged one costs a comparison. Those
        // left over go, the missing ones are inserted. The rows are the ones the rebuild always
        // wrote; only the kept ones keep their row ids (nothing refers to an opening balance by
        // its id: it never leaves this device, and its key is its number).
        const QString rebatis = filtre + gardes.arg(QStringLiteral("barcode"));
        voulus.apparier(rebatis, args);
        ex.execute(QStringLiteral("DELETE FROM main.entre_sorties WHERE idm = ?1 AND id_suc = ?2 AND operation = 'Report initial'%1 "
                                  "AND id NOT IN (SELECT id FROM temp.zolt_reports_paires)")
                       .arg(rebatis),
                   args);
        voulus.reecrire();
        ex.exec(voulus.insererManquants());

        // What each balance laid from the server's figure counts: the rows the server had numbered
        // at or before the position it gave with the figure, those received later among them. A
        // sender's opening stock counts none of them, nor a figure given without a position: every
        // later row counts on top of them.
        ex.execute(QStringLiteral("DELETE FROM main.reports_serveur WHERE idm = ?1 AND id_suc = ?2%1").arg(rebatis), args);
        if (o.figures)
            ex.execute(QStringLiteral("INSERT OR REPLACE INTO main.reports_serveur (idm, id_suc, barcode, position) "
                                      "SELECT DISTINCT ?1, ?2, p.barcode, f.position %1%2 AND f.position IS NOT NULL%3")
                           .arg(produits, sansBase, gardes.arg(QStringLiteral("p.barcode"))),
                       args);

        // The journal now: what was summed, then the new opening balances, which come last in
        // each barcode's movements and so are added last (their sums were taken at the pairing,
        // beside the barcode's movements and sale lines: one look-up for the three); a barcode
        // whose balances all went to zero adds none. Each product's figure is computed once:
        // merged into the update, the sub-queries ran again at each of the figure's uses. A kept
        // product already holds its stock: only its totals follow it.
        ex.execute(QStringLiteral("WITH j AS MATERIALIZED (SELECT p.id AS id, CASE WHEN p.barcode IN (SELECT barcode FROM temp.zolt_reports_gardes) "
                                  "THEN p.qte ELSE COALESCE(%5, ROUND((%1 + 0) - %2, 4)) END AS q "
                                  "FROM produits p WHERE p.idm = ?1 AND p.id_suc = ?2 AND p.nature <> 'Service' AND +p.barcode IS NOT NULL "
                                  "AND +p.barcode <> ''%3) UPDATE OR FAIL produits SET qte = j.q, tot_pa = pa * j.q, tot_pv = pv * j.q FROM j "
                                  "WHERE produits.id = j.id AND %4")
                       .arg(JournalParCode::mouvements("total", "p.barcode"), JournalParCode::ventes("total", "p.barcode"), filtreP,
                            sqlChangeQuantite(QStringLiteral("j.q")), ReportsVoulus::stock(QStringLiteral("p.barcode"))),
                   args);
        ex.exec(QStringLiteral("DELETE FROM temp.zolt_reports_gardes"));
    });
}

namespace {
// Rebuilds the slice of `taille` products whose codes come after `apres`, from the first of them
// to the last (its bounds read from the products' index as it starts: a product added meanwhile
// falls in the slice of its code); returns its last code, null once the branch is done. Only the
// journal of the slice's codes is summed: the movements and sale lines of codes that no product
// holds, past the last one, are not. The last slice also drops the opening balances of codes no
// product holds any more past it, and those without a barcode, and writes the products without
// a code.
QVariant trancheDeReports(SqliteDb& db, const QString& idSuc, const QString& idm, const QVariant& apres, int taille)
{
    TrancheCodes t;
    t.apres = apres;
    const QString apresSql = t.apres.isNull() ? QString() : QStringLiteral(" AND barcode > ?3");
    const Lignes borne = db.query(QStringLiteral("SELECT barcode FROM produits WHERE idm = ?1 AND id_suc = ?2 AND barcode IS NOT NULL%1 "
                                                 "ORDER BY barcode LIMIT 1 OFFSET ?4")
                                      .arg(apresSql),
                                  {idm, idSuc, t.apres, taille - 1});
    const bool derniere = borne.isEmpty();
    t.jusqua = derniere ? db.scalaire(QStringLiteral("SELECT MAX(barcode) FROM produits WHERE idm = ?1 AND id_suc = ?2 AND barcode IS NOT NULL%1")
                                          .arg(apresSql),
                                      t.apres.isNull() ? QVariantList{idm, idSuc} : QVariantList{idm, idSuc, t.apres})
                        : borne.first().value(QStringLiteral("barcode"));
    if (!t.jusqua.isNull())
        stock_interne::rebatirReports(db, idSuc, idm, [&](const QString& c) { return t.condition(c); }, t.args(idm, idSuc));
    if (!derniere) return t.jusqua;
    // Past the last product (or after `apres` when no product is left): the opening balances of
    // codes without a product go, as the whole branch's rebuild made them go.
    const QVariant depuis = t.jusqua.isNull() ? t.apres : t.jusqua;
    stock_interne::toutOuRien(db, QStringLiteral("rebase_fin"), [&] {
        // One range of the opening balances' index each (joined by OR, the two walked the branch's
        // whole journal).
        db.execute(QStringLiteral("DELETE FROM main.entre_sorties WHERE idm = ?1 AND id_suc = ?2 AND operation = 'Report initial' AND barcode IS NULL"),
                   {idm, idSuc});
        db.execute(QStringLiteral("DELETE FROM main.entre_sorties WHERE idm = ?1 AND id_suc = ?2 AND operation = 'Report initial' AND barcode %1")
                       .arg(depuis.isNull() ? QStringLiteral("IS NOT NULL") : QStringLiteral("> ?3")),
                   depuis.isNull() ? QVariantList{idm, idSuc} : QVariantList{idm, idSuc, depuis});
        totauxSansCode(db, idSuc, idm, QStringLiteral("UPDATE OR FAIL"));
    });
    return QVariant();
}
}

void StockService::reconstruireBaselineApresImport(SqliteDb& ex, const QString& idSuc, const QString& idm,
                                                   const QStringList& barcodes)
{
    // The filter: the listed barcodes, as stored, one placeholder each (?3 on); none or too
    // many means the whole branch.
    QStringList liste;
    if (!barcodes.isEmpty() && barcodes.size() <= 500) {
        QSet<QString> vus;
        for (const auto& b : barcodes)
            if (!vus.contains(b)) {
                vus.insert(b);
                liste << b;
            }
    }
    if (liste.isEmpty()) {
        reconstruireBaselineParTranches(ex, idSuc, idm);
        return;
    }
    QVariantList args = {idm, idSuc};
    for (const auto& b : std::as_const(liste)) args << b;
    const auto filtreSur = [&](const QString& colonne) {
        QStringList marques;
        for (int i = 0; i < liste.size(); ++i) marques << QStringLiteral("?%1").arg(i + 3);
        return QStringLiteral(" AND %1 IN (%2)").arg(colonne, marques.join(','));
    };
    stock_interne::rebatirReports(ex, idSuc, idm, filtreSur, args);
}

QVariant StockService::reconstruireBaselineTranche(SqliteDb& db, const QString& idSuc, const QString& idm, const QVariant& apres)
{
    return trancheDeReports(db, idSuc, idm, apres, tailleTrancheReports);
}

void StockService::reconstruireBaselineParTranches(SqliteDb& db, const QString& idSuc, const QString& idm, const std::function<void()>& entreDeux)
{
    QVariant apres;
    for (;;) {
        apres = reconstruireBaselineTranche(db, idSuc, idm, apres);
        if (apres.isNull()) return;
        if (entreDeux) entreDeux();
    }
}

void StockService::reconstruireBaselineApresImport(Transaction& t, const QString& idSuc, const QString& idm,
                                                   const QStringList& barcodes)
{
    reconstruireBaselineApresImport(t.db(), idSuc, idm, barcodes);
}

void StockService::rebaselineApresPurge(SqliteDb& db, const QString& idSuc, const QString& idm)
{
    db.execute(QStringLiteral("DELETE FROM entre_sorties WHERE idm = ? AND id_suc = ? AND operation = 'Report initial'"),
               {idm, idSuc});
    const QString depuis = QStringLiteral("FROM produits p WHERE p.idm = ?1 AND p.id_suc = ?2 AND p.nature <> 'Service' "
                                          "AND p.barcode IS NOT NULL AND p.barcode <> ''");
    db.execute(sqlInsererReports(prefixeReport(),
                                 QStringLiteral("p.qte - ") + sqlJournal("p.idm", "p.id_suc", "p.barcode"),
                                 QStringLiteral("p.qte"), QStringLiteral("'Report recree apres purge du journal'"),
                                 colonnesVidesReport(), depuis),
               {idm, idSuc});
}

void StockService::LignesRecues::toucher(const QString& bc)
{
    if (bc.isEmpty() || _vus.contains(bc)) return;
    _vus.insert(bc);
    _touches << bc;
}

void StockService::LignesRecues::touchee(const QString& barcode)
{
    const QString bc = bcStr(barcode);
    if (bc.isEmpty()) return;
    toucher(bc);
    _complets.insert(bc);
}

bool StockService::LignesRecues::fusionner(FusionLignes& f, const QList<QPair<QString, QVariant>>& cles, const QVariantMap& valeurs,
                                          const QString& barcode, std::optional<qint64> numero, const EtatsAnterieurs& anterieurs)
{
    const auto t = f.chercher(cles, barcode);
    if (!t) {
        // Only a row missing under its code is looked for under its key alone.
        if (const auto r = fusionnerSousUnAutreCode(f, cles, valeurs, barcode, numero, anterieurs)) return *r;
        inseree(f.table(), f.inserer(valeurs), numero, anterieurs);
        return true;
    }
    if (t->enAttente) {
        retenirCopieServeur(_db, f.table(), t->id, valeurs);
        return false;
    }
    avantChangement(f.table(), t->id, barcode, numero, anterieurs);
    if (f.mettreAJour(t->id, valeurs))
        changee(f.table(), t->id, barcode, numero, anterieurs);
    else
        _avant.remove({f.table(), t->id});
    return true;
}

std::optional<bool> StockService::LignesRecues::fusionnerSousUnAutreCode(FusionLignes& f, const QList<QPair<QString, QVariant>>& cles,
                                                                          const QVariantMap& valeurs, const QString& barcode,
                                                                          std::optional<qint64> numero, const EtatsAnterieurs& anterieurs)
{
    const bool mouvement = f.table() == QLatin1String("entre_sorties");
    if ((!mouvement && f.table() != QLatin1String("ventes")) || !f.drapeau()) return std::nullopt;
    QVariant iu, idm, idSuc;
    for (const auto& [c, v] : cles) {
        if (c == QLatin1String("iu")) iu = v;
        else if (c == QLatin1String("idm")) idm = v;
        else if (c == QLatin1String("id_suc")) idSuc = v;
        else return std::nullopt;
    }
    if (cleImportAbsente(texteOuVide(iu)) || texteOuVide(idm).isEmpty() || texteOuVide(idSuc).isEmpty()) return std::nullopt;
    // Through the index that leads with the merchant, the branch and the key (movements and sale
    // lines both have one); "+id" keeps the order from choosing the table's own walk.
    const QString sql = QStringLiteral("SELECT id, barcode, %1 AS drapeau FROM %2 WHERE idm = ?1 AND id_suc = ?2 AND iu = ?3 ORDER BY +id LIMIT 1")
                            .arg(identifiant(*f.drapeau()), mouvement ? QStringLiteral("entre_sorties") : QStringLiteral("ventes"));
    const Lignes l = _db.query(sql, {idm, idSuc, iu});
    if (l.isEmpty()) return std::nullopt;
    const qint64 id = l.first().value(QStringLiteral("id")).toLongLong();
    const QString ancien = bcStr(l.first().value(QStringLiteral("barcode")));
    if (ancien == bcStr(barcode)) return std::nullopt;
    if (l.first().value(QStringLiteral("drapeau")).toString() == QLatin1String("no")) {
        retenirCopieServeur(_db, f.table(), id, valeurs);
        return false;
    }
    avantChangement(f.table(), id, barcode, numero, anterieurs);
    if (!f.mettreAJour(id, valeurs)) {
        _avant.remove({f.table(), id});
        return true;
    }
    changee(f.table(), id, barcode, numero, anterieurs);
    // The old code's product no longer counts the row; the product itself follows when it
    // arrives, found by its key.
    touchee(ancien);
    return true;
}

std::optional<qint64> StockService::LignesRecues::position(const QString& bc)
{
    if (const auto it = _positions.constFind(bc); it != _positions.constEnd()) return *it;
    // A branch whose balances record no position (none laid from a numbered figure) is told once
    // per unit, not once per product.
    if (!_positionsDansLaBranche)
        _positionsDansLaBranche =
            _db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM reports_serveur WHERE idm = ?1 AND id_suc = ?2)"), {_idm, _idSuc}).toLongLong() != 0;
    if (!*_positionsDansLaBranche) return std::nullopt;
    const QVariant p = _db.scalaire(QStringLiteral("SELECT position FROM reports_serveur WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3"),
                                    {_idm, _idSuc, bc});
    const std::optional<qint64> r = p.isValid() && !p.isNull() ? std::optional<qint64>(p.toLongLong()) : std::nullopt;
    _positions.insert(bc, r);
    return r;
}

bool StockService::LignesRecues::compte(const QString& bc, std::optional<qint64> numero)
{
    if (!numero) return false;
    const auto p = position(bc);
    return p && *numero <= *p;
}

std::optional<StockService::EtatAnterieur> StockService::LignesRecues::etatCompte(const QString& bc, const EtatsAnterieurs& anterieurs)
{
    if (anterieurs.isEmpty()) return std::nullopt;
    const auto p = position(bc);
    if (!p) return std::nullopt;
    for (auto it = anterieurs.crbegin(); it != anterieurs.crend(); ++it)
        if (it->numero <= *p) return *it;
    return std::nullopt;
}

std::optional<StockService::LignesRecues::Pesee> StockService::LignesRecues::peser(const QString& table, qint64 id)
{
    const bool mouvement = table == QLatin1String("entre_sorties");
    if (!mouvement && table != QLatin1String("ventes")) return std::nullopt;
    // In one look-up: what the row adds to its product's stock as the journal counts it (nothing
    // for a row that is not live, or a sale line that takes nothing from the stock), the position
    // of the figure its product's balance was laid from, whether the product has a live balance,
    // and whether it is a stocked product (its first row, as the engine reads it). Every receiving
    // road writes the barcode as the engine reads it.
    const auto sql = [](const QString& alias, const QString& effet) {
        return QStringLiteral("SELECT %1.barcode AS barcode, %2 AS effet, "
                              "(SELECT r.position FROM reports_serveur r WHERE r.idm = ?2 AND r.id_suc = ?3 AND r.barcode = %1.barcode) AS position, "
                              "EXISTS (SELECT 1 FROM entre_sorties b WHERE b.idm = ?2 AND b.id_suc = ?3 AND b.barcode = %1.barcode "
                              "AND b.operation = 'Report initial' AND CAST(b.status AS TEXT) = '0') AS pose, "
                              "(SELECT COALESCE(p.nature, '') <> 'Service' FROM produits p WHERE p.barcode = %1.barcode AND p.idm = ?2 "
                              "AND p.id_suc = ?3 ORDER BY p.id LIMIT 1) AS stocke "
                              "FROM %3 %1 WHERE %1.id = ?1 AND %1.idm = ?2 AND %1.id_suc = ?3")
            .arg(alias, effet, alias == QLatin1String("e") ? QStringLiteral("entre_sorties") : QStringLiteral("ventes"));
    };
    static const QString sqlMouvement =
        sql(QStringLiteral("e"), QStringLiteral("CASE WHEN CAST(e.status AS TEXT) = '0' AND e.operation IS NOT 'Report initial' THEN %1 ELSE 0 END")
                                     .arg(sqlSigneMouvement()));
    static const QString sqlVente = sql(QStringLiteral("v"), QStringLiteral("CASE WHEN %1 THEN -v.qte ELSE 0 END").arg(sqlVenteComptee()));
    const Lignes l = _db.query(mouvement ? sqlMouvement : sqlVente, {id, _idm, _idSuc});
    if (l.isEmpty()) return std::nullopt;
    const Ligne& r = l.first();
    const Pesee p{bcStr(r.value(QStringLiteral("barcode"))), _r4(_toDouble(r.value(QStringLiteral("effet")))),
                  r.value(QStringLiteral("pose")).toLongLong() != 0, r.value(QStringLiteral("stocke")).toLongLong() != 0};
    const QVariant position = r.value(QStringLiteral("position"));
    if (!_positions.contains(p.barcode))
        _positions.insert(p.barcode, position.isNull() ? std::nullopt : std::optional<qint64>(position.toLongLong()));
    return p;
}

void StockService::LignesRecues::inseree(const QString& table, qint64 id, std::optional<qint64> numero,
                                         const EtatsAnterieurs& anterieurs)
{
    const auto r = peser(table, id);
    if (!r || r->barcode.isEmpty() || !r->stocke) return;
    const QString& bc = r->barcode;
    // A balance laid from a figure that counted one of the row's earlier states, and not its
    // state now: the balance gives up the state it counted, and the changes since count on top.
    if (!compte(bc, numero))
        if (const auto e = etatCompte(bc, anterieurs); e && std::abs(e->effet) >= 0.0001) {
            toucher(bc);
            abaisserReport(_db, bc, _idSuc, _idm, _r4(e->effet), std::nullopt, motifReportServeur());
            _effets[bc] += _r4(r->effet - e->effet);
            return;
        }
    // A row of no effect, or of a code without a stocked product, leaves every stock as it is.
    if (std::abs(r->effet) < 0.0001) return;
    toucher(bc);
    // A balance laid from a figure that already counts the row (the server numbered it at or
    // before the figure's position) gives up its effect: the stock stays.
    if (compte(bc, numero)) {
        abaisserReport(_db, bc, _idSuc, _idm, r->effet, std::nullopt, motifReportServeur());
        return;
    }
    // Every other row counts on top of the product's stock. A product without a balance is
    // weighed against its cache once in the run, at the end of its first unit.
    _effets[bc] += r->effet;
    if (!r->pose && !_juges.contains(bc)) _aJuger.insert(bc);
}

void StockService::LignesRecues::avantChangement(const QString& table, qint64 id, const QString& barcode, std::optional<qint64> numero,
                                                 const EtatsAnterieurs& anterieurs)
{
    // Only a change the balance's figure already counts, or one made on a state it counted, is
    // weighed before it is made, and only its effect (a look-up by its row id): most rows met are
    // left as they are.
    const QString bc = bcStr(barcode);
    if (!compte(bc, numero) && !etatCompte(bc, anterieurs)) return;
    const bool mouvement = table == QLatin1String("entre_sorties");
    if (!mouvement && table != QLatin1String("ventes")) return;
    static const QString sqlMouvement =
        QStringLiteral("SELECT e.barcode AS barcode, CASE WHEN CAST(e.status AS TEXT) = '0' AND e.operation IS NOT 'Report initial' THEN %1 ELSE 0 END "
                       "AS effet FROM entre_sorties e WHERE e.id = ?1")
            .arg(sqlSigneMouvement());
    static const QString sqlVente =
        QStringLiteral("SELECT v.barcode AS barcode, CASE WHEN %1 THEN -v.qte ELSE 0 END AS effet FROM ventes v WHERE v.id = ?1").arg(sqlVenteComptee());
    const Lignes l = _db.query(mouvement ? sqlMouvement : sqlVente, {id});
    if (l.isEmpty()) return;
    _avant.insert({table, id}, {bcStr(l.first().value(QStringLiteral("barcode"))), _r4(_toDouble(l.first().value(QStringLiteral("effet"))))});
}

void StockService::LignesRecues::changee(const QString& table, qint64 id, const QString& barcode, std::optional<qint64> numero,
                                         const EtatsAnterieurs& anterieurs)
{
    const auto it = _avant.constFind({table, id});
    const std::optional<Avant> avant = it == _avant.constEnd() ? std::nullopt : std::optional<Avant>(*it);
    _avant.remove({table, id});
    if (avant && avant->barcode == bcStr(barcode) && !compte(avant->barcode, numero))
        if (const auto e = etatCompte(avant->barcode, anterieurs)) {
            // The figure counted the row as it stood before its changes, not as it stood here (a
            // count the server worked through again while this device held the count it had
            // received, or its own): the balance gives up what the two differ by, and the changes
            // count on top of the state the figure counted.
            const double d = _r4(e->effet - avant->effet);
            if (std::abs(d) >= 0.0001) abaisserReport(_db, avant->barcode, _idSuc, _idm, d, std::nullopt, motifReportServeur());
        }
    if (avant && compte(avant->barcode, numero)) {
        // The server's figure counts the row's new state: the balance gives up the difference it
        // makes, and the stock stays.
        const auto apres = peser(table, id);
        if (apres && apres->barcode == avant->barcode && apres->stocke) {
            const double d = _r4(apres->effet - avant->effet);
            if (std::abs(d) >= 0.0001) abaisserReport(_db, avant->barcode, _idSuc, _idm, d, std::nullopt, motifReportServeur());
        }
    }
    if (avant && avant->barcode != bcStr(barcode) && compte(bcStr(barcode), numero)) {
        // The row moved to another code whose figure already counts it (its product came first,
        // under that code): that product's balance gives up the row's effect, and its stock stays.
        const auto apres = peser(table, id);
        if (apres && apres->stocke && std::abs(apres->effet) >= 0.0001)
            abaisserReport(_db, apres->barcode, _idSuc, _idm, apres->effet, std::nullopt, motifReportServeur());
    }
    // Its stock is recomputed from its whole journal.
    touchee(barcode);
}

QStringList StockService::LignesRecues::terminer()
{
    for (const QString& bc : std::as_const(_touches)) {
        if (_complets.contains(bc)) {
            recomputeProduit(_db, bc, _idSuc, _idm);
            continue;
        }
        const double effet = _effets.value(bc);
        if (_aJuger.contains(bc)) {
            // Its cache against what the journal gave before the unit (its sum now, less the
            // unit's rows): what the journal does not explain becomes its opening balance, and its
            // stock is that balance and its whole journal.
            _juges.insert(bc);
            const auto fiche = ficheProduit(_db, bc, _idSuc, _idm, QStringLiteral("id, produit, pa, pv, qte, nature"));
            if (!fiche) continue;
            const double b = _toDouble(fiche->value("qte"));
            const double j = sommeJournal(_db, bc, _idSuc, _idm, true);
            const auto d = reportAPoser(b, _r4(j - effet));
            if (d) insererReport(_db, *fiche, bc, _idSuc, _idm, *d, b);
            const double q = _r4(j + d.value_or(0));
            _db.execute(QStringLiteral("UPDATE produits SET qte = ?1, tot_pa = COALESCE(pa, 0) * ?1, tot_pv = COALESCE(pv, 0) * ?1 "
                                       "WHERE barcode = ?2 AND idm = ?3 AND id_suc = ?4"),
                        {q, bc, _idm, _idSuc});
            continue;
        }
        // A cache equal to its journal moves by the unit's rows, as any write moves a kept total
        // by its own difference.
        if (std::abs(effet) < 0.0001) continue;
        _db.execute(QStringLiteral("UPDATE produits SET qte = ROUND(COALESCE(qte, 0) + ?1, 4), tot_pa = COALESCE(pa, 0) * ROUND(COALESCE(qte, 0) + ?1, 4), "
                                   "tot_pv = COALESCE(pv, 0) * ROUND(COALESCE(qte, 0) + ?1, 4) WHERE barcode = ?2 AND idm = ?3 AND id_suc = ?4"),
                    {effet, bc, _idm, _idSuc});
    }
    QStringList r = std::move(_touches);
    _touches.clear();
    _vus.clear();
    _effets.clear();
    _complets.clear();
    _aJuger.clear();
    _positions.clear();
    _positionsDansLaBranche.reset();
    _avant.clear();
    return r;
}

void StockService::abaisserReport(SqliteDb& db, const QString& barcode, const QString& idSuc, const QString& idm, double d, std::optional<double> newQte,
                                  const QString& motif)
{
    const QString bc = bcStr(barcode);
    if (bc.isEmpty() || std::abs(d) < 0.0001) return;
    // The product's first live balance gives up d; a product without one gets one of −d.
    const int n = db.execute(QStringLiteral("UPDATE entre_sorties SET qte = ROUND(qte - ?4, 4) WHERE id = (SELECT id FROM entre_sorties "
                                            "WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3 AND operation = 'Report initial' "
                                            "AND CAST(status AS TEXT) = '0' ORDER BY id LIMIT 1)"),
                             {idm, idSuc, bc, d});
    if (n > 0) return;
    const auto fiche = ficheProduit(db, bc, idSuc, idm, QStringLiteral("id, produit, pa, pv, qte, nature"));
    if (!fiche || texteOuVide(fiche->value("nature")) == QLatin1String("Service")) return;
    insererReport(db, *fiche, bc, idSuc, idm, -d, newQte.value_or(_toDouble(fiche->value("qte"))), motif);
}

StockService::BilanGuerison StockService::autoGuerison(SqliteDb& db, PreferencesStore& prefs)
{
    if (prefs.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui")) return {};
    return autoGuerison(db, prefs.texte(QStringLiteral("idm")), prefs.texte(QStringLiteral("idsuc")));
}

StockService::BilanGuerison StockService::autoGuerison(SqliteDb& db, const QString& idm, const QString& idsuc,
                                                       const std::function<void()>& entreDeux)
{
    const auto ensuite = [&] {
        if (entreDeux) entreDeux();
    };
    BilanGuerison bilan;
    if (idm.isEmpty()) return bilan;

    QStringList succursales;
    auto ajouter = [&](const QString& s) {
        if (!s.isEmpty() && !succursales.contains(s)) succursales << s;
    };
    ajouter(idsuc);
    // The branches of the merchant's products, each the next one the products' index holds after
    // the one before: a look-up per branch, where a DISTINCT walked every product.
    for (QString suc;;) {
        const Lignes l = db.query(QStringLiteral("SELECT id_suc FROM produits WHERE idm = ?1 AND id_suc > ?2 ORDER BY id_suc LIMIT 1"), {idm, suc});
        if (l.isEmpty()) break;
        suc = texteOuVide(l.first().value(QStringLiteral("id_suc")));
        ajouter(suc);
    }

    bilan.execute = true;
    bilan.succursales = int(succursales.size());
    bilan.branches = succursales;
    // Each step, and each slice of every step, is whole in itself: cut between two of them, the
    // next start runs it all again and finds the done part done.
    // The negative balances are walked to their end, slice by slice: a limit would leave every
    // candidate past it to a start that reads the same first ones again.
    bilan.repares = reparerReportsNegatifs(db, idm, std::numeric_limits<int>::max(), entreDeux);
    for (const auto& suc : std::as_const(succursales)) {
        ensuite();
        bilan.paniers += purgerPaniersFantomes(db, suc, idm, entreDeux);
        ensuite();
        recalculerToutDepuisJournal(db, suc, idm, entreDeux);
    }
    return bilan;
}

void StockService::renommerReportsRecus(SqliteDb& db, const QString& idSuc, const QString& idm, const QString& ancien, const QString& nouveau)
{
    const QString a = bcStr(ancien), n = bcStr(nouveau);
    if (a.isEmpty() || n.isEmpty() || a == n) return;
    // As the edit form renames them on the device that changed the code: the code, and the number
    // and key that name it. Through the index of the balances (merchant, branch, code).
    const QString avant = prefixeReport() + a + QLatin1Char('_'), apres = prefixeReport() + n + QLatin1Char('_');
    const QString avantAj = prefixeAjustement() + a + QLatin1Char('_'), apresAj = prefixeAjustement() + n + QLatin1Char('_');
    db.execute(QStringLiteral("UPDATE entre_sorties SET barcode = ?4, num = REPLACE(REPLACE(num, ?5, ?6), ?7, ?8), iu = REPLACE(REPLACE(iu, ?5, ?6), ?7, ?8) "
                              "WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3 AND operation = 'Report initial'"),
               {idm, idSuc, a, n, avant, apres, avantAj, apresAj});
    db.execute(QStringLiteral("UPDATE OR REPLACE reports_serveur SET barcode = ?4 WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3"), {idm, idSuc, a, n});
}

void StockService::retenirCopieServeur(SqliteDb& db, const QString& table, qint64 id, const QVariantMap& copie)
{
    const bool mouvement = table == QLatin1String("entre_sorties");
    if (!mouvement && table != QLatin1String("ventes")) return;
    if (!db.tableExiste(QStringLiteral("etats_envoyes"))) return;
    // The record keeps the columns the journal weighs a row by; the others stay NULL, as the
    // triggers that make it leave them. An opening balance never leaves this device.
    const auto v = [&](const char* c) { return copie.value(QString::fromLatin1(c)); };
    const QString bc = bcStr(v("barcode"));
    if (mouvement) {
        if (texteOuVide(v("operation")) == QLatin1String("Report initial")) return;
        db.execute(QStringLiteral("INSERT OR REPLACE INTO etats_envoyes (tbl, id, idm, id_suc, barcode, operation, qte, status) "
                                  "SELECT 'entre_sorties', e.id, e.idm, e.id_suc, COALESCE(?2, e.barcode), ?3, ?4, ?5 FROM entre_sorties e "
                                  "WHERE e.id = ?1 AND e.etat IS NOT 'ok'"),
                   {id, bc.isEmpty() ? QVariant() : QVariant(bc), v("operation"), v("qte"), v("status")});
        return;
    }
    db.execute(QStringLiteral("INSERT OR REPLACE INTO etats_envoyes (tbl, id, idm, id_suc, barcode, qte, status, nature, vendre_sans_stock) "
                              "SELECT 'ventes', v.id, v.idm, v.id_suc, COALESCE(?2, v.barcode), ?3, ?4, ?5, ?6 FROM ventes v "
                              "WHERE v.id = ?1 AND v.etat IS NOT 'ok'"),
               {id, bc.isEmpty() ? QVariant() : QVariant(bc), v("qte"), v("status"), v("nature"), v("vendre_sans_stock")});
}

void StockService::compterEtatsEnvoyes(SqliteDb& db, const QString& filtreE, const QString& filtreV, const QVariantList& args)
{
    // A file whose schema does not record them yet (a step still to run) counts those rows as
    // before. Most branches hold none: one look-up of the index tells.
    if (!db.tableExiste(QStringLiteral("etats_envoyes"))) return;
    if (db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM etats_envoyes WHERE idm = ?1 AND id_suc = ?2)"), args.mid(0, 2)).toLongLong() == 0) return;
    // Each record is the row's state as the server holds it, weighed by the journal's own rules
    // (the aliases e and v are those of the movements and the sale lines), added to what the
    // server counts of its code. The filters name the codes (placeholders ?3 on) as for the rows.
    db.execute(QStringLiteral("INSERT INTO temp.zolt_journal_mouvements (barcode, total, serveur, reports) "
                              "SELECT e.barcode, NULL, SUM(%1), NULL FROM etats_envoyes e WHERE e.tbl = 'entre_sorties' AND e.idm = ?1 "
                              "AND e.id_suc = ?2 AND +e.barcode IS NOT NULL AND CAST(e.status AS TEXT) = '0'%2 GROUP BY e.barcode "
                              "ON CONFLICT (barcode) DO UPDATE SET serveur = COALESCE(serveur, 0) + excluded.serveur")
                   .arg(sqlSigneMouvement(), filtreE),
               args);
    db.execute(QStringLiteral("INSERT INTO temp.zolt_journal_ventes (barcode, total, serveur) "
                              "SELECT v.barcode, NULL, SUM(v.qte) FROM etats_envoyes v WHERE v.tbl = 'ventes' AND v.idm = ?1 "
                              "AND v.id_suc = ?2 AND +v.barcode IS NOT NULL AND %1%2 GROUP BY v.barcode "
                              "ON CONFLICT (barcode) DO UPDATE SET serveur = COALESCE(serveur, 0) + excluded.serveur")
                   .arg(sqlVenteComptee(), filtreV),
               args);
}
}
