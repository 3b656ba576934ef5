/*
 * Turns the console's filters into request fields and preset names into date ranges, and reads
 * integers out of the server's answers. The two dates a preset yields are sent, but its name is
 * not.
 */
#include "console_operateur/console_filtres.h"
#include <QJsonValue>

namespace zolt {

ChampsFormulaire champsFiltresConsole(const FiltresConsole& f, const QString& idmAdmin)
{
    return champsDe(QStringLiteral("idm_admin"), idmAdmin, QStringLiteral("search"), f.recherche.trimmed(),
                    QStringLiteral("pays"), f.pays, QStringLiteral("etat"), f.etat, QStringLiteral("commune"), f.commune,
                    QStringLiteral("sys_debut"), f.sysDebut, QStringLiteral("sys_fin"), f.sysFin);
}

QString fmtSys(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

std::pair<QString, QString> datesPresetSys(const QString& preset, const QDate& j)
{
    // On Wednesday the 15th, 7days runs from the 9th to the 15th, both included, week starts on
    // Monday the 13th and month on the 1st.
    QDate debut, fin = j;
    if (preset == QLatin1String("today")) debut = j;
    else if (preset == QLatin1String("yesterday")) debut = fin = j.addDays(-1);
    else if (preset == QLatin1String("2days")) debut = fin = j.addDays(-2);
    else if (preset == QLatin1String("7days")) debut = j.addDays(-6);
    else if (preset == QLatin1String("week")) debut = j.addDays(-(j.dayOfWeek() - 1));
    else if (preset == QLatin1String("month")) debut = QDate(j.year(), j.month(), 1);
    else return {};
    return {fmtSys(debut), fmtSys(fin)};
}

std::optional<int> entierServeur(const QJsonValue& v)
{
    // A fraction is cut, so 12.9 gives 12, whereas the text "12.5" gives nothing, as do null and
    // booleans.
    if (v.isDouble()) return int(v.toDouble());
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (ok) return n;
    return std::nullopt;
}
}
