/*
 * Reads the switch for text messages and posts one payment message, turning each failure it meets
 * into a plain false.
 */
#include "services/sms_service.h"
#include "services/api_http.h"
#include "services/preferences_service.h"

namespace zolt {

bool SmsService::estActif()
{
    // An absent preference reads as empty, so sending is off until it is set; the match is exact,
    // and "OUI" counts as off.
    return PreferencesService::instance().getString(QStringLiteral("envoyer_sms")).value_or(QString()) == QLatin1String("oui");
}

QCoro::Task<bool> SmsService::message(QString idm, QString texte, QString telephone)
{
    try {
        const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/sms.php"),
                                                          champsDe("type", "paiement", "idm", idm, "telephone", telephone, "message", texte),
                                                          std::chrono::seconds(20));
        if (!r.ok || r.statutHttp != 200) co_return false;
        QJsonObject o;
        // A missing or non-text `status` reads as empty and gives false too.
        if (!ApiHttp::lireJsonStrict(r.corps, o)) co_return false;
        co_return o.value(QStringLiteral("status")).toString() == QLatin1String("success");
    } catch (const std::exception&) {
        co_return false;
    }
}
}
