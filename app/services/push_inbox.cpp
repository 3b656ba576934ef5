// The inbox half of PushService: the poll of the server's notifications, their filing in the
// preferences, the unread count and the device's token.
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/local_alerts_service.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <chrono>

namespace zolt {

namespace {
const QString scriptPush = QStringLiteral("/zolt/mob/api_push.php");

QString texteJson(const QJsonValue& v) { return v.isNull() || v.isUndefined() ? QString() : v.toVariant().toString(); }

}

QList<QVariantMap> PushService::inbox()
{
    QList<QVariantMap> l;
    for (const QString& e : prefs().getStringList(QStringLiteral("notif_inbox")).value_or(QStringList())) {
        const QJsonDocument d = QJsonDocument::fromJson(e.toUtf8());
        if (d.isObject() && !d.object().isEmpty()) l << d.object().toVariantMap();
    }
    return l;
}

void PushService::viderInbox() { prefs().remove(QStringLiteral("notif_inbox")); }

void PushService::refreshUnread()
{
    setUnread(compterNonLus());
}

void PushService::markAllRead()
{
    try {
        prefs().setInt(QStringLiteral("notif_unread"), 0);
    } catch (...) {
    }
    refreshUnread();
}

QCoro::Task<> PushService::syncInbox(bool force)
{
    try {
        // Held, not referred to: what the poll brings is filed after the network's answer, in the
        // store the poll began with. After a reset that store takes none of it, and the next one
        // does not get the items or the cursor of the one before.
        const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
        PreferencesStore& p = *garde;
        const qint64 maintenant = Horloge::maintenant().toMSecsSinceEpoch();
        // The stamp is written before any request: a failed poll counts too.
        if (!force && maintenant - p.getInt(QStringLiteral("notif_last_sync_ms")).value_or(0) < 60'000) co_return;
        p.setInt(QStringLiteral("notif_last_sync_ms"), maintenant);
        const QString idm = p.texte(QStringLiteral("idm")), tel = p.texte(QStringLiteral("parent_tel"));
        const QString idUser = p.contient(QStringLiteral("id_user")) ? p.texte(QStringLiteral("id_user")) : p.texte(QStringLiteral("email"));
        if (idm.isEmpty() && tel.isEmpty() && idUser.isEmpty()) co_return;
        const qint64 curseur = p.getInt(QStringLiteral("notif_last_sid")).value_or(0);
        const ChampsFormulaire champs = champsDe("action", QStringLiteral("inbox"), "idm", idm, "tel", tel, "id_user", idUser, "since_id",
                                                 QString::number(curseur), "limit", QStringLiteral("50"));
        const ReponseApi r = co_await ApiHttp::instance().postLecture(scriptPush, champs, std::chrono::seconds(20));
        if (!r.succes()) co_return;
        const QJsonValue data = r.json.value(QStringLiteral("data"));
        if (!data.isUndefined() && !data.isArray()) co_return;
        const QJsonArray items = data.toArray();
        if (items.isEmpty()) co_return;

        PreferencesStore& pr = p;   // read again: another poll may have filed items meanwhile
        // An answer arriving after a sign-out (or another account's sign-in) is not this
        // account's any more: filing it would bring back what the sign-out removed.
        const QString idUserApres = pr.contient(QStringLiteral("id_user")) ? pr.texte(QStringLiteral("id_user")) : pr.texte(QStringLiteral("email"));
        if (pr.texte(QStringLiteral("idm")) != idm || pr.texte(QStringLiteral("parent_tel")) != tel || idUserApres != idUser) co_return;
        QStringList stockes = pr.getStringList(QStringLiteral("notif_inbox")).value_or(QStringList());
        QSet<QString> connus;
        for (const QString& e : stockes) {
            const QJsonObject o = QJsonDocument::fromJson(e.toUtf8()).object();
            if (o.contains(QStringLiteral("sid"))) connus << texteJson(o.value(QStringLiteral("sid")));
        }
        qint64 maximum = curseur;
        QStringList nouveaux;
        QString premierTitre, premierMessage;
        bool maj = false;
        for (const QJsonValue& v : items) {
            const QJsonObject it = v.toObject();
            bool ok = false;
            const qint64 sid = texteJson(it.value(QStringLiteral("id"))).toLongLong(&ok);
            if (!ok) continue;
            maximum = std::max(maximum, sid);
            if (sid == 0 || connus.contains(QString::number(sid))) continue;
            connus << QString::number(sid);
            // Only web links open from the inbox: any other scheme is dropped here.
            QString lien = texteJson(it.value(QStringLiteral("lien"))).trimmed();
            const QString schema = QUrl(lien).scheme().toLower();
            if (schema != QLatin1String("https") && schema != QLatin1String("http")) lien.clear();
            const QString titre = texteJson(it.value(QStringLiteral("titre")));
            const QJsonObject entree{{"sid", sid},
                                     {"titre", titre.isEmpty() ? QStringLiteral("ZOLT") : titre},
                                     {"message", texteJson(it.value(QStringLiteral("message")))},
                                     {"route", texteJson(it.value(QStringLiteral("route")))},
                                     {"lien", lien},
                                     {"date", texteJson(it.value(QStringLiteral("sys")))},
                                     {"data", QJsonObject{{"idm", idm}}}};
            if (nouveaux.isEmpty()) {
                premierTitre = entree.value(QStringLiteral("titre")).toString();
                premierMessage = entree.value(QStringLiteral("message")).toString();
            }
            if (entree.value(QStringLiteral("route")).toString() == QLatin1String("maj")) maj = true;
            nouveaux << QString::fromUtf8(QJsonDocument(entree).toJson(QJsonDocument::Compact));
        }
        stockes = nouveaux + stockes;
        if (stockes.size() > tailleMaxInbox) stockes = stockes.mid(0, tailleMaxInbox);
        pr.setStringList(QStringLiteral("notif_inbox"), stockes);
        if (maximum > curseur) pr.setInt(QStringLiteral("notif_last_sid"), maximum);
        if (maj) emit notificateur().majDemandee();
        if (!nouveaux.isEmpty()) {
            pr.setInt(QStringLiteral("notif_unread"), pr.getInt(QStringLiteral("notif_unread")).value_or(0) + nouveaux.size());
            LocalAlertsService::instance().afficherMaintenantMac(premierTitre, nouveaux.size() == 1 ? premierMessage : QString::number(nouveaux.size()) + QStringLiteral(" nouvelles notifications"));
        }
        refreshUnread();
    } catch (const std::exception& e) {
        journal(QStringLiteral("🔔 [inbox] ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> PushService::unregister()
{
    try {
        const QString jeton = prefs().texte(QStringLiteral("fcm_token"));
        // No push-messaging platform on this system: only a stored token is forgotten. The
        // server gets 5 s; the local token goes whatever it answers.
        if (!jeton.isEmpty()) co_await ApiHttp::postUnique(scriptPush, champsDe("action", QStringLiteral("delete_token"), "token", jeton), std::chrono::seconds(5));
        prefs().remove(QStringLiteral("fcm_token"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("🔔 [inbox] ") + QString::fromUtf8(e.what()));
    }
}
}
