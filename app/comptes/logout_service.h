#pragma once
#include <QStringList>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {
class PreferencesStore;

// Ends the signed-in user's record while keeping the computer's own settings, hides the
// initial-import badge and opens the sign-in screen. The database is not touched, so a later
// offline sign-in stays possible. The works started for the user end before anything changes:
// none of them writes a row or a preference of the user once the sign-out began.
class LogoutService {
public:
    static QCoro::Task<> logout(QWidget* ecran, PreferencesStore* prefs = nullptr);
    // The device and company settings that survive, in order (the theme survives as well).
    static const QStringList& clesConservees();
};
}
