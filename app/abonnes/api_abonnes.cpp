/*
 * Posts a form for the subscription scripts and turns the reply into its `data` or a thrown
 * ErreurApiAbonnes. appeler() puts the identity fields first, lets echec() judge the reply, and
 * leaves lignes() to turn a list into rows.
 */
#include "abonnes/api_abonnes.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QJsonObject>

namespace zolt::abonnes {

// The order counts: transport, then JSON, then `status`, which means nothing without a JSON body.
// A refusal with an empty message still returns a filled optional, so it still throws.
std::optional<QString> ApiAbonnes::echec(const ReponseApi& r)
{
    if (!r.ok) return r.erreur.isEmpty() ? QStringLiteral("Erreur réseau") : r.erreur;
    if (!r.jsonValide) return QStringLiteral("Erreur API");
    if (r.status() == QLatin1String("success")) return std::nullopt;
    return r.message();
}

QCoro::Task<QJsonValue> ApiAbonnes::appeler(QString chemin, QString action, ChampsFormulaire champs, std::chrono::milliseconds delai,
                                            Genre genre, bool avecSuccursale)
{
    auto& p = prefs();
    ChampsFormulaire tout = champsDe(QStringLiteral("action"), action, QStringLiteral("idm"), p.texte(QStringLiteral("idm")));
    if (avecSuccursale) tout.append(qMakePair(QStringLiteral("id_suc"), p.texte(QStringLiteral("idsuc"))));
    tout.append(champs);
    // A read may go twice; a write only once (it may record a payment).
    ReponseApi r;
    if (genre == Genre::Lecture) r = co_await ApiHttp::instance().postLecture(chemin, tout, delai);
    else r = co_await ApiHttp::postUnique(chemin, tout, delai);
    if (const auto e = echec(r)) throw ErreurApiAbonnes(*e);
    co_return r.json.value(QStringLiteral("data"));
}

QList<QVariantMap> ApiAbonnes::lignes(const QJsonValue& data)
{
    QList<QVariantMap> l;
    // toArray() gives an empty array for null or a non-list, so the result is then empty.
    for (const QJsonValue& v : data.toArray())
        if (v.isObject()) l.append(v.toObject().toVariantMap());
    return l;
}

QString ApiAbonnes::reel(double v) { return nombres::reelCourt(v); }
}
