#include "services/ecriture_longue.h"
#include "services/sqlite_db.h"
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <algorithm>
#include <coroutine>
#include <limits>
#include <sqlite3.h>

namespace zolt {

namespace {
// A coroutine waiting for the end of the long writes, with the turn it took when it asked.
struct EnFile {
    quint64 tour;
    std::coroutine_handle<> h;
};
// Interface thread only: the coroutines waiting for the end, by turn; those waiting for the
// writes in place to be made; the loops of those writes, innermost last.
QList<EnFile>& enFile()
{
    static QList<EnFile> l;
    return l;
}
QList<std::coroutine_handle<>>& apresSurPlace()
{
    static QList<std::coroutine_handle<>> l;
    return l;
}
QList<QEventLoop*>& boucles()
{
    static QList<QEventLoop*> l;
    return l;
}

// Each on a later turn of the event loop, in the order given: a coroutine resumed from inside
// the delivery of the end would run before the code that delivered it has finished.
void reprendre(std::coroutine_handle<> h)
{
    QMetaObject::invokeMethod(&EcritureLongue::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}

// While a write waits in place, what the user does never reaches the window: a second click on
// the button whose write waits would start the same action again inside the wait, and a key on
// another screen would start a write that lands before it. Dropped, not kept for later: replayed
// after the wait, the second click would still save twice.
class FiltreSaisie : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }
};
FiltreSaisie& filtreSaisie()
{
    static FiltreSaisie* f = new FiltreSaisie;   // lives until the process ends
    return *f;
}

struct AttenteFin {
    quint64 tour;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        QList<EnFile>& f = enFile();
        const auto place = std::upper_bound(f.begin(), f.end(), tour, [](quint64 t, const EnFile& e) { return t < e.tour; });
        f.insert(place, EnFile{tour, h});
    }
    void await_resume() const noexcept {}
};

struct AttenteApres {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { apresSurPlace().append(h); }
    void await_resume() const noexcept {}
};
}

EcritureLongue& EcritureLongue::instance()
{
    static EcritureLongue* s = [] {
        auto* e = new EcritureLongue;   // lives until the process ends
        // Its signals are delivered on the interface thread, whichever thread made it first.
        if (QCoreApplication* app = QCoreApplication::instance()) e->moveToThread(app->thread());
        // Whoever tells the end, the writers that waited go in their order.
        QObject::connect(e, &EcritureLongue::terminee, e, &EcritureLongue::liberer);
        return e;
    }();
    return *s;
}

EcritureLongue::Jeton::Jeton()
{
    EcritureLongue& e = instance();
    if (_ouvertes.fetch_add(1) == 0) QMetaObject::invokeMethod(&e, [&e] { emit e.commencee(); }, Qt::QueuedConnection);
}

EcritureLongue::Jeton::~Jeton()
{
    EcritureLongue& e = instance();
    _ouvertes.fetch_sub(1);
    // Queued even on the interface thread: a waiter checks the count, then connects, with no
    // event delivered in between, so it cannot miss this end.
    QMetaObject::invokeMethod(
        &e, [&e] {
            if (enCours()) return;
            emit e.terminee();
        },
        Qt::QueuedConnection);
}

// The writers that waited, in their turns: those that asked before the innermost write waiting
// in place are resumed first, then that write's loop is left (its quit queued behind them); the
// others wait until that write is made, when its wait lets them go the same way.
void EcritureLongue::liberer()
{
    if (enCours()) return;
    QList<EnFile>& f = enFile();
    const quint64 borne = _surPlace.isEmpty() ? std::numeric_limits<quint64>::max() : _surPlace.last();
    while (!f.isEmpty() && f.first().tour < borne) reprendre(f.takeFirst().h);
    if (!boucles().isEmpty()) {
        QEventLoop* b = boucles().last();
        QMetaObject::invokeMethod(b, [b] { b->quit(); }, Qt::QueuedConnection);
        return;
    }
    for (const std::coroutine_handle<>& h : std::exchange(apresSurPlace(), {})) reprendre(h);
}

QCoro::Task<> EcritureLongue::attendreFin()
{
    if (!enCours() && enFile().isEmpty() && !attenteSurPlace()) co_return;
    const quint64 tour = ++_dernierTour;
    // Behind writers let go but not yet resumed (no end will come to release it): its turn
    // comes after theirs, on a later turn of the loop.
    if (!enCours() && !attenteSurPlace()) QMetaObject::invokeMethod(&instance(), &EcritureLongue::liberer, Qt::QueuedConnection);
    // A long write that opened again before this writer's turn came: it waits again, first in line.
    do co_await AttenteFin{tour};
    while (enCours());
}

QCoro::Task<> EcritureLongue::apresLesAttentesSurPlace()
{
    while (attenteSurPlace()) co_await AttenteApres{};
}

void EcritureLongue::attendreFinSurPlace()
{
    if (!enCours()) return;
    if (_sansAttente > 0) throw SqliteErreur(SQLITE_BUSY, QStringLiteral("écriture refusée pendant une écriture longue"));
    QEventLoop boucle;
    _surPlace.append(++_dernierTour);
    boucles().append(&boucle);
    if (_surPlace.size() == 1) {
        QCoreApplication::instance()->installEventFilter(&filtreSaisie());
        emit instance().attenteSurPlaceCommencee();
    }
    struct Sortie {
        ~Sortie()
        {
            _surPlace.removeLast();
            boucles().removeLast();
            if (_surPlace.isEmpty()) QCoreApplication::instance()->removeEventFilter(&filtreSaisie());
            // The writers held behind this one go once it is made: resumed on later turns of
            // the loop, they run when its caller is back in one, its write done.
            liberer();
        }
    } sortie;
    // Timers and sockets wait with the user: what they start may write. Painting, the windows'
    // own events and the accessibility bus's questions come through. The loop also returns when
    // the program is asked to quit: the write is then not made.
    boucle.exec(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    if (enCours()) throw SqliteErreur(SQLITE_BUSY, QStringLiteral("écriture longue en cours à la fermeture du programme"));
}
}
