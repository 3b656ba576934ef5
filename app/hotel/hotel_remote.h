#pragma once
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace zolt::hotel {

// A hotel operation that could not be done: its French message is shown as it is.
class ErreurHotel : public std::runtime_error {
public:
    explicit ErreurHotel(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

// The hotel server script, for merchants working online: one form POST per operation, sent
// once (a write is never repeated by the client), answered within 30 s.
class HotelRemote {
public:
    static const QString script;

    // The answer object; a JSON value that is not an object gives {status: "error"}. Fails with
    // "HTTP " and the code on another status than 200, and on a body that is not JSON.
    static QCoro::Task<QVariantMap> post(ChampsFormulaire champs);
    // The rows under `data` (none when it is not a list).
    static QCoro::Task<Lignes> liste(ChampsFormulaire champs);
    // A write: an answer whose status is "error" fails with its message.
    static QCoro::Task<QVariantMap> ecrire(ChampsFormulaire champs);
};
}
