/*
 * Sends a form to the gym script and turns the JSON answer into Qt variants, or throws
 * ErreurSalleSport. Both public calls share envoyer, which checks transport, HTTP status and JSON
 * shape in that order; they differ just in how they judge the "status" entry. The static readers
 * then convert single values of an answer and fall back to 0 or an empty list instead of throwing.
 */
#include "salle_sport/salle_sport_api.h"
#include "services/api_http.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace zolt {

const QString SalleSportApi::script = QStringLiteral("/zolt/mob/api_salle_sport_mobile.php");

namespace {
QCoro::Task<QJsonObject> envoyer(QString nom, QList<QPair<QString, QString>> champs, std::chrono::milliseconds delai)
{
    champs.prepend(qMakePair(QStringLiteral("action"), nom));
    const ReponseApi r = co_await ApiHttp::postUnique(SalleSportApi::script, champs, delai);
    // A status of 0 means there is no HTTP code to report, so the transport's own text is used.
    if (!r.ok && r.statutHttp == 0) throw ErreurSalleSport(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    if (r.statutHttp != 200) throw ErreurSalleSport(QStringLiteral("HTTP ") + QString::number(r.statutHttp));
    const QJsonDocument d = QJsonDocument::fromJson(r.corps);
    // Text that fails to parse gives a null document, so it ends here just like a JSON array does.
    if (!d.isObject()) throw ErreurSalleSport(QStringLiteral("Réponse invalide"));
    co_return d.object();
}

QString messageDe(const QJsonObject& o)
{
    const QJsonValue m = o.value(QStringLiteral("message"));
    return m.isUndefined() || m.isNull() ? QStringLiteral("Erreur serveur") : m.toVariant().toString();
}
}

QCoro::Task<QVariantMap> SalleSportApi::action(QString nom, QList<QPair<QString, QString>> champs, std::chrono::milliseconds delai)
{
    const QJsonObject o = co_await envoyer(nom, champs, delai);
    if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) throw ErreurSalleSport(messageDe(o));
    co_return o.toVariantMap();
}

QCoro::Task<QVariantMap> SalleSportApi::donnees(QString nom, QList<QPair<QString, QString>> champs, std::chrono::milliseconds delai)
{
    const QJsonObject o = co_await envoyer(nom, champs, delai);
    if (o.value(QStringLiteral("status")).toString() == QLatin1String("error")) throw ErreurSalleSport(messageDe(o));
    co_return o.toVariantMap();
}

QVariantList SalleSportApi::liste(const QVariant& valeur)
{
    QVariantList l;
    if (valeur.typeId() != QMetaType::QVariantList) return l;
    // An entry that is not a map becomes an empty map, so the count of entries is kept.
    for (const QVariant& v : valeur.toList()) l << QVariant(v.toMap());
    return l;
}

int SalleSportApi::entier(const QVariant& valeur)
{
    switch (valeur.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return valeur.toInt();
    case QMetaType::Double: case QMetaType::Float: {
        const double d = valeur.toDouble();
        // 12.9 gives 12 and -12.9 gives -12; NaN and infinities give 0, as converting them to int
        // is undefined.
        return std::isfinite(d) ? int(std::trunc(d)) : 0;
    }
    default: break;
    }
    if (!valeur.isValid() || valeur.isNull()) return 0;
    bool ok = false;
    // " 12 " gives 12, while the text "12.5" is not an integer and gives 0.
    const int n = valeur.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

double SalleSportApi::nombre(const QVariant& valeur)
{
    switch (valeur.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Double:
    case QMetaType::Float:
        return valeur.toDouble();
    default: break;
    }
    bool ok = false;
    const double d = valeur.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}
}
