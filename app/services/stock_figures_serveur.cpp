// The server's figures of the products this device holds, and their laying: the figure a
// reception brings with a product row, the one an upload's answer names for each product the
// server kept or that the movements and sales it took name, both laid by the one call that lays
// received figures (poserReportsRecus), each product's rows still waiting here counted on top.
#include "services/ecriture_directe.h"
#include "services/stock_service.h"
#include "services/stock_service_interne.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace zolt {

std::optional<double> StockService::baseRecue(const QVariantMap& ligne)
{
    const QVariant v = ligne.value(QStringLiteral("_base"));
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<qint64> StockService::numeroRecu(const QVariantMap& ligne)
{
    const QVariant v = ligne.value(QStringLiteral("_num"));
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok || n < 0) return std::nullopt;
    return n;
}

std::optional<qint64> StockService::numeroDEtatRecu(const QVariantMap& ligne)
{
    const QVariant v = ligne.value(QStringLiteral("_num_etat"));
    if (v.isValid() && !v.isNull()) {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (ok && n >= 0) return n;
    }
    return numeroRecu(ligne);
}

std::optional<qint64> StockService::numeroDEtatRecu(const QJsonObject& ligne)
{
    for (const QLatin1String champ : {QLatin1String("_num_etat"), QLatin1String("_num")}) {
        const QJsonValue v = ligne.value(champ);
        if (v.isDouble() && v.toDouble() >= 0) return qint64(v.toDouble());
    }
    return std::nullopt;
}

namespace {
std::optional<StockService::EtatAnterieur> etatLu(const QVariant& n, const QVariant& e)
{
    if (!n.isValid() || n.isNull() || !e.isValid() || e.isNull()) return std::nullopt;
    bool okN = false, okE = false;
    const qint64 numero = n.toLongLong(&okN);
    const double effet = e.toDouble(&okE);
    if (!okN || !okE || numero < 0 || !std::isfinite(effet)) return std::nullopt;
    return StockService::EtatAnterieur{numero, effet};
}
}

StockService::EtatsAnterieurs StockService::etatsAnterieursRecus(const QVariantMap& ligne)
{
    EtatsAnterieurs r;
    // A JSON text as the server serves it; a list when a road kept it as read.
    const QVariant h = ligne.value(QStringLiteral("_etats_avant"));
    const QVariantList etats = h.typeId() == QMetaType::QString ? QJsonDocument::fromJson(h.toString().toUtf8()).array().toVariantList() : h.toList();
    for (const QVariant& v : etats) {
        const QVariantList paire = v.toList();
        if (paire.size() != 2) continue;
        if (const auto e = etatLu(paire.at(0), paire.at(1))) r.append(*e);
    }
    if (r.isEmpty()) {
        if (const auto e = etatLu(ligne.value(QStringLiteral("_num_avant")), ligne.value(QStringLiteral("_effet_avant")))) r.append(*e);
        return r;
    }
    // Oldest first, whatever order a server wrote them in: the latest a figure counted is found
    // from the end.
    std::stable_sort(r.begin(), r.end(), [](const EtatAnterieur& a, const EtatAnterieur& b) { return a.numero < b.numero; });
    return r;
}

void StockService::poserReportsRecus(SqliteDb& db, const QString& idSuc, const QString& idm, const QList<FigureRecue>& produits)
{
    if (produits.isEmpty()) return;
    // The products, their senders' opening stocks and their figures' positions in a table of this
    // connection, which every statement of the rebuild reads by its key; emptied when made and
    // when done.
    db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_figures_recues (barcode PRIMARY KEY, base, position) WITHOUT ROWID"));
    db.exec(QStringLiteral("DELETE FROM temp.zolt_figures_recues"));
    const auto vider = qScopeGuard([&db] {
        try {
            db.exec(QStringLiteral("DELETE FROM temp.zolt_figures_recues"));
        } catch (...) {
        }
    });
    bool aucun = true;
    for (const auto& f : produits) {
        const QString bc = bcStr(f.barcode);
        if (bc.isEmpty()) continue;
        // The last row of a barcode stands: the server's latest copy of the product. A figure the
        // server gives at a position is the product's one account, whatever opening stock a sender
        // sent with it (the two can disagree with the rows the server holds): that opening stock
        // counts only for a figure given without a position.
        const bool base = f.base && !f.position;
        db.execute(QStringLiteral("INSERT OR REPLACE INTO temp.zolt_figures_recues (barcode, base, position) VALUES (?, ?, ?)"),
                   {bc, base ? QVariant(_r4(*f.base)) : QVariant(), f.position ? QVariant(*f.position) : QVariant()});
        aucun = false;
    }
    if (aucun) return;
    stock_interne::OptionsRebatir o;
    o.figures = true;
    // Each statement looks each barcode of the table up through the index that leads with the
    // merchant, the branch and the barcode.
    stock_interne::rebatirReports(db, idSuc, idm, [](const QString& c) { return QStringLiteral(" AND %1 IN (SELECT barcode FROM temp.zolt_figures_recues)").arg(c); },
                   {idm, idSuc}, o);
}

