#pragma once
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

// The operator console's proof: the token the operator administrator's sign-in answer carries
// in `jeton_operateur`. It lives in the credential store, never in the preferences, and goes
// at sign-out or at a sign-in whose answer carries none, so no other account keeps it.
class JetonOperateur {
public:
    static QString cle() { return QStringLiteral("jeton_operateur"); }
    // Keeps the sign-in answer's token, or forgets the one held when the answer has none.
    static QCoro::Task<> retenir(QVariantMap reponseConnexion);
    // The token held, or the empty text.
    static QCoro::Task<QString> lire();
    static QCoro::Task<> oublier();
};
}
