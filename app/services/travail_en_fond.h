#pragma once
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

namespace zolt {

// The threads of the program's short works (a server's answer read and its rows made, a screen's
// reads on a connection of their own, a file opened or decoded): a pool of the program's own,
// never Qt's global one. Qt's painting splits a large fill over the global pool's threads and the
// window's thread waits for them: on two cores that pool has two threads, and two of the start's
// reads that held them kept the first screen's paint waiting for their end (350 ms on two loaded
// cores). Any thread.
QThreadPool* poolTravauxCourts();
// The threads of the long works (the writes in batches, the reading of a spreadsheet, the freeing
// of its rows): a pool of their own. A long work never holds a thread of the short works' pool,
// where the server's answers are read and their rows made: on a machine of one core that pool has
// one thread, and an import that held it kept a reception's first page waiting for the whole
// import.
QThreadPool* poolTravauxLongs();
// After a long work freed what it held (the hundreds of thousands of blocks of a sheet's rows),
// in its worker: the allocator gathers them there and gives the pages back, instead of at the
// first free of the interface thread that meets their heap.
void rendreMemoireLibre();

// The program's end: once its window closed (or the system asked it to stop), a long work written
// by batches stops at its next place between two whole units. The batch in progress is committed
// there, whole, and the work leaves by `FinDuProgramme`: what it did not write is done when it runs
// again, as after a kill, and a long work asked from then on does not begin. Any thread.
void demanderFinDuProgramme();
bool finDuProgrammeDemandee();
// What a long work throws when it stops for the program's end. Not a std::exception, so that the
// handlers of one unit's own failure (a row refused, a slice that failed) let it through.
struct FinDuProgramme {};
// Waits, on the thread that ends the program, for the long works, then the log's copies they
// started, then the short works' pool, again until none of them has a task left: called before `main`
// returns, so that no worker runs while the statics it uses (the registries, the pools themselves,
// the log's bookkeeping) are destroyed.
void attendreLesTravaux();

// Runs `travail` in a worker of `pool` (the short works' one by default) and hands its value
// to the awaiting coroutine by moving it. A value returned through a QFuture stays copied in the
// future's store, and the thread that drops that store last frees what it holds: for the hundreds
// of thousands of rows of a large sheet, that could be the interface thread. Here the awaiting
// coroutine ends up the only owner, and what `travail` captured is destroyed in the worker before
// the coroutine resumes: freed beside it, the rows' hundreds of thousands of blocks were gathered
// by the first free of the interface thread that met their heap, for a tenth of a second.
// `travail` catches its own exceptions and says them in its value.
template <class F>
QCoro::Task<std::invoke_result_t<F&>> calculerEnFond(F travail, QThreadPool* pool = nullptr)
{
    using T = std::invoke_result_t<F&>;
    auto sortie = std::make_shared<std::optional<T>>();
    // Named, not a temporary of the co_await expression, which g++ 12 may destroy twice.
    QFuture<void> fin = QtConcurrent::run(pool ? pool : poolTravauxCourts(),
                                          [sortie, pool, travail = std::optional<F>(std::move(travail))]() mutable {
                                              sortie->emplace((*travail)());
                                              travail.reset();
                                              if (pool == poolTravauxLongs()) rendreMemoireLibre();
                                          });
    co_await fin;
    co_return std::move(**sortie);
}

// Destroys a large value (the rows read from a file) in a worker of the long works, so that
// neither the interface thread nor the short works' pool spends the time freeing it takes. Values too
// small to matter are not worth a task. A list (not shared) goes in slices of
// `trancheLiberation` rows, the allocator's free blocks gathered after each: gathered at once, the
// blocks of 200,000 rows held the allocator's lock of the window's heap (where rows made on the
// window's thread go back) for tens of milliseconds, and the till's look-up on the window's thread
// waited for it.
constexpr qsizetype trancheLiberation = 4096;
// Between two slices: the free blocks gathered, then a moment for the window's thread.
void entreDeuxTranchesLiberees();
template <class T>
void libererEnFond(T valeur)
{
    if (valeur.isEmpty()) return;
    // Nobody waits for it: the future is dropped at once.
    [[maybe_unused]] QFuture<void> liberation = QtConcurrent::run(poolTravauxLongs(), [v = std::move(valeur)]() mutable {
        {
            T fin(std::move(v));
            if constexpr (requires(T& x) {
                              x.isDetached();
                              x.remove(qsizetype(0), qsizetype(0));
                          }) {
                while (fin.isDetached() && fin.size() > trancheLiberation) {
                    fin.remove(fin.size() - trancheLiberation, trancheLiberation);
                    entreDeuxTranchesLiberees();
                }
            }
        }
        rendreMemoireLibre();
    });
}
}
