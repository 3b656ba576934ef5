#pragma once
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace zolt {

// One call of a product script under /zolt/mob/: `action` and each field posted as text, the call
// and the raw answer written to the console. Returns the answer when the server said "success";
// otherwise throws with the answer's message ("Erreur API" without one), "HTTP " + the status, or
// the client's connection error.
QCoro::Task<QJsonObject> appelerApiProduits(QString script, QString action, QList<QPair<QString, QString>> champs,
                                            std::chrono::milliseconds delai = std::chrono::seconds(15));

// The millisecond key of suppliers and storage locations created on their own screens.
QString cleMillisecondes();
}
