#include "hotel/hotel_cles.h"
#include "plateforme/horloge.h"
#include "services/iu_util.h"
#include <QMutex>
#include <QSet>

namespace zolt::hotel {

namespace {
qint64 microsecondes() { return Horloge::usDepuisEpoque(); }

QString derniersChiffres(int n)
{
    const QString s = QString::number(microsecondes());
    return s.size() >= n ? s.right(n) : s.rightJustified(n, QLatin1Char('0'));
}
}

QString douzeChiffresMicro() { return derniersChiffres(12); }

QString cleHotel(const QString& prefixe)
{
    // Keys made within one microsecond share their digits: their four drawn characters are kept
    // apart, so that two of them never meet (a draw repeats once in a few hundred thousand).
    static QMutex verrou;
    static QString instant;
    static QSet<QString> tires;
    const QString chiffres = douzeChiffresMicro();
    const QMutexLocker l(&verrou);
    if (chiffres != instant) {
        instant = chiffres;
        tires.clear();
    }
    QString suite;
    do {
        suite = rand4();
    } while (tires.contains(suite));
    tires.insert(suite);
    return prefixe + chiffres + suite;
}

QString numeroFactureHotel(const std::function<bool(const QString&)>& pris)
{
    QString n;
    do {
        n = QStringLiteral("FH") + derniersChiffres(8) + rand4();
    } while (pris && pris(n));
    return n;
}
}
