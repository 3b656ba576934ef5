#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// Confirms the account's e-mail address with a one-time code the server sends to it. Each home
// screen's start asks the server at most once a day; while the address is not confirmed the
// inbox carries a warning and, at most every three days, a dialog offers to confirm it.
class EmailVerificationService {
public:
    static constexpr qint64 intervalleStatutMs = 86'400'000;
    static constexpr qint64 intervalleDialogueMs = 259'200'000;
    static constexpr const char* script = "/zolt/mob/api_email_verification.php";

    static QCoro::Task<> check(QWidget* ecran);
    // Opens the dialog over the screen; completes when it closes.
    static QCoro::Task<> showVerifyDialog(QWidget* ecran, QString username);
    static QString texteAvertissement();
};
}
