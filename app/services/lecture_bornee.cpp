#include "services/lecture_bornee.h"
#include <QNetworkReply>
#include <algorithm>

namespace zolt {

LectureBornee::LectureBornee(QNetworkReply* reponse, qint64 tailleMax) : QObject(reponse), _reponse(reponse), _tailleMax(tailleMax)
{
    // The layer below stops reading the socket once this much waits for us.
    reponse->setReadBufferSize(std::clamp<qint64>(tailleMax / 4, 16 * 1024, 1024 * 1024));
    connect(reponse, &QNetworkReply::metaDataChanged, this, &LectureBornee::mesurer);
    connect(reponse, &QIODevice::readyRead, this, &LectureBornee::mesurer);
}

void LectureBornee::mesurer()
{
    if (_depassee) return;
    const qint64 annoncee = _reponse->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (annoncee <= _tailleMax) {
        const qint64 disponible = _reponse->bytesAvailable();
        if (disponible > 0 && _corps.size() + disponible <= _tailleMax) {
            _corps += _reponse->read(disponible);
            return;
        }
        if (disponible <= 0) return;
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
