// The movement history's period: raw text bounds on the date find it, and exactly the
// movements whose date is a day of the period are kept.
#include "outils_stock_tests.h"
#include "stock/historique_entrees.h"

using namespace zolt;
using namespace zolt::test;

namespace {
// Rows with edge-case dates go into one store, then the history is read back over June and over
// the whole of 2026, and each result is compared with the dates flagged for that period.
class PeriodeMouvements : public AvecStock {};
}

TEST_F(PeriodeMouvements, KeepsExactlyTheDaysOfThePeriod)
{
    struct Cas {
        const char* date;
        bool juin, annee;
    };
    // Both bounds are inclusive to the last second, with a space or a T before the time.
    // "2026-6-15" falls in June to a reader but is expected in neither period, as is the day-first
    // form.
    const Cas cas[] = {
        {"2026-05-31 23:59:59", false, true}, {"2026-06-01", true, true},          {"2026-06-30 23:59:59", true, true},
        {"2026-06-30T08:00:00", true, true},  {"2026-07-01", false, true},         {"2026-07-01 00:00:00", false, true},
        {"2026-6-15", false, false},          {"15/06/2026", false, false},        {"2027-01-01", false, false},
    };
    for (const Cas& c : cas) mouvement("B1", "Entree", 1, {{"date_operation", QString::fromLatin1(c.date)}, {"produit", QString::fromLatin1(c.date)}});
    // Dated inside both periods yet absent from the expected lists, so this row and the next must
    // be left out for their type and their status.
    mouvement("B1", "Report initial", 5, {{"date_operation", "2026-06-10"}});
    mouvement("B1", "Entree", 5, {{"date_operation", "2026-06-10"}, {"status", "1"}});
    // The member pointer picks which flag of Cas applies: June expects three dates, the year six.
    for (const auto& [debut, fin, periode] : {std::tuple{QDate(2026, 6, 1), QDate(2026, 6, 30), &Cas::juin},
                                              std::tuple{QDate(2026, 1, 1), QDate(2026, 12, 31), &Cas::annee}}) {
        QStringList attendues, vues;
        for (const Cas& c : cas)
            if (c.*periode) attendues << QString::fromLatin1(c.date);
        for (const auto& l : HistoriqueEntrees::periodeLocale(idm, idsuc, debut, fin)) vues << l.value("date_operation").toString();
        // Sorting both lists leaves the order of the history untested, while a movement returned
        // twice still fails the comparison.
        attendues.sort();
        vues.sort();
        EXPECT_EQ(vues, attendues) << debut.toString().toStdString();
    }
}
