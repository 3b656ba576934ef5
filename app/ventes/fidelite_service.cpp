/*
 * Computes the loyalty points a cart earns and a customer's balance with its money value, records
 * earned points and prepares the figures the receipt reads. These paths consult the preferences
 * first, then either post an action through appeler or query the local database, as enLigne
 * decides. Cart totals in francs and dollars pass through convertirPourPoints so that they add up
 * in one currency. insertionfidelite runs once the points are known: it stores the row, and only
 * then does ecrireRemise hand the figures over. The service object has no fields, so what lasts
 * between calls lives in the preferences, the database or the server.
 */
#include "ventes/fidelite_service.h"
#include "ventes/panier.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <stdexcept>

namespace zolt {

namespace {
const QString fidScript = QStringLiteral("/zolt/mob/api_appercu_ventes.php");

double fidNombre(const QString& cle, const QString& repli = QStringLiteral("0"))
{
    return nombres::lireNombreStrict(prefs().texte(cle, repli));
}

// The register and the checkout keep their rates under separate keys. A stored rate of 1 or less
// counts as not set and gives way to the default: 2500 is kept, 1 is replaced.
double fidTaux(bool caisse)
{
    const double t = fidNombre(caisse ? QStringLiteral("tauxUsd") : QStringLiteral("taux"));
    return t <= 1 ? nombres::tauxParDefaut : t;
}

QString fidDevisePoints()
{
    const QString d = prefs().texte(QStringLiteral("devise")).trimmed();
    // A blank preference means dollars, so conversions have a target currency even before one is
    // chosen.
    return d.isEmpty() ? QStringLiteral("USD") : d;
}

// A total of the server's answer or of a row: a number, or a text read as one.
double fidValeur(const QJsonValue& v)
{
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0;
    }
    // Null, a missing key, a boolean, an array or an object adds nothing to a total.
    return 0;
}
}

FideliteService& FideliteService::instance()
{
    static FideliteService s;
    return s;
}

