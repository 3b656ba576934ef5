// Every product-server script that the bus rental, the notifications, the announcements and the
// operator console call is answered by the demo server: by the method the screens use, with a
// JSON object (a list for the announcements), "success" for a well-formed request and "error"
// with a message for a refused one.
#include "fixture.h"
#include "services/api_http.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

using namespace zolt;
using namespace zolt::test;

namespace {
struct CasScript {
    const char* chemin;
    bool get;
    ChampsFormulaire champs;
    const char* statut;      // "success", "error", or "" when the answer has no status (a list)
    const char* champReponse;   // a field the calling screen reads, when there is one
};

ChampsFormulaire champs(std::initializer_list<std::pair<const char*, const char*>> l)
{
    ChampsFormulaire c;
    for (const auto& [k, v] : l) c.append({QString::fromLatin1(k), QString::fromUtf8(v)});
    return c;
}

class ScriptsServeur : public ZoltTest {};
}

TEST_F(ScriptsServeur, ChaqueScriptDesLocationsDesNotificationsEtDeLaConsoleRepond)
{
    const CasScript cas[] = {
        {"/zolt/mob/api_dashboard_bus.php", false, champs({{"action", "count_bus"}, {"idm", "M1"}, {"id_suc", "S1"}}), "success", "total"},
        {"/zolt/mob/api_dashboard_bus.php", false, champs({{"action", "get_factures"}, {"idm", "M1"}, {"id_suc", "S1"}}), "success", "factures"},
        {"/zolt/mob/api_dashboard_bus.php", false, champs({{"action", "inconnue"}}), "error", "message"},
        {"/zolt/mob/sync_bus.php", false, champs({{"bus", "[]"}, {"idm", "M1"}, {"idsuc", "S1"}}), "success", nullptr},
        {"/zolt/mob/sync_bus.php", false, champs({{"bus", "[]"}}), "error", "message"},
        {"/zolt/mob/recuperer_bus.php", false, champs({{"idm", "M1"}, {"idsuc", "S1"}}), "success", "bus"},
        {"/zolt/mob/sync_destination_libelle.php", false, champs({{"destinations", "[]"}, {"idm", "M1"}}), "success", nullptr},
        {"/zolt/mob/sync_sieges_engins.php", false, champs({{"sieges_engins", "pas du json"}, {"idm", "M1"}}), "error", "message"},
        {"/zolt/mob/sync_chauffeurs.php", false, champs({{"chauffeurs", "[]"}, {"idm", "M1"}}), "success", nullptr},
        {"/zolt/mob/recuperer_destination_libelle.php", false, champs({{"idm", "M1"}, {"id_suc", "S1"}}), "success", "data"},
        {"/zolt/mob/recuperer_sieges_engins.php", false, champs({{"idm", "M1"}, {"id_suc", "S1"}}), "success", "data"},
        {"/zolt/mob/recuperer_chauffeurs.php", false, champs({{"idm", "M1"}, {"id_suc", "S1"}}), "success", "data"},
        {"/zolt/mob/api_chauffeurs.php", false, champs({{"action", "get_chauffeurs"}, {"idm", "M1"}, {"id_suc", "S1"}}), "success", "data"},
        {"/zolt/mob/api_chauffeurs.php", false, champs({{"action", "add_chauffeur"}, {"idm", "M1"}}), "error", "message"},
        {"/zolt/mob/api_push.php", false, champs({{"action", "inbox"}, {"idm", "M1"}, {"since_id", "0"}, {"limit", "50"}}), "success", nullptr},
        {"/zolt/mob/api_push.php", false, champs({{"action", "inbox"}}), "error", "message"},
        {"/zolt/mob/api_push.php", false, champs({{"action", "delete_token"}, {"token", "JETON"}}), "success", nullptr},
        // The console's scripts refuse a request that carries no operator token.
        {"/zolt/mob/api_push.php", false, champs({{"action", "push_all_parents"}, {"titre", "T"}, {"message", "M"}}), "error", "message"},
        {"/zolt/mob/api_saas_notifications.php", false, champs({{"action", "list"}, {"idm_admin", "M1"}}), "error", "message"},
        {"/zolt/mob/sms.php", false, champs({{"tel", "+243990000000"}, {"message", "Bonjour"}}), "success", nullptr},
        {"/zolt/mob/contact_rodavaruvozov.php", true, {}, "success", nullptr},
        {"/qirma/mob/publicite.php", true, {}, "", nullptr},
    };
    for (const CasScript& c : cas) {
        const QString chemin = QString::fromLatin1(c.chemin);
        SCOPED_TRACE(c.chemin + std::string(" ") + (c.champs.isEmpty() ? std::string() : c.champs.first().second.toStdString()));
        const ReponseApi r = attendre(c.get ? ApiHttp::getUnique(chemin, std::chrono::seconds(15))
                                            : ApiHttp::postUnique(chemin, c.champs, std::chrono::seconds(15)));
        ASSERT_TRUE(r.ok) << r.erreur.toStdString();
        EXPECT_EQ(r.statutHttp, 200);
        const QJsonDocument d = QJsonDocument::fromJson(r.corps);
        if (!*c.statut) {
            EXPECT_TRUE(d.isArray()) << r.corps.toStdString();
            continue;
        }
        ASSERT_TRUE(d.isObject()) << r.corps.toStdString();
        const QJsonObject o = d.object();
        EXPECT_EQ(o.value("status").toString(), QString::fromLatin1(c.statut)) << r.corps.toStdString();
        if (c.champReponse) EXPECT_TRUE(o.contains(QString::fromLatin1(c.champReponse))) << r.corps.toStdString();
        if (QLatin1String(c.statut) == QLatin1String("error")) EXPECT_FALSE(o.value("message").toString().trimmed().isEmpty());
    }
    // A script the server does not know answers a JSON error, never a crash.
    const ReponseApi inconnu = attendre(ApiHttp::postUnique("/zolt/mob/pas_de_script.php", champs({{"a", "b"}}), std::chrono::seconds(15)));
    ASSERT_TRUE(inconnu.ok);
    EXPECT_TRUE(QJsonDocument::fromJson(inconnu.corps).isObject()) << inconnu.corps.toStdString();
}
