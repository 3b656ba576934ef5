#pragma once
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

namespace zolt {

// Runs `travail` in a worker of the global pool and hands its value to the awaiting coroutine by
// moving it. A value returned through a QFuture stays copied in the future's store, and the
// thread that drops that store last frees what it holds: for the hundreds of thousands of rows
// of a large sheet, that could be the interface thread. Here the awaiting coroutine ends up the
// only owner, and what `travail` captured is destroyed in the worker. `travail` catches its own
// exceptions and says them in its value.
template <class F>
QCoro::Task<std::invoke_result_t<F&>> calculerEnFond(F travail)
{
    using T = std::invoke_result_t<F&>;
    auto sortie = std::make_shared<std::optional<T>>();
    // Named, not a temporary of the co_await expression, which g++ 12 may destroy twice.
    QFuture<void> fin = QtConcurrent::run([sortie, travail = std::move(travail)]() mutable { sortie->emplace(travail()); });
    co_await fin;
    co_return std::move(**sortie);
}

// Destroys a large value (the rows read from a file) in a worker, so that the interface thread
// does not spend the time freeing it takes. Values too small to matter are not worth a task.
template <class T>
void libererEnFond(T valeur)
{
    if (valeur.isEmpty()) return;
    // Nobody waits for it: the future is dropped at once.
    [[maybe_unused]] QFuture<void> liberation = QtConcurrent::run([v = std::move(valeur)]() mutable { T fin(std::move(v)); });
}
}