bool FideliteService::active() { return prefs().texte(QStringLiteral("fidelite_client")) == QLatin1String("oui"); }
// Without the preference the service works on the local database.
bool FideliteService::enLigne() { return prefs().texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui"); }

QString FideliteService::texteReel(double v)
{
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives "0.3". The format drops
    // trailing zeros, hence the ".0" put back on 10; a text with an exponent, such as "1e+20", is
    // left alone because a suffix would make it unreadable as a number.
    QString t = QString::number(v, 'g', 15);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}

// The rate is francs per dollar: at 2300, 23000 FC become 10 USD and 10 USD become 23000 FC. A
// pair of currencies not handled here returns the amount unchanged.
double FideliteService::convertirPourPoints(double montant, const QString& devise, const QString& devisePoints, double taux)
{
    if (devise == devisePoints) return montant;
    // A rate of 0 or less leaves the amount as it is instead of dividing by it.
    if (devise == QLatin1String("FC") && devisePoints == QLatin1String("USD")) return taux > 0 ? montant / taux : montant;
    if (devise == QLatin1String("USD") && devisePoints == QLatin1String("FC")) return montant * taux;
    return montant;
}

QString FideliteService::dateValidite(const QString& jour, const QString& nombreJours)
{
    bool ok = false;
    const int n = nombreJours.trimmed().toInt(&ok);
    // Only the first ten characters are parsed, so a date followed by a time is accepted. A sale
    // on the 3rd with "15" gives the 18th; "7.5" is no whole number and gives an empty text.
    const QDate d = QDate::fromString(jour.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!ok || n < 1 || !d.isValid()) return {};
    return d.addDays(n).toString(QStringLiteral("yyyy-MM-dd"));
}

// Returns the parsed object or array, and reports every failure it detects by throwing, so callers
// need no error code. The checks go from transport to HTTP status to body, and the first that
// fails gives the message.
QCoro::Task<QJsonValue> FideliteService::appeler(QString action, ChampsFormulaire champs, bool sansReprise)
{
    ChampsFormulaire formulaire = champsDe(QStringLiteral("action"), action);
    formulaire += champs;
    QElapsedTimer chrono;
    chrono.start();
    const auto delai = std::chrono::seconds(15);
    ReponseApi r;
    if (sansReprise) r = co_await ApiHttp::postUnique(fidScript, formulaire, delai);
    else r = co_await ApiHttp::instance().post(fidScript, formulaire, delai);
    qInfo().noquote() << QStringLiteral("[API appercu_ventes] ") + action + QStringLiteral(" → ") + QString::number(chrono.elapsed())
            + QStringLiteral(" ms");
    // Tested before r.ok so that a timeout gets its own wording rather than the client's error
    // text.
    if (r.delaiDepasse) throw std::runtime_error("Le serveur ne répond pas (délai dépassé). Vérifiez votre connexion.");
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) throw std::runtime_error(("HTTP " + QString::number(r.statutHttp)).toStdString());
    const QByteArray corps = r.corps.trimmed();
    // Only a body that opens like a JSON object or array is parsed. An empty body, or a page of
    // HTML, falls through to the error at the end, which quotes its start.
    if (!corps.isEmpty() && (corps.startsWith('{') || corps.startsWith('['))) {
        QJsonParseError e;
        const QJsonDocument d = QJsonDocument::fromJson(corps, &e);
        if (e.error != QJsonParseError::NoError) throw std::runtime_error(e.errorString().toStdString());
        if (d.isObject()) {
            const QJsonObject o = d.object();
            if (o.value(QStringLiteral("status")).toString() == QLatin1String("error")) {
                const QString m = o.value(QStringLiteral("message")).toString();
                throw std::runtime_error((m.isEmpty() ? QStringLiteral("Erreur API") : m).toStdString());
            }
            co_return QJsonValue(o);
        }
        // An array carries no status to check. Callers that expect an object get an empty one from
        // toObject and therefore read zeros.
        co_return QJsonValue(d.array());
    }
    // Cut to 300 characters because the extract goes into both the log and the exception's
    // message.
    const QString extrait = QString::fromUtf8(corps).left(300);
    qWarning().noquote() << QStringLiteral("[API appercu_ventes] ") + action + QStringLiteral(" -> réponse non-JSON: ") + extrait;
    throw std::runtime_error((QStringLiteral("Réponse serveur invalide pour '") + action + QStringLiteral("' : ") + extrait).toStdString());
}

