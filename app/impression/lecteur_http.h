#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zolt {

// Reads one HTTP/1.1 answer of a printer as its bytes arrive. Every size the peer announces
// (Content-Length, a chunk's size) is checked against the limits before it is used, and the head
// and the body never grow past them: a printer answer is small, and anything on the local
// network may answer on port 631.
class LecteurHttp {
public:
    struct Limites {
        qsizetype tete = 32 * 1024;      // all heads together, interim 1xx heads included
        qsizetype corps = 1024 * 1024;   // the body, once de-chunked
        qsizetype ligneMorceau = 1024;   // a chunk-size line, extensions included
    };
    enum class Etat { aSuivre, complet, erreur };

    explicit LecteurHttp(Limites limites) : _limites(limites) {}
    LecteurHttp() : LecteurHttp(Limites{}) {}

    // Takes the bytes that arrived. Once complete or in error, further bytes are ignored.
    Etat ajouter(QByteArrayView octets);
    // The peer closed the connection: ends an answer that has no length, fails any other.
    Etat finDeConnexion();

    Etat etat() const { return _etat; }
    // The final status (after any 1xx). An answer other than 200 is complete as soon as its
    // head is read: its body is not wanted.
    int statut() const { return _statut; }
    const QByteArray& corps() const { return _corps; }
    // Why the answer was refused, in French; empty unless in error.
    const QString& erreur() const { return _erreur; }

    static QString messageTropLong();
    static QString messageIllisible();
    static QString messageCoupe();

private:
    enum class Phase { tete, longueur, jusquALaFin, tailleMorceau, donneesMorceau, finMorceau, termine };
    Etat avancer();
    bool lireTete();
    bool lireTailleMorceau();
    Etat echouer(const QString& message);
    Etat terminer();

    Limites _limites;
    Etat _etat = Etat::aSuivre;
    Phase _phase = Phase::tete;
    QByteArray _tampon;        // bytes received and not yet consumed
    qsizetype _teteLue = 0;    // bytes of heads consumed so far
    qsizetype _attendus = 0;   // bytes still expected: of the body (length) or of the chunk
    int _statut = 0;
    QByteArray _corps;
    QString _erreur;
};
}
