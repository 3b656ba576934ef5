/*
 * Sends the sales actions to the server as form posts and turns each answer into a JSON value or
 * an exception. A call to `appeler` goes through the online-mode test, the conversion of its
 * fields to text, one or two posts, then the checks on the answer. Nothing is kept between calls,
 * so a caller learns of a failure only from the exception.
 */
#include "ventes/panier_en_ligne.h"

#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/preferences_service.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace zolt {

namespace {
QString enLigneTexte(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    return v.isNull() ? QString() : v.toString();
}

// Marks the failures raised while an answer is being checked, so that the catch in `appeler` logs
// these and no others.
struct EchecApi : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}

QString ApiVentes::messageDelai()
{
    return QStringLiteral("Le serveur ne répond pas (délai dépassé). Vérifiez votre connexion.");
}

QCoro::Task<QJsonValue> ApiVentes::appeler(QString action, QVariantMap champs, bool idempotent)
{
    if (prefs().texte(QStringLiteral("internet_only"), QStringLiteral("non")) != QLatin1String("oui"))
        throw std::runtime_error("Mode hors ligne");
    // Built once, before the loop, so that a second try carries whatever identifier the caller put
    // in the fields.
    ChampsFormulaire f;
    f.append(qMakePair(QStringLiteral("action"), action));
    for (auto it = champs.cbegin(); it != champs.cend(); ++it) f.append(qMakePair(it.key(), enLigneTexte(it.value())));
    const QString tag = QStringLiteral("[API ventes] ") + action;
    // The loop has no bound of its own: the only `continue` needs `essai == 0`, so there are at
    // most two posts.
    for (int essai = 0;; ++essai) {
        QElapsedTimer chrono;
        chrono.start();
        // One connection of its own, never sent again by the client: a cart write must reach
        // the server at most once per try.
        const ReponseApi r = co_await ApiHttp::postUnique(QString::fromLatin1(chemin), f, std::chrono::milliseconds(delaiMs));
        if (r.delaiDepasse) {
            journal(tag + QStringLiteral(" -> TIMEOUT"));
            // A time-out does not tell whether the server carried out the action, so only a call
            // declared idempotent is repeated.
            if (idempotent && essai == 0) {
                journal(tag + QStringLiteral(" -> second essai, même identifiant"));
                continue;
            }
            throw std::runtime_error(messageDelai().toStdString());
        }
        journal(tag + QStringLiteral(" -> status %1 (%2 ms)").arg(r.statutHttp).arg(chrono.elapsed()));
        try {
            if (!r.ok) throw EchecApi(r.erreur.toStdString());
            if (r.statutHttp != 200) throw EchecApi(QStringLiteral("HTTP %1").arg(r.statutHttp).toStdString());
            const QJsonDocument doc = QJsonDocument::fromJson(r.corps.trimmed());
            // A list is tested first because it is no object and has no status field to read.
            if (doc.isArray()) co_return QJsonValue(doc.array());
            if (r.succes()) co_return QJsonValue(r.json);
            journal(tag + QStringLiteral(" -> erreur serveur: ") + QString::fromUtf8(r.corps));
            const QString m = r.message();
            throw EchecApi((m.isEmpty() ? QStringLiteral("Erreur API") : m).toStdString());
        } catch (const EchecApi& e) {
            journal(tag + QStringLiteral(" -> exception: ") + QString::fromUtf8(e.what()));
            // Thrown again as a plain `runtime_error`, since `EchecApi` is not visible outside
            // this file.
            throw std::runtime_error(e.what());
        }
    }
}

QCoro::Task<QList<LotRestant>> ApiVentes::lotsRestants(QString barcode, double stock, ContextePanier c)
{
    // The stock is sent with one decimal, so 12 goes out as "12.0".
    const ReponseApi r = co_await ApiHttp::postUnique(
        QStringLiteral("/zolt/mob/api_produits.php"),
        champsDe("action", QStringLiteral("get_lots"), "idm", c.idm, "id_suc", c.idSuc, "barcode", barcode, "stock_total",
                 QString::number(stock, 'f', 1)),
        std::chrono::milliseconds(delaiMs));
    // The time-out comes first to get its own message.
    if (r.delaiDepasse) throw std::runtime_error(messageDelai().toStdString());
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    co_return LotService::depuisReponse(r.json);
}
}