// Two modes, each with an online and a local source: by amount, the cart's total less its discount
// is turned into points; by product, the points of the lines are added up. A failed request is
// caught close to its call so that the register can still fall back on its own total.
QCoro::Task<double> FideliteService::calculerSommePointsVentesOptimise(PanierFidelite p)
{
    const QString idm = prefs().texte(QStringLiteral("idm")), suc = prefs().texte(QStringLiteral("idsuc"));
    const bool modeMontant = prefs().texte(QStringLiteral("ne_pas_considerer_point_par_produit")) == QLatin1String("oui");
    const double pf = fidNombre(QStringLiteral("points_fidelite")), mp = fidNombre(QStringLiteral("montant_points"));
    const QString devisePoints = fidDevisePoints();
    // The screen's own rate when it passes none: the checkout's `taux`, the register's `tauxUsd`.
    const double taux = p.taux > 0 ? (p.taux <= 1 ? nombres::tauxParDefaut : p.taux) : fidTaux(p.caisse);
    // Read once, so that the branch taken and the source named in the final log agree even if the
    // preference changes while a request is awaited.
    const bool enLigne_ = enLigne();
    // The cart's own condition: the user's lines, or the current table's.
    const QString condition = p.parTable ? QStringLiteral("tableid = ?") : QStringLiteral("facture = ?");
    const QString cle = p.parTable ? p.tableid : p.facture;
    double points = 0;
    try {
        if (modeMontant) {
            double base = 0;
            if (!p.caisse && p.totalConverti > 0) {
                // Taken as it stands, so the checkout must pass this total already in the points
                // currency.
                base = p.totalConverti;
            } else if (enLigne_) {
                try {
                    ChampsFormulaire c = champsDe(QStringLiteral("idm"), idm, QStringLiteral("idsuc"), suc);
                    if (!p.parTable) c += champsDe(QStringLiteral("facture"), p.facture);
                    const QJsonValue r = co_await appeler(QStringLiteral("get_totals_by_devise"), c, p.caisse);
                    // The totals are keyed by currency: with dollars for points and a rate of
                    // 2300, USD 10 and FC 23000 give a base of 20. A missing or malformed object
                    // leaves the base at 0.
                    const QJsonObject totaux = r.toObject().value(QStringLiteral("totals")).toObject();
                    for (auto it = totaux.begin(); it != totaux.end(); ++it)
                        base += convertirPourPoints(fidValeur(it.value()), it.key(), devisePoints, taux);
                } catch (const std::exception& e) {
                    // The call throws before anything is added, so the base is still 0 here: the
                    // checkout then earns nothing, while the register uses its displayed total.
                    qWarning().noquote() << QStringLiteral("[FIDELITE] totaux en ligne: ") + QString::fromUtf8(e.what());
                    if (p.caisse) base = p.totalConverti > 0 ? p.totalConverti : 0;
                }
            } else {
                // Status '3' marks the lines of an open cart. The condition's text holds the third
                // placeholder, so cle must stay last in the arguments.
                const Lignes groupes = bdd().rawQuery(
                        QStringLiteral("SELECT devise, SUM(tot_pv + tva - remise) AS total FROM ventes WHERE status = '3' AND idm = ? AND id_suc = ? AND ")
                                + condition + QStringLiteral(" GROUP BY devise"),
                        {idm, suc, cle});
                for (const auto& g : groupes)
                    base += convertirPourPoints(g.value(QStringLiteral("total")).toDouble(), g.value(QStringLiteral("devise")).toString(), devisePoints, taux);
                // Having no group means no open line was found, which differs from lines whose
                // total is 0; only the first case uses the register's total.
                if (p.caisse && groupes.isEmpty()) base = p.totalConverti > 0 ? p.totalConverti : 0;
            }
            double remise = p.caisse ? p.remise : convertirPourPoints(p.remise, p.deviseRemise, devisePoints, taux);
            // A discount larger than the base stops at 0, so a cart can't earn negative points.
            if (std::isfinite(remise) && remise > 0) base = std::max(0.0, base - remise);
            // With 2 points for every 10 spent, a base of 50 less a discount of 5 earns 45 / 10 *
            // 2 = 9 points. An amount of 0 in the preferences earns nothing instead of dividing by
            // zero.
            points = mp > 0 ? base / mp * pf : 0;
        } else if (enLigne_) {
            try {
                ChampsFormulaire c = champsDe(QStringLiteral("idm"), idm, QStringLiteral("id_suc"), suc, QStringLiteral("mode"),
                                              prefs().texte(QStringLiteral("ne_pas_considerer_point_par_produit")), QStringLiteral("points_fidelite"),
                                              prefs().texte(QStringLiteral("points_fidelite"), QStringLiteral("0")), QStringLiteral("montant_points"),
                                              prefs().texte(QStringLiteral("montant_points"), QStringLiteral("0")));
                if (!p.parTable) c += champsDe(QStringLiteral("facture"), p.facture);
                const QJsonValue r = co_await appeler(QStringLiteral("get_points_panier"), c, p.caisse);
                const QJsonValue t = r.toObject().value(QStringLiteral("totalpoint"));
                // The register accepts only a JSON number; the checkout also reads a number sent
                // as text, so "12" counts 0 for the one and 12 for the other.
                points = p.caisse ? (t.isDouble() ? t.toDouble() : 0) : fidValeur(t);
            } catch (const std::exception& e) {
                qWarning().noquote() << QStringLiteral("[FIDELITE] points en ligne: ") + QString::fromUtf8(e.what());
                points = 0;
            }
        } else {
            // The condition is glued after "v." to tie its column to the sales table. The inner
            // join leaves out lines whose barcode has no product, and COALESCE turns the NULL sum
            // of an empty cart into 0.
            const Lignes r = bdd().rawQuery(
                    QStringLiteral("SELECT COALESCE(SUM(p.point * v.qte), 0) AS pts FROM ventes v JOIN produits p ON p.barcode = v.barcode "
                                   "WHERE v.status = '3' AND v.idm = ? AND v.id_suc = ? AND v.")
                            + condition,
                    {idm, suc, cle});
            points = r.isEmpty() ? 0 : r.first().value(QStringLiteral("pts")).toDouble();
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[FIDELITE] calcul des points: ") + QString::fromUtf8(e.what());
        co_return 0.0;
    }
    if (!std::isfinite(points)) points = 0;
    qInfo().noquote() << QStringLiteral("[FIDELITE] points du panier (%1) = %2").arg(enLigne_ ? QStringLiteral("MYSQL") : QStringLiteral("SQLITE")).arg(points);
    co_return points;
}

// The balance is the points earned within the validity window less the points spent, then priced
// by the rates of the current mode.
QCoro::Task<SoldeFidelite> FideliteService::calculerSoldeClient(QString client, bool caisse)
{
    Q_UNUSED(caisse);
    SoldeFidelite s;
    try {
        const double pf = fidNombre(QStringLiteral("points_fidelite")), mp = fidNombre(QStringLiteral("montant_points"));
        const double pu = fidNombre(QStringLiteral("points_fidelite_utilisation")), mu = fidNombre(QStringLiteral("montant_points_utilisation"));
        bool ok = false;
        int n = prefs().texte(QStringLiteral("nombre_jour_point"), QStringLiteral("15")).trimmed().toInt(&ok);
        // A failed toInt gives 0, which would shrink the window to today alone; 15 days are used
        // instead.
        if (!ok) n = 15;
        const bool modeMontant = prefs().texte(QStringLiteral("ne_pas_considerer_point_par_produit")) == QLatin1String("oui");
        const QString debut = Horloge::maintenant().addDays(-n).toString(QStringLiteral("yyyy-MM-dd"));
        double entree = 0, sortie = 0;
        if (enLigne()) {
            const QJsonValue r = co_await appeler(QStringLiteral("get_somme_points_fidelite"),
                                                  champsDe(QStringLiteral("client"), client, QStringLiteral("date_limite"), debut), caisse);
            entree = fidValeur(r.toObject().value(QStringLiteral("points_entree")));
            sortie = fidValeur(r.toObject().value(QStringLiteral("points_sortie")));
        } else {
            // date() drops the time of day on both sides, so points earned on the window's first
            // day still count.
            const Lignes e = bdd().rawQuery(QStringLiteral("SELECT COALESCE(SUM(point), 0) AS s FROM gestion_fidelite WHERE client = ? AND status = '0' "
                                                           "AND type = 'Entree' AND date(date_operation) >= date(?)"),
                                            {client, debut});
            const Lignes so = bdd().rawQuery(
                    QStringLiteral("SELECT COALESCE(SUM(point), 0) AS s FROM gestion_fidelite WHERE client = ? AND status = '0' AND type = 'Sortie'"), {client});
            entree = e.isEmpty() ? 0 : e.first().value(QStringLiteral("s")).toDouble();
            sortie = so.isEmpty() ? 0 : so.first().value(QStringLiteral("s")).toDouble();
        }
        // Spent points are summed over all dates but local earnings only within the window, so the
        // difference can fall below zero: 10 recent points against 30 spent show as 0.
        s.points = std::max(0.0, entree - sortie);
        // By amount, the redemption rates apply: 50 points at 10 points for 2 are worth 10.
        // Otherwise the earning rates are reversed: at 2 points for 10 spent, 50 points are worth
        // 250. A zero divisor gives 0.
        if (modeMontant) s.valeur = pu > 0 && s.points > 0 ? s.points / pu * mu : 0;
        else s.valeur = pf > 0 ? s.points * (mp / pf) : 0;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[FIDELITE] Erreur calculSoldeClient: ") + QString::fromUtf8(e.what());
        co_return SoldeFidelite{};
    }
    co_return s;
}

// Reads the local sales whatever enLigne says, and returns directly without a coroutine. By
// amount, a total of 120 at 2 points for every 10 earns 24.
double FideliteService::pointsTable(const QString& tableid, double totalTtc)
{
    const auto& p = prefs();
    if (p.texte(QStringLiteral("ne_pas_considerer_point_par_produit")) == QLatin1String("oui")) {
        const double m = Panier::nombre(p.texte(QStringLiteral("montant_points")));
        return m > 0 ? totalTtc / m * Panier::nombre(p.texte(QStringLiteral("points_fidelite"))) : 0;
    }
    const QVariant total = bdd().db().scalaire(QStringLiteral("SELECT SUM(pr.point * v.qte) FROM ventes v JOIN produits pr ON pr.barcode = v.barcode "
                                                              "WHERE v.idm = ? AND v.id_suc = ? AND v.status = '3' AND v.tableid = ?"),
                                               {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), tableid});
    return Panier::nombre(total);
}

