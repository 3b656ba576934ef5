#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace zolt {

// Text messages sent through the product's server, when the school switched them on.
class SmsService {
public:
    // The preference `envoyer_sms` is "oui".
    static bool estActif();
    // Posts the message to `sms.php` (20 s); true only for an HTTP 200 answer whose body is a JSON
    // object with `status` "success". Never throws.
    static QCoro::Task<bool> message(QString idm, QString texte, QString telephone);
};
}
