#pragma once
#include "ventes/panier.h"
#include <QJsonValue>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

// The shop sales screen's calls to the server's sales script in online mode.
class ApiVentes {
public:
    static constexpr const char* chemin = "/zolt/mob/api_ventes.php";
    static constexpr int delaiMs = 15000;

    // Posts the action with its fields as text. Returns the answer object whose status is
    // "success", or a list as it came; throws with the server's message ("Erreur API" without
    // one), "HTTP " and the status, "Mode hors ligne" in local mode, or the time-out message.
    // An idempotent call is sent once more after a time-out, with the same fields.
    static QCoro::Task<QJsonValue> appeler(QString action, QVariantMap champs, bool idempotent = false);

    // The lot balances of a product, asked from the products script; an empty list for any
    // answer that is not a success. Network failures reach the caller.
    static QCoro::Task<QList<LotRestant>> lotsRestants(QString barcode, double stock, ContextePanier c);

    static QString messageDelai();
};
}
