/*
 * Fetches and saves a merchant's template bundle through one server script, told apart by its
 * "get" and "save" actions. Both calls pass the answer to objetReponse, so a failed transfer and a
 * refused answer reach the caller as the same exception type.
 */
#include "cartes/modeles_carte_serveur.h"
#include "services/api_http.h"
#include "services/envoi_multipart.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace zolt::cartes {

namespace {
const QString scriptModeles = QStringLiteral("/zolt/mob/api_card_templates.php");

// The answer object of the script, refused unless its status is "success"; `repli` when it is no object.
QJsonObject objetReponse(const QByteArray& corps, const QString& repli)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(corps, &e);
    // The parse error is tested first: an empty body reports the parser's message, while valid
    // JSON such as [] reports `repli`.
    if (e.error != QJsonParseError::NoError) throw ErreurModelesCarte(e.errorString());
    if (!d.isObject()) throw ErreurModelesCarte(repli);
    const QJsonObject o = d.object();
    if (o.value(QStringLiteral("status")).toString() != QLatin1String("success"))
        throw ErreurModelesCarte(o.value(QStringLiteral("message")).toString());
    return o;
}
}

QCoro::Task<QString> telechargerModelesCarte(QString idm, QString genre)
{
    const ReponseApi r = co_await ApiHttp::postUnique(scriptModeles, champsDe("action", "get", "idm", idm, "kind", genre), std::chrono::seconds(60));
    if (!r.ok) throw ErreurModelesCarte(r.erreur);
    const QJsonObject o = objetReponse(r.corps, QStringLiteral("Récupération échouée"));
    // A successful answer without a "bundle" text gives an empty string, not an error.
    co_return o.value(QStringLiteral("bundle")).toString();
}

QCoro::Task<> envoyerModelesCarte(QString idm, QString paquet, QString genre)
{
    const PartieMultipart partie{QStringLiteral("bundle"), QStringLiteral("bundle.json"), QByteArrayLiteral("text/plain; charset=utf-8"), paquet.toUtf8()};
    QByteArray corps;
    // Carries the transport's message out of the handler, to be thrown below as
    // ErreurModelesCarte.
    std::optional<QString> erreur;
    try {
        corps = co_await envoyerMultipart(scriptModeles, champsDe("action", "save", "idm", idm, "kind", genre), partie, std::chrono::seconds(60));
    } catch (const ErreurEnvoiMultipart& e) {
        erreur = QString::fromStdString(e.what());
    }
    if (erreur) throw ErreurModelesCarte(*erreur);
    // Called for its throw alone: a completed upload can still be refused in the answer.
    objetReponse(corps, QStringLiteral("Envoi échoué"));
}
}
