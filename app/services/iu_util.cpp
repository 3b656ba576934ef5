#include "services/iu_util.h"
#include "plateforme/horloge.h"
#include <QRandomGenerator>

namespace zolt {

QString rand4()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString r;
    r.reserve(4);
    // QRandomGenerator::system() reads the operating system's secure source.
    for (int i = 0; i < 4; ++i) r.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]));
    return r;
}

QString newIu(const QString& prefixe)
{
    return QStringLiteral("VEK") + prefixe + QString::number(Horloge::msDepuisEpoque()) + rand4();
}

QString cleCopieProduit(const QString& barcode, const QString& cible, qint64 secondes)
{
    return QStringLiteral("CP") + barcode + QLatin1Char('_') + cible + QLatin1Char('_') + QString::number(secondes) + QLatin1Char('_') + rand4();
}
}
