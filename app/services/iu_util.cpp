#include "services/iu_util.h"
#include "plateforme/horloge.h"
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <array>

namespace zolt {

namespace {
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int taille = 36 * 36 * 36 * 36;

// Every key of the program is a stamp of the clock (its second or its millisecond) followed by
// four drawn characters, so two keys of one stamp differ only by their draws. The draws of the
// clock's last seconds are kept, and a draw that meets one of them is drawn again: within a
// process no two keys of one stamp are ever alike, whatever their number (an import of thousands
// of rows made in one millisecond, or under a clock a test holds still). A stamp taken a moment
// before its draw, in the second before, is covered by keeping the two seconds before this one.
class Tirages {
public:
    int tirer()
    {
        const qint64 seconde = Horloge::msDepuisEpoque() / 1000;
        QMutexLocker l(&_verrou);
        for (auto it = _parSeconde.begin(); it != _parSeconde.end();) {
            if (it.key() < seconde - 2 || it.key() > seconde)
                it = _parSeconde.erase(it);
            else
                ++it;
        }
        QSet<int>& courants = _parSeconde[seconde];
        // A clock held still for more draws than half the characters allow (a test only) starts
        // again rather than search an almost full set.
        if (courants.size() > taille / 2) courants.clear();
        int n;
        bool deja;
        do {
            // The operating system's secure source.
            n = int(QRandomGenerator::system()->bounded(taille));
            deja = false;
            for (const QSet<int>& s : std::as_const(_parSeconde)) deja = deja || s.contains(n);
        } while (deja);
        courants.insert(n);
        return n;
    }

private:
    QMutex _verrou;
    QHash<qint64, QSet<int>> _parSeconde;
};

// Never destroyed: a worker that makes a key while the program ends must still find it.
Tirages& tirages()
{
    static Tirages* t = new Tirages;
    return *t;
}
}

QString rand4()
{
    int n = tirages().tirer();
    std::array<QChar, 4> c;
    for (int i = 3; i >= 0; --i) {
        c[std::size_t(i)] = QLatin1Char(alphabet[n % 36]);
        n /= 36;
    }
    return QString(c.data(), 4);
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
