#include "fixture.h"
#include "plateforme/horloge.h"
#include "services/cle_horloge.h"
#include <QRegularExpression>

using namespace zolt;

namespace {
class CleHorlogeTest : public test::ZoltTest {
protected:
    void TearDown() override
    {
        Horloge::liberer();
        test::ZoltTest::TearDown();
    }
};
}

// A companion row (fee, interest) keeps its first row's date, hour and minute and writes the
// second plus one with two digits: second 59 gives "60", never the next minute.
TEST_F(CleHorlogeTest, ACompanionKeyCountsTheSecondOnWithoutCarryingIntoTheMinuteHourOrDay)
{
    struct Cas {
        QDateTime instant;
        const char* premiere;
        const char* compagnon;
    };
    const QList<Cas> cas{
        {QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)), "C20260309140507MOI0", "F20260309140508MOI0"},
        {QDateTime(QDate(2026, 3, 9), QTime(4, 47, 59)), "C20260309044759MOI0", "F20260309044760MOI0"},
        {QDateTime(QDate(2026, 3, 9), QTime(4, 47, 58)), "C20260309044758MOI0", "F20260309044759MOI0"},
        {QDateTime(QDate(2026, 3, 9), QTime(9, 59, 59)), "C20260309095959MOI0", "F20260309095960MOI0"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "C20261231235959MOI0", "F20261231235960MOI0"},
        {QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)), "C20260228235959MOI0", "F20260228235960MOI0"},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)), "C20270101000000MOI0", "F20270101000001MOI0"},
    };
    for (const Cas& c : cas) {
        Horloge::fixer(c.instant);
        const CleHorloge h(Horloge::maintenant(), QStringLiteral("MOI0"));
        EXPECT_EQ(h.cle(QStringLiteral("C")), QLatin1String(c.premiere)) << c.premiere;
        EXPECT_EQ(h.cleCompagnon(QStringLiteral("F")), QLatin1String(c.compagnon)) << c.premiere;
        EXPECT_EQ(h.cleCompagnon(QStringLiteral("I")).mid(1), QLatin1String(c.compagnon).mid(1)) << c.premiere;
        EXPECT_EQ(h.horodatageCompagnon(), QLatin1String(c.compagnon).mid(1, 14)) << c.premiere;
    }
}

// The key drawn from the clock: its stamp is the clock's second, its companion shares the
// suffix, and a moved-on stamp (for a number no other row holds) stays a real time.
TEST_F(CleHorlogeTest, TheClockKeyAndItsCompanionShareTheSuffixWhileAMovedStampStaysARealTime)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    const CleHorloge h = CleHorloge::maintenant();
    EXPECT_EQ(h.instant(), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(h.suffixe().size(), 4);
    const QString c = h.cle(QStringLiteral("C")), f = h.cleCompagnon(QStringLiteral("F"));
    EXPECT_EQ(c, QStringLiteral("C20261231235959") + h.suffixe());
    EXPECT_EQ(f, QStringLiteral("F20261231235960") + h.suffixe());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^F\\d{14}\\w{4}$")).match(f).hasMatch()) << f.toStdString();
    EXPECT_EQ(h.horodatage(), "20261231235959");
    EXPECT_EQ(h.horodatage(1), "20270101000000");
    EXPECT_EQ(h.cle(QStringLiteral("LOC-"), 2), QStringLiteral("LOC-20270101000001") + h.suffixe());
}
