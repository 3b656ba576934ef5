/*
 * Turns clock texts into minutes, rates arrivals and departures against a day's service hours, and
 * gives each rating its label and colour. The status codes set by the two rating functions are the
 * strings that the label and colour functions compare, so a code has to change in all of them
 * together. The other helpers read amounts and build matricules, check-in addresses and initials.
 */
#include "personnel/regles_personnel.h"
#include "plateforme/horloge.h"
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <cmath>

namespace zolt::personnel {

// The order must stay Monday first: jourSemaine() takes the entry at dayOfWeek() - 1, and Qt
// numbers Monday 1 and Sunday 7.
const QStringList& joursSemaine()
{
    static const QStringList j{QStringLiteral("Lundi"),    QStringLiteral("Mardi"),  QStringLiteral("Mercredi"), QStringLiteral("Jeudi"),
                               QStringLiteral("Vendredi"), QStringLiteral("Samedi"), QStringLiteral("Dimanche")};
    return j;
}

QString jourSemaine(const QDate& jour)
{
    // An invalid date has day of week 0, which would index the list at -1.
    if (!jour.isValid()) return {};
    return joursSemaine().at(jour.dayOfWeek() - 1);
}

std::optional<int> hm2min(const QString& texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QStringList parties = t.split(QLatin1Char(':'));
    if (parties.size() < 2) return std::nullopt;
    bool ok = false;
    // Each part falls back to 0 by itself and only the first two are read: "8:30:45" gives 510 and
    // "8:xx" gives 480.
    int h = parties.at(0).trimmed().toInt(&ok);
    if (!ok) h = 0;
    int m = parties.at(1).trimmed().toInt(&ok);
    if (!ok) m = 0;
    return h * 60 + m;
}

QString min2hm(int minutes)
{
    const int m = qMax(0, minutes);
    return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// The tolerance is taken off the real time before the comparison. With a start at 08:00 and 10
// minutes tolerated, an arrival at 08:25 counts as 08:15 and is 15 minutes late, and one at 08:10
// is on time. Without a readable arrival or start the status stays "non_defini" with a gap of 0.
Note noterArrivee(const Horaire& h, const QString& heureReelle)
{
    const std::optional<int> reel = hm2min(heureReelle), debut = hm2min(h.debut);
    const int compte = qMax(0, reel.value_or(0) - h.tolere);
    Note n{QStringLiteral("non_defini"), 0, min2hm(compte)};
    if (!reel || !debut) return n;
    n.ecart = compte - *debut;
    n.statut = n.ecart > 0 ? QStringLiteral("retard") : n.ecart < 0 ? QStringLiteral("avance") : QStringLiteral("a_lheure");
    return n;
}

// No tolerance applies here: for an end at 17:00, leaving at 17:20 gives +20 and leaving at 16:45
// gives -15.
Note noterDepart(const Horaire& h, const QString& heure)
{
    const std::optional<int> reel = hm2min(heure), fin = hm2min(h.fin);
    Note n{QStringLiteral("non_defini"), 0, {}};
    if (!reel || !fin) return n;
    n.ecart = *reel - *fin;
    n.statut = n.ecart < 0 ? QStringLiteral("anticipe") : n.ecart > 0 ? QStringLiteral("supplementaire") : QStringLiteral("a_lheure");
    return n;
}

QString libelleStatut(const QString& code, const QVariant& minutes)
{
    bool ok = false;
    int n = minutes.toString().trimmed().toInt(&ok);
    if (!ok) n = 0;
    if (code == QLatin1String("retard")) return QStringLiteral("Retard %1 min").arg(n);
    if (code == QLatin1String("avance")) return QStringLiteral("Avance %1 min").arg(std::abs(n));
    if (code == QLatin1String("a_lheure")) return QStringLiteral("À l'heure");
    if (code == QLatin1String("anticipe")) return QStringLiteral("Anticipé %1 min").arg(std::abs(n));
    if (code == QLatin1String("supplementaire")) return QStringLiteral("+%1 min").arg(n);
    return QStringLiteral("—");
}

QColor couleurStatut(const QString& code)
{
    if (code == QLatin1String("retard")) return QColor::fromRgba(0xFFE53935);
    if (code == QLatin1String("avance")) return QColor::fromRgba(0xFF1E88E5);
    if (code == QLatin1String("a_lheure")) return QColor::fromRgba(0xFF43A047);
    if (code == QLatin1String("anticipe")) return QColor::fromRgba(0xFFF57C00);
    if (code == QLatin1String("supplementaire")) return QColor::fromRgba(0xFF00897B);
    return QColor::fromRgba(0xFF9E9E9E);
}

double versDouble(const QVariant& valeur)
{
    switch (valeur.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double d = valeur.toDouble();
        return std::isfinite(d) ? d : 0;
    }
    case QMetaType::QString: case QMetaType::QByteArray: {
        bool ok = false;
        const double d = valeur.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0;
    }
    default: return 0;
    }
}

nombres::Saisie montantSaisi(const QString& texte, const QString& devise)
{
    return nombres::lireSaisieMontant(texte, devise, {.videVautZero = true});
}

QString nouveauMatricule()
{
    // Microseconds since 1970 cut to their first 12 digits are hundredths of a second.
    return QString::number(Horloge::msDepuisEpoque() * 1000).left(12);
}

QString composantUri(const QString& valeur)
{
    // Qt already keeps letters, digits and - . _ ~; the second argument adds the rest. "A&B 1"
    // becomes "A%26B%201", so a value cannot split the query string.
    return QString::fromLatin1(QUrl::toPercentEncoding(valeur, QByteArrayLiteral("!*'()")));
}

QString adressePointage(const QString& urlServeur, const QString& idm, const QString& idSuc, const QDate& jour, const QString& jeton)
{
    const QUrl base(urlServeur);
    QString racine = base.scheme().isEmpty() ? QStringLiteral("https") : base.scheme();
    racine += QStringLiteral("://") + base.host(QUrl::FullyEncoded);
    // port() is -1 when the address names none, and then no port is written.
    if (base.port() > 0) racine += QLatin1Char(':') + QString::number(base.port());
    QString t = racine + QStringLiteral("/zolt/mob/presence_checkin.php?idm=") + composantUri(idm) + QStringLiteral("&suc=") + composantUri(idSuc) +
                QStringLiteral("&date=") + jour.toString(QStringLiteral("yyyy-MM-dd"));
    if (!jeton.isEmpty()) t += QStringLiteral("&jeton=") + composantUri(jeton);
    return t;
}

QString initiales(const QString& nom)
{
    const QStringList mots = nom.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QString r;
    for (int i = 0; i < qMin(2, int(mots.size())); ++i) r += mots.at(i).left(1);
    return r.isEmpty() ? QStringLiteral("?") : r.toUpper();
}
}
