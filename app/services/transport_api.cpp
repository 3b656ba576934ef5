/*
 * Builds form fields, posts them to one script and turns its JSON answer into variants. Reading
 * and writing calls share one path: an ordered field list goes to the common post, which returns a
 * map on success and throws ErreurTransport otherwise. Callers therefore learn of a refusal from
 * the exception, not from a returned flag. Nested maps travel as compact JSON text inside a single
 * field.
 */
#include "services/transport_api.h"
#include "services/api_http.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

namespace zolt {

const QString TransportApi::script = QStringLiteral("/zolt/mob/api_transport_mobile.php");

QString TransportApi::json(const QVariantMap& objet)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(objet)).toJson(QJsonDocument::Compact));
}

QCoro::Task<QVariantMap> TransportApi::post(QList<QPair<QString, QString>> champs)
{
    const ReponseApi r = co_await ApiHttp::postUnique(script, champs, std::chrono::seconds(30));
    // A failed request stops here, before its body is looked at, so a network message is not
    // replaced by a parsing one.
    if (!r.ok) throw ErreurTransport(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    // Only the body decides, whatever the HTTP status. Wrapping it in a list lets a bare JSON
    // text or number be read as a value too, so that it is refused as an answer of the wrong kind.
    QJsonParseError e;
    // A body of "ok" in quotes becomes a list of one text and is refused below as a non-object. An
    // empty body becomes an empty list, which the size test keeps from being taken as an answer.
    const QJsonDocument d = QJsonDocument::fromJson("[" + r.corps + "]", &e);
    QJsonValue valeur;
    if (e.error == QJsonParseError::NoError && d.array().size() == 1) valeur = d.array().at(0);
    else if (r.jsonValide) valeur = r.json;   // a notice printed before the object
    else throw ErreurTransport(QStringLiteral("Réponse illisible : ") + (r.erreurJson.isEmpty() ? e.errorString() : r.erreurJson));
    if (!valeur.isObject()) throw ErreurTransport(QStringLiteral("Réponse invalide"));
    const QJsonObject o = valeur.toObject();
    if (o.value(QStringLiteral("status")).toString() == QLatin1String("success")) co_return o.toVariantMap();
    const QJsonValue m = o.value(QStringLiteral("message"));
    // Going through a variant lets a message sent as a number be shown as text too.
    throw ErreurTransport(m.isUndefined() || m.isNull() ? QStringLiteral("Erreur serveur") : m.toVariant().toString());
}

QList<QPair<QString, QString>> TransportApi::champsLister(const QString& idm, const QString& orderBy, const QString& orderDir,
                                                         const QString& table, const QVariantMap& where, int limit)
{
    auto c = champsDe("action", QStringLiteral("lister"), "table", table, "idm", idm, "where", json(where));
    // The direction travels only with a column to sort by; without one, both fields are left out.
    if (!orderBy.isEmpty()) c << qMakePair(QStringLiteral("order_by"), orderBy) << qMakePair(QStringLiteral("order_dir"), orderDir);
    if (limit > 0) c << qMakePair(QStringLiteral("limit"), QString::number(limit));
    return c;
}

// The parameters are taken by value because the coroutine keeps them in its own frame; references
// could dangle once it suspends.
QCoro::Task<QVariantList> TransportApi::lister(QString idm, QString orderBy, QString orderDir, QString table, QVariantMap where, int limit)
{
    const ChampsFormulaire champs = champsLister(idm, orderBy, orderDir, table, where, limit);
    const QVariantMap r = co_await post(champs);
    co_return liste(r.value(QStringLiteral("data")));
}

QCoro::Task<> TransportApi::upsert(QString idm, QVariantMap ligne, QString table)
{
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("upsert"), "table", table, "idm", idm, "ligne", json(ligne));
    // The returned map is not needed: reaching the next line already means that the server
    // answered "success".
    co_await post(champs);
}

QList<QPair<QString, QString>> TransportApi::champsUpdate(const QVariantMap& champs, const QString& idm, const QString& table,
                                                         const QString& id, const QString& iu)
{
    auto c = champsDe("action", QStringLiteral("update_champs"), "table", table, "idm", idm);
    // An empty iu or id is left out of the form rather than sent as a blank value.
    if (!iu.isEmpty()) c << qMakePair(QStringLiteral("iu"), iu);
    if (!id.isEmpty()) c << qMakePair(QStringLiteral("id"), id);
    c << qMakePair(QStringLiteral("champs"), json(champs));
    return c;
}

QCoro::Task<> TransportApi::updateChamps(QVariantMap champs, QString idm, QString table, QString id, QString iu)
{
    const ChampsFormulaire envoi = champsUpdate(champs, idm, table, id, iu);
    co_await post(envoi);
}

QVariantList TransportApi::liste(const QVariant& valeur)
{
    QVariantList l;
    if (!valeur.isValid() || valeur.isNull()) return l;
    if (valeur.typeId() != QMetaType::QVariantList) throw ErreurTransport(QStringLiteral("Réponse invalide : liste attendue"));
    for (const QVariant& v : valeur.toList()) {
        // One element that is not an object rejects the whole list, so a caller does not receive
        // part of the rows.
        if (v.typeId() != QMetaType::QVariantMap) throw ErreurTransport(QStringLiteral("Réponse invalide : ligne attendue"));
        l << QVariantMap(v.toMap());
    }
    return l;
}

double TransportApi::nombre(const QVariant& valeur)
{
    switch (valeur.typeId()) {
    case QMetaType::Double: case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Float:
        return valeur.toDouble();
    default: break;
    }
    // Text such as " 12.5 " gives 12.5, while "12,5" gives 0. A boolean comes here as well, and
    // its text "true" also gives 0.
    const QString t = valeur.isNull() ? QStringLiteral("0") : valeur.toString().trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);   // C locale: a point, never a comma
    return ok ? d : 0;
}
}
