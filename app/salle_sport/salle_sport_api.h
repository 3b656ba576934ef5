#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace zolt {

// A refused or unreadable answer of the gym script, with the text callers show or log.
class ErreurSalleSport : public std::runtime_error {
public:
    explicit ErreurSalleSport(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    QString message() const { return _message; }

private:
    QString _message;
};

// The one client of the gym's server script. Each call is one form POST, never repeated.
class SalleSportApi {
public:
    static const QString script;

    // The decoded answer of an action when the HTTP status is 200, the body a JSON object and its
    // status "success"; otherwise an ErreurSalleSport with the server's message, "Réponse
    // invalide" (a body that is not an object) or "HTTP " and the status.
    static QCoro::Task<QVariantMap> action(QString nom, QList<QPair<QString, QString>> champs,
                                           std::chrono::milliseconds delai = std::chrono::seconds(15));
    // Like action, for the few actions whose answer carries its `data` without any status: any
    // JSON object of status 200 is accepted unless it says "error".
    static QCoro::Task<QVariantMap> donnees(QString nom, QList<QPair<QString, QString>> champs,
                                            std::chrono::milliseconds delai = std::chrono::seconds(15));

    // A list entry of an answer: its records; anything that is not a list gives an empty list.
    static QVariantList liste(const QVariant& valeur);
    // A counter: empty gives 0, an integer stays, another number is truncated, text is read as
    // an integer and unreadable text gives 0.
    static int entier(const QVariant& valeur);
    // An amount: a number stays, text is read with a decimal point, unreadable gives 0.
    static double nombre(const QVariant& valeur);
};
}
