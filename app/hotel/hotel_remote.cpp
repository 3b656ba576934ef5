/*
 * Carries the hotel requests of the online mode through a single coroutine, post(), which sends
 * the form and reports transport, HTTP and parsing failures as ErreurHotel. The other two calls
 * build on it and differ in what they read: liste() looks only at `data`, while ecrire() tests
 * `status` and hands back the whole answer.
 */
#include "hotel/hotel_remote.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt::hotel {

const QString HotelRemote::script = QStringLiteral("/zolt/mob/api_hotel_mobile.php");

QCoro::Task<QVariantMap> HotelRemote::post(ChampsFormulaire champs)
{
    const ReponseApi r = co_await ApiHttp::postUnique(script, champs, std::chrono::seconds(30));
    if (!r.ok) throw ErreurHotel(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    if (r.statutHttp != 200) throw ErreurHotel(QStringLiteral("HTTP ") + QString::number(r.statutHttp));
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(r.corps, &e);
    if (e.error != QJsonParseError::NoError) {
        // A notice printed before the object still leaves a readable answer.
        if (r.jsonValide) co_return r.json.toVariantMap();
        throw ErreurHotel(QStringLiteral("Réponse du serveur illisible : ") + e.errorString());
    }
    // A bare JSON array parses well but has no status. This substitute makes ecrire() fail with
    // its default message, while liste() finds no `data` and returns no rows.
    if (!d.isObject()) co_return QVariantMap{{QStringLiteral("status"), QStringLiteral("error")}};
    co_return d.object().toVariantMap();
}

QCoro::Task<Lignes> HotelRemote::liste(ChampsFormulaire champs)
{
    const QVariantMap r = co_await post(std::move(champs));
    Lignes l;
    const QVariant data = r.value(QStringLiteral("data"));
    if (data.typeId() != QMetaType::QVariantList) co_return l;
    for (const QVariant& v : data.toList()) {
        // One row that is not an object fails the whole call, so a caller never takes a shortened
        // list for a complete one.
        if (v.typeId() != QMetaType::QVariantMap) throw ErreurHotel(QStringLiteral("Réponse du serveur illisible : ligne invalide"));
        l << v.toMap();
    }
    co_return l;
}

QCoro::Task<QVariantMap> HotelRemote::ecrire(ChampsFormulaire champs)
{
    const QVariantMap r = co_await post(std::move(champs));
    if (r.value(QStringLiteral("status")).toString() == QLatin1String("error")) {
        const QString m = r.value(QStringLiteral("message")).toString();
        throw ErreurHotel(m.isEmpty() ? QStringLiteral("Le serveur a refusé l'opération.") : m);
    }
    co_return r;
}
}
