#pragma once
#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <memory>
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

// One turn at a time, given in the order asked (the uploads of one table, the writes of one
// file). A coroutine of the interface thread takes its turn with
//     const FileTours::Tour tour = co_await file.prendre();
// and gives it back when `tour` ends, on every way out of its scope (a return, an exception). A
// turn given back goes straight to the oldest waiter, which is resumed once, on a later turn of
// the event loop: a caller that comes meanwhile queues behind it, no waiter is woken for a turn
// that is not its own, and nothing reaches a waiter after its turn ended, however soon it ends and
// however often a turn is given back. A queue that goes leaves its waiters suspended (a QCoro
// task's frame lives until it ends), and a turn still held then gives back into nothing.
class FileTours {
    struct Etat {
        bool occupee = false;   // a turn is held, or handed to the first waiter and not yet resumed
        QList<std::coroutine_handle<>> attente;
    };

public:
    FileTours() : _etat(std::make_shared<Etat>()) {}
    FileTours(const FileTours&) = delete;
    FileTours& operator=(const FileTours&) = delete;

    class [[nodiscard]] Tour {
    public:
        Tour() = default;
        Tour(Tour&& autre) noexcept : _etat(std::exchange(autre._etat, {})) {}
        Tour& operator=(Tour&& autre) noexcept
        {
            if (this != &autre) {
                rendre();
                _etat = std::exchange(autre._etat, {});
            }
            return *this;
        }
        Tour(const Tour&) = delete;
        Tour& operator=(const Tour&) = delete;
        ~Tour() { rendre(); }

        // Gives the turn back before the end of the scope. Once: a turn given back is no longer
        // held, and giving it back again does nothing.
        void rendre()
        {
            const std::shared_ptr<Etat> e = std::exchange(_etat, {}).lock();
            if (!e) return;
            if (e->attente.isEmpty()) {
                e->occupee = false;
                return;
            }
            // The queue stays taken: the turn is the oldest waiter's from now on.
            const std::coroutine_handle<> h = e->attente.takeFirst();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [faible = std::weak_ptr<Etat>(e), h] {
                    if (!faible.expired()) h.resume();
                },
                Qt::QueuedConnection);
        }
        bool tenu() const { return !_etat.expired(); }

    private:
        friend class FileTours;
        explicit Tour(std::weak_ptr<Etat> e) : _etat(std::move(e)) {}
        std::weak_ptr<Etat> _etat;
    };

    struct Prise {
        std::weak_ptr<Etat> etat;
        bool await_ready() const noexcept
        {
            const std::shared_ptr<Etat> e = etat.lock();
            if (!e || e->occupee) return false;
            e->occupee = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> h) const
        {
            if (const std::shared_ptr<Etat> e = etat.lock()) e->attente.append(h);
        }
        Tour await_resume() const noexcept { return Tour(etat); }
    };
    Prise prendre() { return Prise{_etat}; }

    // A turn is held (or handed over and about to resume).
    bool occupee() const { return _etat->occupee; }
    qsizetype enAttente() const { return _etat->attente.size(); }

private:
    std::shared_ptr<Etat> _etat;
};
}
