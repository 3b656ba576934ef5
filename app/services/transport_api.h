#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace zolt {

// A refused or unreadable answer of the online transport script, with the text callers show.
class ErreurTransport : public std::runtime_error {
public:
    explicit ErreurTransport(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    QString message() const { return _message; }

private:
    QString _message;
};

// The one client of the online transport script. Each call is one POST of its own, never sent
// again and never cached: a write the server did not confirm is for the user to repeat.
class TransportApi {
public:
    static const QString script;

    // The decoded answer when its status is "success"; otherwise an ErreurTransport carrying the
    // server's message, "Erreur serveur" or "Réponse invalide" (a body that is not an object).
    // A network failure or time-out fails with its own message.
    static QCoro::Task<QVariantMap> post(QList<QPair<QString, QString>> champs);

    static QCoro::Task<QVariantList> lister(QString idm, QString orderBy, QString orderDir, QString table, QVariantMap where,
                                            int limit = 0);
    static QCoro::Task<> upsert(QString idm, QVariantMap ligne, QString table);
    static QCoro::Task<> updateChamps(QVariantMap champs, QString idm, QString table, QString id = {}, QString iu = {});

    // Null gives an empty list; a list gives its objects as maps; anything else fails.
    static QVariantList liste(const QVariant& valeur);
    // A number stays; anything else is read as text with a decimal point, 0 when unreadable.
    static double nombre(const QVariant& valeur);
    // The form fields a call sends, in their order (tests compare them).
    static QList<QPair<QString, QString>> champsLister(const QString& idm, const QString& orderBy, const QString& orderDir,
                                                      const QString& table, const QVariantMap& where, int limit);
    static QList<QPair<QString, QString>> champsUpdate(const QVariantMap& champs, const QString& idm, const QString& table,
                                                      const QString& id, const QString& iu);
    static QString json(const QVariantMap& objet);
};
}
