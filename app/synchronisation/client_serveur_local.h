#pragma once
#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zolt {

// What a request to the branch's serving device gave.
struct ReponseServeurLocal {
    // Occupe: the serving device could not have its database's lock (503; a serving device of an
    // older release also answers so during a long write of its own); the request was not acted
    // on there and is to be sent again after `reessayerApresS` seconds.
    enum class Etat { Ok, Connexion, Delai, Occupe, Autre };
    Etat etat = Etat::Autre;
    int statut = 0;
    QByteArray corps;
    QString erreur;   // for Autre and Occupe: "Erreur serveur: " and the status, or why the request failed
    int reessayerApresS = 0;   // the serving device's Retry-After, in seconds (0 when it said none)

    bool ok() const { return etat == Etat::Ok; }
    // The text a screen shows for a failure: "Pas de connexion au serveur",
    // "Timeout - Serveur non joignable", the busy serving device's sentence, or "Erreur: " and
    // the reason.
    QString texteEchec() const;
};

// The one client of the serving device used by every client device's screen: the path is
// appended to the address as it was typed, every request carries the branch's key in
// X-Zolt-Cle and "Content-Type: application/json", and has a deadline (60 s unless told).
// Only an http(s) address is called, so the key goes nowhere else.
namespace client_serveur_local {
inline constexpr int delaiParDefautMs = 60000;

// One value as one path segment: everything but unreserved characters percent-encoded, so a
// slash or a space in a name stays inside its segment.
QString segment(const QString& valeur);

// Writes the outcome of the reachability check (GET /utilisateurs) to the console; true when the
// serving device answered 200.
bool journaliserVerification(const ReponseServeurLocal& r);

// A key for one action that creates rows on the serving device (a payment, a learner): made when
// the user acts, and sent again with the same action, when the user sends it again after a lost
// answer, so that the serving device makes its rows once.
QByteArray nouvelleCleDemande();

// With `cleDemande`, the request carries it in X-Zolt-Demande: however often it reaches the
// serving device (Qt's network access sends it again by itself when the connection drops before
// the answer), it is acted on once and every copy is answered with the first answer.
QCoro::Task<ReponseServeurLocal> appeler(QString adresse, QString cle, QByteArray methode, QString chemin, QByteArray corps = {},
                                         int delaiMs = delaiParDefautMs, QByteArray cleDemande = {});
}
}