bool StockService::retenirFigure(SqliteDb& db, const QString& idSuc, const QString& idm, const QString& barcode, const QVariant& qte,
                                 std::optional<qint64> position, QList<FigureRecue>& figures)
{
    const QString bc = bcStr(barcode);
    if (bc.isEmpty() || !position) return false;
    bool ok = false;
    const double q = qte.isNull() ? 0.0 : qte.toDouble(&ok);
    if (!qte.isNull() && (!ok || !std::isfinite(q))) return false;
    // Laid at this very position already: the figure counts the same rows, and the rows received
    // since are counted as they came.
    const QVariant p = db.scalaire(QStringLiteral("SELECT position FROM reports_serveur WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3"),
                                   {idm, idSuc, bc});
    if (p.isValid() && !p.isNull() && p.toLongLong() == *position) return false;
    // The cache only, with no upload flag: the figure is the server's, and a product waiting to go
    // up keeps its change.
    if (db.execute(QStringLiteral("UPDATE produits SET qte = ?1 WHERE idm = ?2 AND id_suc = ?3 AND barcode = ?4 AND COALESCE(nature, '') <> 'Service'"),
                   {_r4(q), idm, idSuc, bc}) == 0)
        return false;
    figures.append({bc, std::nullopt, position});
    return true;
}

QList<StockService::FigureEnvoyee> StockService::figuresDeLEnvoi(const QByteArray& corps, const QSet<qint64>& acquittes)
{
    QList<FigureEnvoyee> r;
    if (!corps.contains("\"figures\"")) return r;
    const QJsonArray figures = QJsonDocument::fromJson(corps).object().value(QStringLiteral("figures")).toArray();
    for (const QJsonValue& v : figures) {
        const QJsonObject o = v.toObject();
        const QJsonValue lid = o.value(QStringLiteral("_lid"));
        if (lid.isUndefined()) {
            // A product of the rows sent: its figure counts them all, and stands only once every
            // one of them is acknowledged (else one still waiting here would count on top twice).
            const QJsonArray lids = o.value(QStringLiteral("_lids")).toArray();
            const bool tous = !lids.isEmpty() && std::all_of(lids.cbegin(), lids.cend(), [&](const QJsonValue& x) {
                bool n = false;
                const qint64 i = x.isDouble() ? qint64(x.toDouble()) : x.toString().toLongLong(&n);
                return (x.isDouble() || n) && acquittes.contains(i);
            });
            if (!tous) continue;
            const QString suc = texteOuVide(o.value(QStringLiteral("id_suc")).toVariant()), bc = bcStr(o.value(QStringLiteral("barcode")).toVariant());
            if (!suc.isEmpty() && !bc.isEmpty())
                r.append({0, o.value(QStringLiteral("qte")).toVariant(), numeroRecu(o.toVariantMap()), suc, bc,
                          texteOuVide(o.value(QStringLiteral("iu")).toVariant()).trimmed()});
            continue;
        }
        bool ok = false;
        const qint64 id = lid.isDouble() ? qint64(lid.toDouble()) : lid.toString().toLongLong(&ok);
        if ((!lid.isDouble() && !ok) || !acquittes.contains(id)) continue;
        r.append({id, o.value(QStringLiteral("qte")).toVariant(), numeroRecu(o.toVariantMap())});
    }
    return r;
}

void StockService::poserFiguresEnvoyees(SqliteDb& db, const QString& idm, const QList<FigureEnvoyee>& figures)
{
    if (figures.isEmpty() || idm.isEmpty()) return;
    stock_interne::toutOuRien(db, QStringLiteral("figures_envoyees"), [&] {
        QMap<QString, QList<FigureRecue>> parBranche;
        for (const auto& f : figures) {
            Lignes l;
            if (f.id != 0) l = db.query(QStringLiteral("SELECT id_suc, barcode FROM produits WHERE id = ? AND idm = ?"), {f.id, idm});
            else if (!cleImportAbsente(f.iu))
                // Through the index of the products' keys.
                l = db.query(QStringLiteral("SELECT id_suc, barcode FROM produits WHERE idm = ?1 AND id_suc = ?2 AND iu = ?3 ORDER BY +id LIMIT 1"),
                             {idm, f.idSuc, f.iu});
            // Found by its key, the product is the figure's whatever code it holds here (a change
            // this device has not received yet, or one of its own waiting to go up): the server
            // took the rows sent under that code onto it, and the figure counts them. It is laid
            // under the code held here; the reception that brings the change moves the product,
            // its rows and this figure together before the rows served under the new code land.
            const bool parSaCle = !l.isEmpty();
            if (l.isEmpty() && f.id == 0) l = {QVariantMap{{QStringLiteral("id_suc"), f.idSuc}, {QStringLiteral("barcode"), f.barcode}}};
            if (l.isEmpty()) continue;
            if (f.id == 0 && !parSaCle && bcStr(l.first().value(QStringLiteral("barcode"))) != f.barcode) continue;
            const QString suc = texteOuVide(l.first().value(QStringLiteral("id_suc")));
            if (suc.isEmpty()) continue;
            retenirFigure(db, suc, idm, bcStr(l.first().value(QStringLiteral("barcode"))), f.qte, f.position, parBranche[suc]);
        }
        for (auto it = parBranche.cbegin(); it != parBranche.cend(); ++it) poserReportsRecus(db, it.key(), idm, it.value());
    });
}

void StockService::poserFiguresDeLaReponse(SqliteDb& db, const QString& idm, const QByteArray& corps, const QSet<qint64>& acquittes)
{
    poserFiguresEnvoyees(db, idm, figuresDeLEnvoi(corps, acquittes));
}
}
