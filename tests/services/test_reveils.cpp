// Coroutines that wait their turn in a line, or for something to happen: each is resumed once, in
// the order it came, however the turns end. Each waiter below, once it has its turn, parks it where
// the case can give it back and waits on a second thing that nothing wakes until the end: a resume
// it was not owed would carry it past that wait, and be counted.
#include "fixture.h"
#include "services/reveils.h"
#include <QCoreApplication>
#include <map>
#include <memory>

using namespace zolt;

namespace {

struct Journal {
    QList<int> tours;              // who got the turn, in order
    std::map<int, int> apres;      // who went past the second wait, how many times
    std::map<int, FileTours::Tour> tenus;
};

// Takes its turn, parks it, then waits to be woken.
QCoro::Task<> attendreSonTour(FileTours& file, Reveils& fin, Journal& j, int qui)
{
    FileTours::Tour tour = co_await file.prendre();
    j.tours << qui;
    j.tenus[qui] = std::move(tour);
    co_await fin.attendre();
    ++j.apres[qui];
}

// Takes its turn and ends at once, as an upload that finds nothing to send: its frame is freed
// while the turn goes on.
QCoro::Task<> finirDeSuite(FileTours& file, Journal& j, int qui)
{
    const FileTours::Tour tour = co_await file.prendre();
    j.tours << qui;
}

class Reveil : public test::ZoltTest {
protected:
    // Delivers what was posted so far (the resumes), and what that posted in turn.
    static void tourDeBoucle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};
}

TEST_F(Reveil, EachWaiterGetsOneTurnInTheOrderAskedHoweverOftenAndSoonTheTurnsEnd)
{
    FileTours file;
    Reveils fin(QCoreApplication::instance());
    Journal j;
    // A free line: the first takes it at once, without a turn of the event loop.
    attendreSonTour(file, fin, j, 0);
    EXPECT_EQ(j.tours, QList<int>{0});
    attendreSonTour(file, fin, j, 1);
    finirDeSuite(file, j, 2);
    attendreSonTour(file, fin, j, 3);
    tourDeBoucle();
    EXPECT_EQ(j.tours, QList<int>{0});
    EXPECT_EQ(file.enAttente(), 3);

    // The turn given back twice before the next waiter's resume is delivered, and a caller that
    // comes meanwhile: the turn is 1's alone, and the newcomer queues behind the others.
    j.tenus[0].rendre();
    j.tenus[0].rendre();
    j.tenus.erase(0);
    attendreSonTour(file, fin, j, 4);
    EXPECT_TRUE(file.occupee());
    tourDeBoucle();
    EXPECT_EQ(j.tours, (QList<int>{0, 1}));
    EXPECT_EQ(file.enAttente(), 3);

    // 2 ends as soon as its turn comes; 3 then has it, and nothing reaches 2 again.
    j.tenus.erase(1);
    tourDeBoucle();
    EXPECT_EQ(j.tours, (QList<int>{0, 1, 2, 3}));
    j.tenus[3].rendre();
    j.tenus.erase(3);
    tourDeBoucle();
    EXPECT_EQ(j.tours, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(file.enAttente(), 0);
    j.tenus.erase(4);
    EXPECT_FALSE(file.occupee());
    tourDeBoucle();
    EXPECT_EQ(j.tours, (QList<int>{0, 1, 2, 3, 4}));
    // Nobody was resumed past its second wait by a turn it was not owed.
    EXPECT_TRUE(j.apres.empty());

    // Woken twice before the first wake-up is delivered: each waiter goes on once.
    fin.reveiller();
    fin.reveiller();
    tourDeBoucle();
    EXPECT_EQ(j.apres, (std::map<int, int>{{0, 1}, {1, 1}, {3, 1}, {4, 1}}));
    EXPECT_TRUE(fin.vide());
    // Free again: the next caller takes it at once.
    attendreSonTour(file, fin, j, 5);
    EXPECT_EQ(j.tours.last(), 5);
    j.tenus.erase(5);
    fin.reveiller();
    tourDeBoucle();
    EXPECT_EQ(j.apres[5], 1);
}

// A line that goes (its owner closed) resumes nobody afterwards, not even the waiter it had just
// handed the turn to, and a turn still held then gives back into nothing.
TEST_F(Reveil, ALineThatGoesResumesNobodyAndATurnHeldPastItGivesBackIntoNothing)
{
    auto file = std::make_unique<FileTours>();
    Reveils fin(QCoreApplication::instance());
    Journal j;
    attendreSonTour(*file, fin, j, 0);
    attendreSonTour(*file, fin, j, 1);
    attendreSonTour(*file, fin, j, 2);
    j.tenus.erase(0);   // handed to 1, whose resume is not delivered yet
    file.reset();
    tourDeBoucle();
    EXPECT_EQ(j.tours, QList<int>{0});
    // A turn taken from a line that went since.
    file = std::make_unique<FileTours>();
    attendreSonTour(*file, fin, j, 3);
    ASSERT_EQ(j.tours.last(), 3);
    EXPECT_TRUE(j.tenus[3].tenu());
    file.reset();
    EXPECT_FALSE(j.tenus[3].tenu());
    j.tenus.erase(3);
    tourDeBoucle();
    EXPECT_EQ(j.tours, (QList<int>{0, 3}));
    fin.reveiller();
    tourDeBoucle();
    EXPECT_EQ(j.apres, (std::map<int, int>{{0, 1}, {3, 1}}));
}