void FideliteService::insererEntreeLocale(Transaction& t, const QString& client, const QString& dateOperation, const QString& facture,
                                          const QString& iu, const QString& user, const QString& telephone, double points)
{
    // Deleting by iu first means that recording the same sale again doesn't count its points
    // twice. Both statements share the caller's transaction, so a rollback also brings the old row
    // back.
    t.execute(QStringLiteral("DELETE FROM gestion_fidelite WHERE iu = ?"), {iu});
    // calculerSoldeClient counts a row as earned only with this status and type, so they must
    // change together. No sync is announced here; that is left to the caller, as insertionfidelite
    // does.
    t.insert(QStringLiteral("gestion_fidelite"),
             {{"client", client}, {"date_operation", dateOperation}, {"telephone", telephone}, {"facture", facture}, {"status", "0"},
              {"iu", iu}, {"type", "Entree"}, {"user", user}, {"etat", "no"}, {"point", points},
              {"idm", prefs().texte(QStringLiteral("idm"))}, {"id_suc", prefs().texte(QStringLiteral("idsuc"))}},
             Conflit::Remplacer);
}

QList<QPair<QString, QString>> FideliteService::valeursRemise(double points, const QString& dateOperation, std::optional<double> soldeApres)
{
    // The validity is written even when empty, so the date of an earlier receipt doesn't remain.
    QList<QPair<QString, QString>> v{{QStringLiteral("pointFacture"), texteReel(points)},
                                     {QStringLiteral("validitePoints"), dateValidite(dateOperation, prefs().texte(QStringLiteral("nombre_jour_point")))}};
    // Without a balance the key is left out of the list rather than written as 0.
    if (soldeApres) v.append({QStringLiteral("soldePointsRestant"), texteReel(*soldeApres)});
    return v;
}

