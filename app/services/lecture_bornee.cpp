#include "services/lecture_bornee.h"
#include <QNetworkReply>
#include <algorithm>

namespace zolt {

LectureBornee::LectureBornee(QNetworkReply* reponse, qint64 tailleMax) : LectureBornee(reponse, tailleMax, {}) {}

LectureBornee::LectureBornee(QNetworkReply* reponse, qint64 tailleMax, Sortie sortie)
    : QObject(reponse), _reponse(reponse), _tailleMax(tailleMax), _sortie(std::move(sortie))
{
    // The layer below stops reading the socket once this much waits for us. The size reaches it
    // only once the request has started there: a request with a body starts at the next turn of
    // the event loop, after this call (a size given now is lost, and the answer is then read ahead
    // without end), so it is given again in the turn that follows the start, and at each step
    // of the request that comes before the answer.
    const qint64 tampon = std::clamp<qint64>(tailleMax / 4, 16 * 1024, 1024 * 1024);
    auto borner = [reponse, tampon] { reponse->setReadBufferSize(tampon); };
    borner();
    QMetaObject::invokeMethod(this, borner, Qt::QueuedConnection);
    connect(reponse, &QNetworkReply::socketStartedConnecting, this, borner);
    connect(reponse, &QNetworkReply::requestSent, this, borner);
    connect(reponse, &QNetworkReply::metaDataChanged, this, &LectureBornee::mesurer);
    connect(reponse, &QIODevice::readyRead, this, &LectureBornee::mesurer);
}

void LectureBornee::mesurer()
{
    if (_depassee || _sortieRatee) return;
    const qint64 annoncee = _reponse->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const qint64 disponible = _reponse->bytesAvailable();
    if (annoncee <= _tailleMax) {
        if (disponible <= 0) return;
        if (_lus + disponible <= _tailleMax) {
            const QByteArray morceau = _reponse->read(disponible);
            _lus += morceau.size();
            if (!_sortie) {
                _corps += morceau;
            } else if (!_sortie(morceau)) {
                _sortieRatee = true;
                _reponse->abort();
            }
            return;
        }
    }
    _depassee = true;
    _corps = QByteArray();
    _reponse->abort();
}

QByteArray LectureBornee::prendre()
{
    mesurer();
    QByteArray corps;
    corps.swap(_corps);
    return _depassee ? QByteArray() : corps;
}

QString LectureBornee::message(qint64 tailleMax)
{
    return QStringLiteral("Réponse du serveur trop volumineuse (plus de %1 Ko) : échange interrompu.").arg(tailleMax / 1024);
}
}
