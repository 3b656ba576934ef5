#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonParseError>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace zolt {

// What the server said of one batch of uploaded rows. Only ids of the batch count, each once; a
// batch of which no row was acknowledged or rejected is a failed batch, whatever its status says,
// so that its rows stay pending and the pass reports an error.
struct LectureLot {
    QList<qint64> acquittes;   // ids of the batch the server stored
    QJsonArray rejets;         // the server's rejections ({"_lid", "reason"}) of rows of the batch
    QString erreur;            // why the batch failed, in French; empty when it did not
};

// Reads the JSON answer to a batch whose rows carried these ids.
LectureLot lireReponseLot(const QByteArray& corps, const QSet<qint64>& envoyes);

// An acknowledged or rejected id: an integer, or a text holding one; anything else is none.
std::optional<qint64> idAcquitte(const QJsonValue& v);

// A JSON parse error as the user reads it: "réponse JSON illisible (valeur illégale, position 12)".
QString erreurJsonFrancaise(const QJsonParseError& e);
}
