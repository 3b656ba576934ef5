#pragma once
#include <QString>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace zolt::cartes {

// A refused or failed exchange of card templates, with the server's or the transport's message.
class ErreurModelesCarte : public std::runtime_error {
public:
    explicit ErreurModelesCarte(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    QString message() const { return _message; }

private:
    QString _message;
};

// The merchant's saved bundle of card templates of one kind ("ecole", "service", ...) as the
// server keeps it; empty when none was ever saved.
QCoro::Task<QString> telechargerModelesCarte(QString idm, QString genre);
// Saves the bundle (its JSON text) of that kind on the server in place of the previous one.
QCoro::Task<> envoyerModelesCarte(QString idm, QString paquet, QString genre);
}
