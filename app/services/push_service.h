#pragma once
#include <QString>

namespace zolt {

// The e-mail warning counted in the inbox's unread number.
class PushService {
public:
    static void setEmailWarning(bool actif, const QString& message = {});
    static int unread();
    static void setUnread(int n);
    // The count recomputed from the preferences (the e-mail warning counts as one).
    static int compterNonLus();
};
}
