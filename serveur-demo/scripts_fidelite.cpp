// The customers' loyalty history and reports, and the turnover per customer, from the rows the
// devices sent, by the same rules as the devices apply to their own database.
#include "scripts_factures.h"
#include "serveur_demo.h"
#include "services/credit_service.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace demo {
namespace scripts_fidelite {

// Answers two routes: the loyalty one, which lists, deletes or totals point movements, and the
// turnover one, which sums sales and tickets. Loyalty requests go through `mouvements`, which
// reads the shared store directly because a deletion needs the store's row number to write back;
// turnover only reads, through `lignes_recues::lire`. The rows are loose JSON, so `texte` and
// `nombre` turn absent or odd values into an empty text or 0 before any test or sum. Both handlers
// refuse a request without a merchant before they look at the action.
QString texte(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }
// Goes through text so that numbers and typed strings read alike: "12,5" and 12.5 both give 12.5.
// Empty, unreadable or infinite values give 0, so one bad row cannot spoil a total; "1,234.5" ends
// up with two points and also counts as 0.
double nombre(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// A decoded movement with the store's row number. The number is kept apart from the line's own
// `id`, which may be the device's and so cannot address the row to update.
struct Mouvement {
    qint64 rowid;
    QVariantMap ligne;
};

// The merchant's movements with their key: the row's own `id` when the device sent one, else
// the store's row number, so that a deletion names the same row the history showed.
QList<Mouvement> mouvements(ServeurDemo& s, const QString& idm)
{
    lignes_recues::lire(s, QStringLiteral("gestion_fidelite"), idm);   // makes sure the store exists
    QList<Mouvement> r;
    for (const auto& l : s.stockage().query(
             QStringLiteral("SELECT rowid AS n, donnees FROM lignes_recues WHERE nom_table = 'gestion_fidelite' AND idm = ? ORDER BY rowid"), {idm})) {
        // Text that is not a JSON object decodes to an empty map, so such a row carries nothing
        // but the `id` given below.
        QVariantMap m = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toString().toUtf8()).object().toVariantMap();
        const qint64 n = l.value(QStringLiteral("n")).toLongLong();
        // A row stored as number 17 without an `id` is served with 17, and a deletion that posts
        // 17 finds it again.
        if (texte(m.value("id")).isEmpty()) m["id"] = n;
        r.append({n, m});
    }
    return r;
}

// Compares dates as text, which follows calendar order for year-month-day. Only the first ten
// characters count, so "2024-03-15 18:20" still belongs to a period ending on "2024-03-15"; both
// bounds are included. A row without a date falls before any start that is not empty.
bool dansPeriode(const QVariantMap& m, const QString& debut, const QString& fin)
{
    const QString j = texte(m.value("date_operation")).left(10);
    return j >= debut && j <= fin;
}

Reponse fidelite(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action")), idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    // The fallback bounds let a request without dates cover everything from 2000 to 2099.
    const QString debut = r.champ(QStringLiteral("date_debut"), QStringLiteral("2000-01-01")), fin = r.champ(QStringLiteral("date_fin"), QStringLiteral("2099-12-31"));
    if (action == QLatin1String("get_historique_client")) {
        const QString client = r.champ(QStringLiteral("client")), type = r.champ(QStringLiteral("type"));
        QList<QVariantMap> lignes;
        for (const auto& m : mouvements(s, idm)) {
            const QVariant st = m.ligne.value("status");
            // The branch must match exactly here, even when empty: a request without `id_suc` gets
            // only rows that name no branch.
            if (texte(m.ligne.value("client")) != client || texte(m.ligne.value("type")) != type || texte(m.ligne.value("id_suc")) != suc) continue;
            // A movement without a status is left out like a deleted one ("1"); any other status
            // is shown.
            if (st.isNull() || !st.isValid() || texte(st) == QLatin1String("1") || !dansPeriode(m.ligne, debut, fin)) continue;
            lignes << m.ligne;
        }
        // Latest first, on the full text, time included. Movements with the same date keep the
        // store's row order because the sort is stable.
        std::stable_sort(lignes.begin(), lignes.end(), [](const QVariantMap& a, const QVariantMap& b) {
            return texte(a.value("date_operation")) > texte(b.value("date_operation"));
        });
        QJsonArray data;
        for (const auto& l : lignes) data.append(QJsonObject::fromVariantMap(l));
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    if (action == QLatin1String("delete_fidelite")) {
        const QString id = r.champ(QStringLiteral("id"));
        // Iterates over copies, since the matching line is edited before being written back. The
        // first match ends the request; deleting a movement already at status "1" succeeds again.
        for (auto m : mouvements(s, idm)) {
            if (texte(m.ligne.value("id")) != id || (!suc.isEmpty() && texte(m.ligne.value("id_suc")) != suc)) continue;
            // The row stays in the store: status "1" is what makes the history and the report skip
            // it.
            m.ligne["status"] = "1";
            // Rewrites the whole JSON by row number, so an `id` filled in by `mouvements` becomes
            // part of the stored row.
            s.stockage().execute(QStringLiteral("UPDATE lignes_recues SET donnees = ? WHERE rowid = ?"),
                                 {QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(m.ligne)).toJson(QJsonDocument::Compact)), m.rowid});
            return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Enregistrement supprimé")}});
        }
        return Reponse::erreur(QStringLiteral("Enregistrement introuvable"));
    }
    if (action == QLatin1String("get_rapport_fidelite")) {
        // Per customer, points earned first and points used second. Entries of 10 and 5 with one
        // exit of 4 give 15 and 4; no balance is worked out.
        QMap<QString, QPair<double, double>> parClient;
        for (const auto& m : mouvements(s, idm)) {
            const QVariant st = m.ligne.value("status");
            if (texte(m.ligne.value("id_suc")) != suc || st.isNull() || texte(st) == QLatin1String("1") || !dansPeriode(m.ligne, debut, fin)) continue;
            // Creates the customer's entry before the type is tested, so a customer with only
            // other types is still listed, at 0 and 0.
            auto& p = parClient[texte(m.ligne.value("client"))];
            const QString type = texte(m.ligne.value("type"));
            if (type == QLatin1String("Entree")) p.first += nombre(m.ligne.value("point"));
            if (type == QLatin1String("Sortie")) p.second += nombre(m.ligne.value("point"));
        }
        QList<QPair<QString, QPair<double, double>>> lignes;
        for (auto it = parClient.cbegin(); it != parClient.cend(); ++it) lignes.append({it.key(), it.value()});
        // Most points earned first; ties stay in customer order, as the map delivered them.
        std::stable_sort(lignes.begin(), lignes.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
        QJsonArray data;
        for (const auto& [client, p] : lignes) data.append(QJsonObject{{"client", client}, {"pts_cumul", p.first}, {"pts_utilise", p.second}});
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// Paid sale lines and collected tickets of the period per customer and currency. A credit
// invoice settled by tickets is back at status 0: it counts through its tickets only.
Reponse chiffreAffaires(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    if (r.champ(QStringLiteral("action")) != QLatin1String("get_ca_report")) return Reponse::erreur(QStringLiteral("Action inconnue"));
    const QString debut = r.champ(QStringLiteral("date_debut")), fin = r.champ(QStringLiteral("date_fin"));
    const QList<QVariantMap> tickets = lignes_recues::lire(s, QStringLiteral("journaliers"), idm);
    // Built from all the merchant's tickets, before the period and branch filter, so a ticket
    // outside the period still keeps its invoice's sale lines out.
    const auto payeesParTickets = zolt::CreditService::facturesAvecTicketVivant(tickets);
    QMap<QPair<QString, QString>, double> sommes;
    // The filter shared by sale lines and tickets: status exactly "0", within the period, and any
    // branch when none is asked.
    auto retenir = [&](const QVariantMap& l) {
        return texte(l.value("status")) == QLatin1String("0") && (suc.isEmpty() || texte(l.value("id_suc")) == suc) && dansPeriode(l, debut, fin);
    };
    for (const auto& v : lignes_recues::lire(s, QStringLiteral("ventes"), idm)) {
        if (!retenir(v) || payeesParTickets.contains({texte(v.value("client")), texte(v.value("facture"))})) continue;
        // A line of 50 with a discount of 5 adds 45. The currency is part of the key, so amounts
        // in different currencies are never added together.
        sommes[{texte(v.value("client")), texte(v.value("devise"))}] += nombre(v.value("tot_pv")) - nombre(v.value("remise"));
    }
    for (const auto& j : tickets)
        if (retenir(j)) sommes[{texte(j.value("client")), texte(j.value("devise"))}] += nombre(j.value("montant"));
    QJsonArray data;
    for (auto it = sommes.cbegin(); it != sommes.cend(); ++it)
        data.append(QJsonObject{{"client", it.key().first}, {"devise", it.key().second}, {"montant", it.value()}});
    return Reponse::json({{"status", "success"}, {"data", data}});
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_fidelite_mobile.php"), fidelite);
    s.route(QStringLiteral("/zolt/mob/api_ca_clients.php"), chiffreAffaires);
});
}
}
