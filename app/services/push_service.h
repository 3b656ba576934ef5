#pragma once
#include <QPointer>
#include <QString>

namespace zolt {
class Navigateur;

// The root navigator's key and the e-mail warning counted in the inbox's unread number.
class PushService {
public:
    static Navigateur* navigateur();
    static void setNavigateur(Navigateur* n);
    static void setEmailWarning(bool actif, const QString& message = {});
    static int unread();
    static void setUnread(int n);
    // The count recomputed from the preferences (the e-mail warning counts as one).
    static int compterNonLus();
};
}
