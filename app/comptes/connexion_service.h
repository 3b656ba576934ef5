#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {
struct ReponseApi;

// The two layouts of the sign-in and registration screens store slightly different records.
enum class Disposition { Portrait, Bureau };

// Why an exchange with the sign-in script failed (no usable answer came).
struct ErreurConnexion {
    enum class Genre { Socket, Tls, Delai, Format, Autre };
    Genre genre = Genre::Autre;
    QString texte;
    // The error of an answer without usable JSON: connection, time-out, TLS or unreadable body.
    static ErreurConnexion depuis(const ReponseApi& r);
};

// The French sentence shown after a failed exchange (both sign-in layouts use it).
QString messageErreurConnexion(const ErreurConnexion& e);

struct EntreeEnregistrement {
    QString cle;
    QString valeur;
};

// Where the signed-in user's record is written. Tests replace it to make a write fail.
class DestinationEnregistrement {
public:
    virtual ~DestinationEnregistrement() = default;
    virtual bool ecrire(const QString& cle, const QString& valeur);
};

// The sign-in protocol's data side: the signed-in user's record in the preferences (secrets in
// the credential store) and the local users table `login` that makes offline sign-in possible.
class ConnexionService {
public:
    static constexpr const char* scriptConnexion = "/zolt/mob/signin.php";

    // Every key of the record, in the order it is written.
    static const QStringList& clesEnregistrement();
    // Keys of the record that are secrets: kept in the credential store, never in a preference.
    static bool estSecret(const QString& cle);

    // The record of an online sign-in. The password is the one the server accepted.
    static QList<EntreeEnregistrement> entreesEnLigne(const QVariantMap& reponse, Disposition d, const QString& mdpSaisi);
    // The record of an offline sign-in from the matching `login` row.
    static QList<EntreeEnregistrement> entreesHorsLigne(const QVariantMap& ligne, const QString& mdpSaisi, Disposition d);
    // Identifier of the signed-in user taken from a `login` row: the server's number when the
    // row keeps one, else the row's own number (a user added on this computer).
    static QString identifiantDeLigne(const QVariantMap& ligne);

    // Writes the record all or nothing: the e-mail, which marks someone as signed in, goes
    // last; any failure puts back what the keys held before and throws. With `reglages`, the
    // admin-guard and tithe settings are copied from that account after `modifier_date`.
    static QCoro::Task<> ecrireEnregistrement(QList<EntreeEnregistrement> entrees, std::optional<QVariantMap> reglages,
                                              DestinationEnregistrement* destination = nullptr);

    // Writes the user into `login`, found by e-mail; the password only as a salted hash.
    // Never throws (console lines).
    static QCoro::Task<> insertOrUpdateUser(QVariantMap fiche, QString mdpAccepte);
    // The `login` row of the e-mail whose stored hash matches the password.
    static std::optional<QVariantMap> chercherHorsLigne(const QString& email, const QString& mdp);

    // The registration's check: the 23 permission and setting columns, or the whole table.
    static void checkAndCreateLoginTable();
    // Makes sure `login` exists with the columns the sign-in writes (quietly).
    static void assurerColonnesLogin();
};
}
