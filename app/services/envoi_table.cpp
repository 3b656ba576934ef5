/*
 * Reads a table's rows for the current merchant and branch, posts them in one request and turns
 * the answer into a result. Failures end as text in that result: refusals go through one function,
 * exceptions through the catch.
 */
#include "services/echec_base.h"
#include "services/envoi_table.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/sync_json.h"

namespace zolt {

// Checks run from the transport up to the JSON status, and the first that fails gives the text: a
// 500 with a JSON message gives "Erreur serveur : 500". Empty means accepted, hence a fallback
// wherever the answer's own text may be empty.
QString refusEnvoi(const ReponseApi& rep)
{
    if (!rep.ok) return rep.erreur.isEmpty() ? QStringLiteral("Erreur réseau") : rep.erreur;
    if (rep.statutHttp != 200) return QStringLiteral("Erreur serveur : ") + QString::number(rep.statutHttp);
    if (!rep.jsonValide) return rep.erreurJson.isEmpty() ? QStringLiteral("Réponse illisible du serveur") : rep.erreurJson;
    if (rep.status() != QLatin1String("success")) return rep.message().isEmpty() ? QStringLiteral("Refus du serveur") : rep.message();
    return {};
}

QCoro::Task<ResultatEnvoi> envoyerTableEntiere(EnvoiTable envoi, std::chrono::milliseconds delai)
{
    ResultatEnvoi r;
    try {
        auto& prefs = PreferencesService::instance();
        const QString idm = prefs.getString(QStringLiteral("idm")).value_or(QString());
        const QString idsuc = prefs.getString(QStringLiteral("idsuc")).value_or(QString());
        co_await bdd().init();
        RequeteOptions o;
        o.where = QStringLiteral("idm = ? AND id_suc = ?");
        o.whereArgs = {idm, idsuc};
        const Lignes lignes = bdd().query(QString::fromUtf8(envoi.table), o);
        // With no rows nothing is posted, and `ok` stays false with `lignes` at 0.
        if (lignes.isEmpty()) {
            r.erreur = QStringLiteral("Aucune donnée à synchroniser !");
            co_return r;
        }
        // Set before the request, so a refused upload still tells how many rows were read.
        r.lignes = int(lignes.size());
        const QString json = QString::fromUtf8(lignesEnJson(lignes));
        const ReponseApi rep = co_await ApiHttp::postUnique(
            QString::fromUtf8(envoi.script),
            champsDe(QString::fromUtf8(envoi.champ), json, QStringLiteral("idm"), idm, QStringLiteral("idsuc"), idsuc), delai);
        r.erreur = refusEnvoi(rep);
        r.ok = r.erreur.isEmpty();
    } catch (const std::exception& e) {
        r.erreur = texteEchec(e, QStringLiteral("Envoi interrompu."));
    }
    co_return r;
}
}
