/*
 * Posts one action to a product script and hands back its JSON once the answer has passed four
 * tests in a fixed order: connection, HTTP status, readable JSON, then the status field. A failed
 * test leaves as an exception, so a caller handles them in one catch. It also makes increasing
 * numeric keys from the clock.
 */
#include "produits/appel_api.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include <QDateTime>
#include <QStringList>
#include <stdexcept>

namespace zolt {

QCoro::Task<QJsonObject> appelerApiProduits(QString script, QString action, QList<QPair<QString, QString>> c,
                                            std::chrono::milliseconds delai)
{
    c.prepend(qMakePair(QStringLiteral("action"), action));
    QStringList corps;
    for (const auto& [k, v] : c) corps << k + QLatin1Char('=') + v;
    journal(QStringLiteral("📡 API call: ") + action + QStringLiteral(" avec body=") + corps.join(QStringLiteral(", ")));
    const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/") + script, c, delai);
    // A failure that does carry an HTTP status goes on to the tests below, so a 500 surfaces as
    // "HTTP 500".
    if (!r.ok && r.statutHttp == 0) throw std::runtime_error(r.erreur.toStdString());
    journal(QStringLiteral("📡 Réponse brute (%1): %2").arg(r.statutHttp).arg(QString::fromUtf8(r.corps)));
    if (r.statutHttp != 200) throw std::runtime_error(QStringLiteral("HTTP %1").arg(r.statutHttp).toStdString());
    if (!r.jsonValide) throw std::runtime_error(r.erreur.isEmpty() ? "Réponse illisible" : r.erreur.toStdString());
    if (r.status() != QLatin1String("success"))
        throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur API") : r.message()).toStdString());
    co_return r.json;
}

QString cleMillisecondes()
{
    // Two rows made within one millisecond (or under a clock held still) must not share a key.
    static qint64 derniere = 0;
    // With 1000 stored, a clock reading of 1000 or 990 gives 1001, and a reading of 1500 gives
    // 1500.
    derniere = qMax(derniere + 1, Horloge::maintenant().toMSecsSinceEpoch());
    return QString::number(derniere);
}
}
