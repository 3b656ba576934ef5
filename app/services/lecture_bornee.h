#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QNetworkReply;

namespace zolt {

// Reads a reply's body as it comes, never holding more than the call's cap: the network layer's
// own buffer is kept small, so that an endless (chunked) answer is not read ahead of us once the
// size has reached that layer's thread (on a loaded machine its first reads may come before), and
// the moment the bytes announced or read pass the cap the reply is aborted and nothing more is read.
// Made right after the request is sent; lives as the reply's child.
class LectureBornee : public QObject {
public:
    static constexpr qint64 tailleParDefaut = 32LL * 1024 * 1024;
    LectureBornee(QNetworkReply* reponse, qint64 tailleMax = tailleParDefaut);
    // Hands each piece to `sortie` as it comes instead of holding the body (a file being
    // downloaded); a false answer aborts the reply, and sortieRatee() says so.
    using Sortie = std::function<bool(const QByteArray& morceau)>;
    LectureBornee(QNetworkReply* reponse, qint64 tailleMax, Sortie sortie);

    bool depassee() const { return _depassee; }
    bool sortieRatee() const { return _sortieRatee; }
    qint64 tailleMax() const { return _tailleMax; }
    // The body read, once the reply has finished; empty past the cap. Leaves nothing behind.
    QByteArray prendre();
    // What the user reads when an answer passed the cap.
    static QString message(qint64 tailleMax);

private:
    void mesurer();
    QNetworkReply* _reponse;
    qint64 _tailleMax;
    Sortie _sortie;
    QByteArray _corps;
    qint64 _lus = 0;
    bool _depassee = false;
    bool _sortieRatee = false;
};
}
