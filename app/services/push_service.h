#pragma once
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

// A process-wide integer whose changes tell the screens that show stock to read it again.
class SignalStock : public QObject {
    Q_OBJECT
public:
    int valeur() const { return _valeur; }
    void definir(int v);
    void incrementer() { definir(_valeur + 1); }
signals:
    void change(int valeur);
private:
    int _valeur = 0;
};

// What the inbox tells the screens: the unread count changed, an item asked for an update check.
class NotificateurPush : public QObject {
    Q_OBJECT
signals:
    void nonLusChange(int nonLus);
    void majDemandee();
};

// The notification inbox of the signed-in account, polled from the server and kept in the
// preferences (newest first, at most 100 items), with its unread count, the e-mail warning
// counted as one more, and the stock signal.
class PushService {
public:
    static void setEmailWarning(bool actif, const QString& message = {});
    static int unread();
    static void setUnread(int n);
    // The count recomputed from the preferences (the e-mail warning counts as one).
    static int compterNonLus();
    static SignalStock& stockSignal();
    static NotificateurPush& notificateur();

    // Polls the server for new items, at most once a minute unless forced; files them, counts
    // them unread and announces them on the desktop. Never throws.
    static QCoro::Task<> syncInbox(bool force = false);
    static void refreshUnread();
    static void markAllRead();
    // Forgets this device's push token on the server (5 s at most), then always locally.
    static QCoro::Task<> unregister();
    // The stored items that decode as objects, newest first.
    static QList<QVariantMap> inbox();
    static void viderInbox();
    static constexpr int tailleMaxInbox = 100;
};
}
