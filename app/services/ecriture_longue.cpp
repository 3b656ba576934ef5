#include "services/ecriture_longue.h"
#include "services/sqlite_db.h"
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTimerEvent>
#include <algorithm>
#include <coroutine>
#include <limits>
#include <sqlite3.h>
#include <sys/mman.h>
#include <ucontext.h>

namespace zolt {

namespace {
struct Fibre;
// A writer waiting for the end of the long writes, with the turn it took when it asked: a
// coroutine, or a timer's work held on a stack of its own (`Fibre`).
struct EnFile {
    quint64 tour;
    std::coroutine_handle<> h;
    Fibre* fibre = nullptr;
};
// Interface thread only: the writers waiting for the end, by turn; the loops of the writes
// waiting in place, innermost last.
QList<EnFile>& enFile()
{
    static QList<EnFile> l;
    return l;
}
QList<QEventLoop*>& boucles()
{
    static QList<QEventLoop*> l;
    return l;
}

// A timer that fires while a write waits in place keeps its pace (the window's clocks, its
// animations, a watcher of its liveliness), but its work runs on a stack of its own: if it comes
// to write, it is held there, the wait goes on, and it is resumed once the write that waited
// before it is made, in its turn. On the same stack, its write would have waited inside the
// first one's wait and been made before it.
struct Fibre {
    ucontext_t contexte{};
    ucontext_t* retour = nullptr;   // where it goes when it ends or is held
    void* pile = nullptr;
    QPointer<QObject> cible;
    int minuterie = 0;
    bool finie = false;
    bool tenue = false;    // held, its write waiting
    bool reprise = false;  // resumed once: a wait of its own is an ordinary one
};
// As deep as the thread's own stack usually is; pages are taken only as they are used. A page
// below it that nothing may touch turns an overflow into a plain crash, not a silent overwrite.
constexpr std::size_t taillePile = std::size_t(8) << 20;
constexpr std::size_t tailleGarde = 64 * 1024;
thread_local Fibre* fibreCourante = nullptr;
thread_local Fibre* fibreADemarrer = nullptr;
// The stacks of the fibres that ended, kept for the next ones (a timer every few milliseconds
// during a wait of seconds).
QList<void*>& pilesLibres()
{
    static QList<void*> l;
    return l;
}
QList<Fibre*>& fibresTenues()
{
    static QList<Fibre*> l;
    return l;
}

void entreeFibre()
{
    Fibre* f = fibreADemarrer;
    try {
        if (f->cible) {
            QTimerEvent e(f->minuterie);
            QCoreApplication::sendEvent(f->cible, &e);
        }
    } catch (const std::exception& x) {
        qWarning("minuterie pendant une attente : %s", x.what());
    } catch (...) {
        qWarning("minuterie pendant une attente : exception");
    }
    f->finie = true;
    swapcontext(&f->contexte, f->retour);
}

// Runs or resumes the fibre until it ends or is held; frees it once it has ended.
void avancer(Fibre* f)
{
    ucontext_t ici;
    f->retour = &ici;
    Fibre* avant = std::exchange(fibreCourante, f);
    swapcontext(&ici, &f->contexte);
    fibreCourante = avant;
    if (!f->finie) return;
    if (pilesLibres().size() < 4) pilesLibres().append(f->pile);
    else munmap(f->pile, taillePile + tailleGarde);
    delete f;
}

// Delivers a timer's tick on a fibre of its own; false when no stack could be had (delivered
// as it is then).
bool livrerSurFibre(QObject* cible, int minuterie)
{
    void* pile = pilesLibres().isEmpty() ? nullptr : pilesLibres().takeLast();
    if (!pile) {
        pile = mmap(nullptr, taillePile + tailleGarde, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (pile == MAP_FAILED) return false;
        mprotect(pile, tailleGarde, PROT_NONE);
    }
    auto* f = new Fibre;
    f->pile = pile;
    f->cible = cible;
    f->minuterie = minuterie;
    getcontext(&f->contexte);
    f->contexte.uc_stack.ss_sp = static_cast<char*>(pile) + tailleGarde;
    f->contexte.uc_stack.ss_size = taillePile;
    f->contexte.uc_link = nullptr;
    makecontext(&f->contexte, &entreeFibre, 0);
    fibreADemarrer = f;
    avancer(f);
    return true;
}

// Each on a later turn of the event loop, in the order given: a coroutine resumed from inside
// the delivery of the end would run before the code that delivered it has finished.
void reprendre(std::coroutine_handle<> h)
{
    QMetaObject::invokeMethod(&EcritureLongue::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
}
void reprendre(const EnFile& e)
{
    if (!e.fibre) return reprendre(e.h);
    Fibre* f = e.fibre;
    QMetaObject::invokeMethod(
        &EcritureLongue::instance(), [f] {
            fibresTenues().removeOne(f);
            f->tenue = false;
            f->reprise = true;
            avancer(f);
        },
        Qt::QueuedConnection);
}

// While a write waits in place, what the user does never reaches the window: a second click on
// the button whose write waits would start the same action again inside the wait, and a key on
// another screen would start a write that lands before it. Dropped, not kept for later: replayed
// after the wait, the second click would still save twice.
class FiltreSaisie : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Timer: {
            // Already on a fibre (its own delivery, or work resumed later): as it comes.
            if (fibreCourante) return false;
            const int id = static_cast<QTimerEvent*>(e)->timerId();
            // A timer whose last tick is held waiting to write: its ticks meanwhile make one.
            for (const Fibre* f : std::as_const(fibresTenues()))
                if (f->cible == o && f->minuterie == id) return true;
            return livrerSurFibre(o, id);
        }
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
    while (!f.isEmpty() && f.first().tour < borne) reprendre(f.takeFirst());
    if (!boucles().isEmpty()) {
        QEventLoop* b = boucles().last();
        QMetaObject::invokeMethod(b, [b] { b->quit(); }, Qt::QueuedConnection);
        return;
    }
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
    if (!attenteSurPlace()) co_return;
    // In line with the others: the writes in place end with the long write.
    const quint64 tour = ++_dernierTour;
    while (attenteSurPlace()) co_await AttenteFin{tour};
}

void EcritureLongue::attendreFinSurPlace()
{
    if (!enCours()) return;
    if (_sansAttente > 0) throw SqliteErreur(SQLITE_BUSY, QStringLiteral("écriture refusée pendant une écriture longue"));
    // A timer's tick that came inside another write's wait: held on its stack, behind that write.
    if (Fibre* f = fibreCourante; f && !f->reprise && !_surPlace.isEmpty()) {
        f->tenue = true;
        fibresTenues().append(f);
        QList<EnFile>& file = enFile();
        file.append(EnFile{++_dernierTour, {}, f});
        swapcontext(&f->contexte, f->retour);
        // Resumed in its turn: the long write has ended, unless another one began meanwhile.
        if (!enCours()) return;
    }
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
            if (_surPlace.isEmpty()) {
                QCoreApplication::instance()->removeEventFilter(&filtreSaisie());
                emit instance().attenteSurPlaceTerminee();
            }
            // The writers held behind this one go once it is made: resumed on later turns of
            // the loop, they run when its caller is back in one, its write done.
            liberer();
        }
    } sortie;
    // Painting, the windows' own events, the accessibility bus's questions, the timers (on
    // fibres) and the local network's requests (answered busy) come through. The loop also
    // returns when the program is asked to quit: the write is then not made.
    boucle.exec();
    if (enCours()) throw SqliteErreur(SQLITE_BUSY, QStringLiteral("écriture longue en cours à la fermeture du programme"));
}
}
