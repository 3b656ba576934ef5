// The next due date of a subscription: periods added on the calendar fields, with overflow.
#include "clients/abonnement.h"
#include <gtest/gtest.h>

namespace zolt {
namespace test_abonnement_dates {

// Checks calculateDateFin on a table of start dates, period counts and frequency words. A day that
// the target month lacks runs over into the next month instead of being cut to its last day.
TEST(EcheanceAbonnement, PeriodsMoveOnTheCalendarFieldsWithOverflow)
{
    struct Cas {
        QDate depart;
        int n;
        const char* frequence;
        QDate attendue;
    };
    // 31 January 2025 plus a month is 31 February; that month has 28 days, so the three left over
    // give 3 March, and 2 March in the leap year 2024. Case does not matter, and an empty or
    // unlisted word such as "Quinzaine" counts in days: 25 plus 2 is 27 December. Zero and
    // negative counts are covered too.
    const Cas cas[] = {
        {{2025, 1, 31}, 1, "Mois", {2025, 3, 3}},
        {{2024, 1, 31}, 1, "mensuel", {2024, 3, 2}},
        {{2024, 2, 29}, 1, "Annuel", {2025, 3, 1}},
        {{2024, 11, 15}, 2, "Trimestre", {2025, 5, 15}},
        {{2024, 8, 31}, 1, "TRIMESTRE", {2024, 12, 1}},
        {{2025, 3, 31}, 1, "Semestre", {2025, 10, 1}},
        {{2025, 1, 1}, 3, "Semaine", {2025, 1, 22}},
        {{2025, 12, 25}, 10, "Jour", {2026, 1, 4}},
        {{2025, 12, 25}, 10, "", {2026, 1, 4}},
        {{2025, 12, 25}, 2, "Quinzaine", {2025, 12, 27}},
        {{2025, 11, 30}, 3, "Mois", {2026, 3, 2}},
        {{2025, 2, 10}, 0, "Mois", {2025, 2, 10}},
        {{2025, 3, 31}, -1, "Mois", {2025, 3, 3}},
        {{2025, 1, 15}, -1, "Mois", {2024, 12, 15}},
        {{2025, 10, 26}, 1, "jour", {2025, 10, 27}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(calculateDateFin(c.depart, c.n, QString::fromUtf8(c.frequence)), c.attendue)
            << c.depart.toString(Qt::ISODate).toStdString() << " + " << c.n << " " << c.frequence;
}
}
}
