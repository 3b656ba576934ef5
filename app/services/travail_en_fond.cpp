#include "services/travail_en_fond.h"
#include "services/sqlite_db.h"
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zolt {

namespace {
Q_GLOBAL_STATIC(QThreadPool, poolDesTravauxCourts)
Q_GLOBAL_STATIC(QThreadPool, poolDesTravauxLongs)
std::atomic<bool> finDemandee{false};
}

QThreadPool* poolTravauxCourts()
{
    // As many threads as Qt's global pool would have: one for each core.
    return poolDesTravauxCourts();
}

QThreadPool* poolTravauxLongs()
{
    QThreadPool* p = poolDesTravauxLongs();
    // A thread for each long work that may run at once (an import beside the start's repair and a
    // validation), whatever the number of cores: they take turns at the write lock by batches.
    static const bool regle = [p] {
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return true;
    }();
    (void)regle;
    return p;
}

void rendreMemoireLibre()
{
#if defined(__GLIBC__)
    // Freed small blocks wait in the allocator's quick lists until a larger request or a free
    // beside them gathers the whole heap at once; this gathers them now, in this thread.
    malloc_trim(0);
#endif
}

void entreDeuxTranchesLiberees()
{
    rendreMemoireLibre();
    QThread::usleep(500);
}

void demanderFinDuProgramme() { finDemandee.store(true, std::memory_order_release); }
bool finDuProgrammeDemandee() { return finDemandee.load(std::memory_order_acquire); }

void attendreLesTravaux()
{
    // A long work's end starts a copy of the log and frees its rows in a worker; a copy's end
    // starts nothing, and the short works may start a long one: round again until a round finds
    // every pool idle (Qt's global one too, where Qt's own tasks run).
    for (;;) {
        QThreadPool* longs = poolTravauxLongs();
        longs->waitForDone();
        SqliteDb::attendreCopies();
        QThreadPool* courts = poolTravauxCourts();
        courts->waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        if (longs->activeThreadCount() == 0 && SqliteDb::copiesEnCours() == 0 && courts->activeThreadCount() == 0 &&
            QThreadPool::globalInstance()->activeThreadCount() == 0)
            return;
    }
}
}
