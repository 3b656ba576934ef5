#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkReply;

namespace zolt {

// Reads a reply's body as it comes, never holding more than the call's cap: the network layer's
// own buffer is kept small, so that an endless (chunked) answer is not read ahead of us, and the
// moment the bytes announced or read pass the cap the reply is aborted and nothing more is read.
// Made right after the request is sent; lives as the reply's child.
class LectureBornee : public QObject {
public:
    static constexpr qint64 tailleParDefaut = 32LL * 1024 * 1024;
    LectureBornee(QNetworkReply* reponse, qint64 tailleMax = tailleParDefaut);

    bool depassee() const { return _depassee; }
    qint64 tailleMax() const { return _tailleMax; }
    // The body read, once the reply has finished; empty past the cap. Leaves nothing behind.
    QByteArray prendre();
    // What the user reads when an answer passed the cap.
    static QString message(qint64 tailleMax);

private:
    void mesurer();
    QNetworkReply* _reponse;
    qint64 _tailleMax;
    QByteArray _corps;
    bool _depassee = false;
};
}
