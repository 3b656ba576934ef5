/*
 * Keeps the unread count in memory and recomputes it from the preferences, telling the screens
 * through long-lived signal objects only when a value really changes.
 */
#include "services/push_service.h"
#include "services/preferences_service.h"

namespace zolt {
namespace {
int nonLus = 0;
}

void SignalStock::definir(int v)
{
    if (v == _valeur) return;
    _valeur = v;
    emit change(v);
}

SignalStock& PushService::stockSignal()
{
    static SignalStock* s = new SignalStock;
    return *s;
}

int PushService::unread() { return nonLus; }
void PushService::setUnread(int n)
{
    if (n == nonLus) return;
    nonLus = n;
    emit notificateur().nonLusChange(n);
}

NotificateurPush& PushService::notificateur()
{
    // Never deleted, so it outlives whatever still uses it while the program's statics are
    // destroyed.
    static NotificateurPush* n = new NotificateurPush;
    return *n;
}

int PushService::compterNonLus()
{
    try {
        auto& p = PreferencesService::instance().init();
        // Three unread items with the warning active give 4; a missing key adds nothing.
        return int(p.getInt(QStringLiteral("notif_unread")).value_or(0)) + (p.getBool(QStringLiteral("email_warn_active")).value_or(false) ? 1 : 0);
    } catch (...) {
        return 0;
    }
}

void PushService::setEmailWarning(bool actif, const QString& message)
{
    try {
        auto& p = PreferencesService::instance().init();
        if (actif) {
            p.setBool(QStringLiteral("email_warn_active"), true);
            p.setString(QStringLiteral("email_warn_message"), message);
        } else {
            p.removeAll({QStringLiteral("email_warn_active"), QStringLiteral("email_warn_message")});
        }
        // Recounted rather than incremented: raising the same warning twice still adds one.
        setUnread(compterNonLus());
    } catch (...) {
    }
}
}
