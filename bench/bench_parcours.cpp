// A child's career in the parents' space over six school years and 1,200 attendance rows, with
// a school calendar of public holidays, school holidays and two timetable profiles: every year's
// figures, as one drawing of the page computes them (target p95 under 10 ms).
#include "mesures.h"
#include "ecole/parent_parcours_calcul.h"
#include "plateforme/horloge.h"
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

constexpr int nombreAnnees = 6;
constexpr int presencesParAnnee = 200;

// nomAnnee(0) is "2020-2021". The same text names the year's record, tags its holidays and is
// handed to statsAnnee, so the three must keep one format.
QString nomAnnee(int i) { return QStringLiteral("%1-%2").arg(2020 + i).arg(2021 + i); }

struct Carriere {
    PresenceConfig calendrier;
    QList<QVariantMap> presences;
    QStringList classes;

    Carriere()
    {
        // Builds one profile's week as compact JSON text. A day off is left out of the object;
        // Saturday, when asked for, starts at 08:00 whatever the weekdays' start.
        const auto grille = [](const char* debut, bool samedi) {
            QJsonObject g;
            for (const char* j : {"lundi", "mardi", "mercredi", "jeudi", "vendredi"}) g.insert(QLatin1String(j), QJsonObject{{"actif", true}, {"debut", debut}});
            if (samedi) g.insert(QStringLiteral("samedi"), QJsonObject{{"actif", true}, {"debut", "08:00"}});
            return QString::fromUtf8(QJsonDocument(g).toJson(QJsonDocument::Compact));
        };
        // The first profile covers every class, the second only 6e A and 6e B. The child reaches
        // 6e A in the sixth year, so both profiles concern that year's class.
        const Lignes horaires{{{"status", "0"}, {"portee", "toutes"}, {"grille", grille("07:30", false)}},
                              {{"status", "0"}, {"portee", "classes"}, {"classes", "6e A,6e B"}, {"grille", grille("07:45", true)}}};
        Lignes feries, vacances, annees;
        // These eight feasts are entered once, dated 2020 and marked annuel "1"; the one added per
        // year below carries its own year and annuel "0".
        for (const char* md : {"01-01", "01-04", "01-16", "01-17", "05-01", "05-17", "06-30", "08-01"})
            feries.append({{"status", "0"}, {"date_ferie", QStringLiteral("2020-") + QLatin1String(md)}, {"annuel", "1"}, {"libelle", "Fête"}});
        for (int i = 0; i < nombreAnnees; ++i) {
            const int a = 2020 + i;
            annees.append({{"nom", nomAnnee(i)}, {"date_debut", QStringLiteral("%1-09-01").arg(a)}, {"date_fin", QStringLiteral("%1-07-02").arg(a + 1)}});
            feries.append({{"status", "0"}, {"date_ferie", QStringLiteral("%1-11-%2").arg(a).arg(10 + i)}, {"annuel", "0"}, {"libelle", "Journée"}});
            // This holiday runs over New Year, so its end takes the next calendar year: for i = 0,
            // 2020-12-20 to 2021-01-04.
            vacances.append({{"status", "0"}, {"annee_scolaire", nomAnnee(i)}, {"date_debut", QStringLiteral("%1-12-20").arg(a)}, {"date_fin", QStringLiteral("%1-01-04").arg(a + 1)}});
            vacances.append({{"status", "0"}, {"annee_scolaire", nomAnnee(i)}, {"date_debut", QStringLiteral("%1-03-28").arg(a + 1)}, {"date_fin", QStringLiteral("%1-04-05").arg(a + 1)}});
            vacances.append({{"status", "0"}, {"annee_scolaire", nomAnnee(i)}, {"date_debut", QStringLiteral("%1-02-10").arg(a + 1)}, {"date_fin", QStringLiteral("%1-02-12").arg(a + 1)}});
            classes << QStringList{"1ère A", "2e A", "3e B", "4e A", "5e C", "6e A"}[i];
            // Two hundred school days of the year, every third one a little late.
            QDate d(a, 9, 1);
            // n counts rows, not days: it advances only after an append, so weekends use up none
            // of the 200. Feasts and holidays are not skipped. The first year ends on 2021-06-07,
            // before its closing date of 2 July.
            for (int n = 0; n < presencesParAnnee; d = d.addDays(1)) {
                if (d.dayOfWeek() > 5) continue;
                // Arrivals cycle from 07:20 to 07:49, on both sides of the 07:30 and 07:45 starts.
                // The minute has two digits in every case, so it needs no padding here.
                presences.append({{"date_presence", d.toString(Qt::ISODate) + QStringLiteral(" 07:%1:00").arg(20 + n % 30)},
                                  {"heure_arrivee", QStringLiteral("07:%1").arg(20 + n % 30, 2, 10, QLatin1Char('0'))}});
                ++n;
            }
        }
        // The four lists share one type, so swapping two of them would still compile.
        calendrier = PresenceConfig(horaires, feries, vacances, annees);
    }
};

Carriere& carriere()
{
    static Carriere c;
    return c;
}

void ChiffresDesAnnees(benchmark::State& state)
{
    Carriere& c = carriere();
    Chrono chrono;
    qint64 presents = 0;
    for (auto _ : state)
        chrono.mesurer([&] {
            // Reset within the measure, so the reported count is that of one pass over the six
            // years and not the sum of all passes.
            presents = 0;
            for (int i = 0; i < nombreAnnees; ++i)
                presents += parcours_parent::statsAnnee(c.calendrier, c.presences, nomAnnee(i), c.classes[i], Horloge::maintenant()).presents;
        });
    bench::rapporterP95(state, chrono, 10, presents);
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // This date falls inside 2025-2026, so the sixth year is still under way and some of its rows
    // are dated after the clock.
    Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 30)));
    bench::enregistrerMs("parcours de l'élève, chiffres de 6 années, 1 200 présences (cible p95 < 10 ms)", ChiffresDesAnnees, 60);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
