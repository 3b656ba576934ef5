#pragma once
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <utility>

namespace zolt {

// Coroutines of the interface thread that wait for something to happen there (a turn in a
// line, the end of a long write). Each is woken once, on a later turn of the event loop, however
// often the thing happened meanwhile: an awaited Qt signal that comes twice before its first
// delivery resumes its coroutine twice, the second time into a frame that has moved on.
class Reveils {
public:
    // `contexte` lives as long as the waiters (the wake-ups are delivered through it).
    explicit Reveils(QObject* contexte) : _contexte(contexte) {}
    Reveils(const Reveils&) = delete;
    Reveils& operator=(const Reveils&) = delete;

    struct Attente {
        Reveils& r;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { r._attente.append(h); }
        void await_resume() const noexcept {}
    };
    // co_await it after checking, in the same turn, that the awaited thing has not happened yet.
    Attente attendre() { return Attente{*this}; }

    void reveiller()
    {
        const QList<std::coroutine_handle<>> a = std::exchange(_attente, {});
        for (const std::coroutine_handle<>& h : a) QMetaObject::invokeMethod(_contexte, [h] { h.resume(); }, Qt::QueuedConnection);
    }
    bool vide() const { return _attente.isEmpty(); }

private:
    QObject* _contexte;
    QList<std::coroutine_handle<>> _attente;
};
}
