// Work handed to a worker for the import of large sheets: what the worker was given is freed
// there, its value reaches the caller without a copy left behind, and what the caller lets go of
// is freed by a worker too.
#include "fixture.h"
#include "services/travail_en_fond.h"
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <sched.h>
#include <thread>
#include <vector>

using namespace zolt;
using namespace zolt::test;

namespace {
// A stand-in for a large list: its contents record the thread that frees them.
struct Charge {
    std::shared_ptr<int> contenu;
    bool isEmpty() const { return !contenu; }
};

Charge chargeTemoin(std::atomic<QThread*>& liberePar)
{
    return Charge{std::shared_ptr<int>(new int(42), [&liberePar](int* p) {
        liberePar = QThread::currentThread();
        delete p;
    })};
}

class TravailEnFond : public ZoltTest {};

TEST_F(TravailEnFond, WhatTheWorkerWasGivenIsFreedThereAndItsValueIsMovedOut)
{
    std::atomic<QThread*> liberePar = nullptr;
    Charge donnee = chargeTemoin(liberePar);
    auto travail = calculerEnFond([donnee = std::move(donnee)]() mutable {
        const int lu = *donnee.contenu;
        donnee = {};
        // A value that cannot be copied: it can only have crossed by a move.
        return std::make_unique<int>(lu * 2);
    });
    const std::unique_ptr<int> resultat = attendre(std::move(travail));
    ASSERT_NE(resultat, nullptr);
    EXPECT_EQ(*resultat, 84);
    ASSERT_NE(liberePar.load(), nullptr);
    EXPECT_NE(liberePar.load(), QThread::currentThread());
}

TEST_F(TravailEnFond, TheCallerIsTheOnlyOwnerOfTheValue)
{
    auto travail = calculerEnFond([] { return std::make_shared<QString>(QStringLiteral("lignes")); });
    const std::shared_ptr<QString> resultat = attendre(std::move(travail));
    ASSERT_NE(resultat, nullptr);
    EXPECT_EQ(*resultat, QStringLiteral("lignes"));
    EXPECT_EQ(resultat.use_count(), 1);
}

TEST_F(TravailEnFond, AValueLetGoOfIsFreedByAWorker)
{
    std::atomic<QThread*> liberePar = nullptr;
    Charge donnee = chargeTemoin(liberePar);
    libererEnFond(std::move(donnee));
    EXPECT_TRUE(donnee.isEmpty());
    ASSERT_TRUE(attendreQue([&] { return liberePar.load() != nullptr; }));
    EXPECT_NE(liberePar.load(), QThread::currentThread());
}

// A row of a large list that counts its frees.
std::atomic<int> lignesLiberees{0};
struct LigneComptee {
    std::shared_ptr<int> contenu = std::make_shared<int>(1);
    ~LigneComptee()
    {
        if (contenu) ++lignesLiberees;
    }
};

TEST_F(TravailEnFond, ALargeListIsFreedWholeByAWorkerAndAListStillSharedIsLeftToItsOtherOwner)
{
    lignesLiberees = 0;
    constexpr qsizetype n = 5 * trancheLiberation + 17;
    QList<LigneComptee> lignes(n);
    libererEnFond(std::move(lignes));
    ASSERT_TRUE(attendreQue([] { return lignesLiberees.load() == n; }));
    poolTravauxLongs()->waitForDone();
    EXPECT_EQ(lignesLiberees.load(), n);

    // Shared, its rows are not the worker's to free: the other owner keeps them all.
    lignesLiberees = 0;
    QList<LigneComptee> partagee(2 * trancheLiberation + 1);
    const QList<LigneComptee> gardee = partagee;
    libererEnFond(std::move(partagee));
    poolTravauxLongs()->waitForDone();
    EXPECT_EQ(lignesLiberees.load(), 0);
    EXPECT_EQ(gardee.size(), 2 * trancheLiberation + 1);
    EXPECT_EQ(gardee.last().contenu.use_count(), 1);
}

// The long works' threads and the freeing of a large list run at the ordinary policy, as the
// window's thread does: a thread set back below it was starved by the user's other programs.
TEST_F(TravailEnFond, TheLongWorksThreadsKeepTheOrdinaryPolicy)
{
    auto politique = calculerEnFond([] { return ::sched_getscheduler(0); }, poolTravauxLongs());
    EXPECT_EQ(attendre(std::move(politique)), SCHED_OTHER);
    libererEnFond(QList<int>(3 * trancheLiberation, 1));
    poolTravauxLongs()->waitForDone();
    auto apres = calculerEnFond([] { return ::sched_getscheduler(0); }, poolTravauxLongs());
    EXPECT_EQ(attendre(std::move(apres)), SCHED_OTHER);
    EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
}

// Qt's painting splits a large fill over the threads of its global pool and the window's thread
// waits for them: with as many short works running as that pool has threads (two on two cores,
// the start's reads), a paint of the window's size still ends while they all run.
TEST_F(TravailEnFond, AWindowsPaintEndsWhileEveryShortWorkRuns)
{
    const int n = QThreadPool::globalInstance()->maxThreadCount();
    std::atomic<bool> relachees{false}, peint{false};
    QSemaphore commencees;
    std::vector<QCoro::Task<int>> travaux;
    for (int i = 0; i < n; ++i)
        travaux.push_back(calculerEnFond([&] {
            commencees.release();
            while (!relachees) QThread::msleep(1);
            return 1;
        }));
    ASSERT_TRUE(commencees.tryAcquire(n, 30'000));
    // A net: should the paint wait for the works, they are let go after 20 s and the paint ends.
    std::thread filet([&] {
        for (int i = 0; i < 2000 && !peint; ++i) QThread::msleep(10);
        relachees = true;
    });
    QImage image(1366, 800, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        QLinearGradient degrade(0, 0, 0, image.height());
        degrade.setColorAt(0, Qt::white);
        degrade.setColorAt(1, Qt::darkBlue);
        p.fillRect(image.rect(), degrade);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0, 128));
        p.drawEllipse(image.rect());
    }
    const bool avantLeurFin = !relachees;
    peint = true;
    relachees = true;
    filet.join();
    int finies = 0;
    for (auto& t : travaux) finies += attendre(std::move(t));
    EXPECT_TRUE(avantLeurFin);
    EXPECT_EQ(finies, n);
    // The paint drew: the ellipse's red over the gradient at the centre, the gradient at a corner.
    EXPECT_GT(qRed(image.pixel(683, 400)), qBlue(image.pixel(683, 400)));
    EXPECT_GT(qBlue(image.pixel(2, 798)), qRed(image.pixel(2, 798)));
}
}