void FideliteService::ecrireRemise(double points, const QString& dateOperation, std::optional<double> soldeApres)
{
    prefs().setStrings(valeursRemise(points, dateOperation, soldeApres));
}

// The receipt's preferences are written only after the row is recorded; on failure they keep their
// earlier values and the caller gets false.
QCoro::Task<bool> FideliteService::insertionfidelite(QString client, QString dateOperation, QString facture, QString iu, QString user,
                                                     QString telephone, double points, bool caisse, std::optional<double> soldeApres)
{
    try {
        if (enLigne()) {
            // The answer itself isn't used: appeler throws on a refusal, and that alone marks the
            // failure.
            co_await appeler(QStringLiteral("insert_gestion_fidelite"),
                             champsDe(QStringLiteral("client"), client, QStringLiteral("date_operation"), dateOperation, QStringLiteral("telephone"),
                                      telephone, QStringLiteral("facture"), facture, QStringLiteral("iu"), iu, QStringLiteral("type"),
                                      QStringLiteral("Entree"), QStringLiteral("user"), user, QStringLiteral("point"), texteReel(points),
                                      QStringLiteral("idm"), prefs().texte(QStringLiteral("idm")), QStringLiteral("id_suc"),
                                      prefs().texte(QStringLiteral("idsuc"))),
                             caisse);
        } else {
            bdd().transaction([&](Transaction& t) { insererEntreeLocale(t, client, dateOperation, facture, iu, user, telephone, points); });
            // Announced after the transaction has returned, so that the sync finds the row already
            // stored.
            AutoSyncService::instance().notifyWrite(QStringLiteral("gestion_fidelite"));
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[FIDELITE] Erreur insertionfidelite: ") + QString::fromUtf8(e.what());
        co_return false;
    }
    ecrireRemise(points, dateOperation, soldeApres);
    co_return true;
}
}
