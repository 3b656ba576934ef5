#pragma once
#include <QList>
#include <QObject>
#include <atomic>
#include <memory>
#include <qcoro/qcorotask.h>

namespace zolt {

// The long writes of this process: a worker's transaction that holds the database's write lock
// for seconds (a spreadsheet import, an inventory's validation). While one is open, a writer of
// the interface thread that asked SQLite for the lock would wait there for the commit, with the
// window frozen, and then fail. So every writer learns it here instead: the synchronisation's
// passes wait for the end before they start, the screens' writes wait for it without holding the
// event loop (the program's connection runs it while they wait), and the local-network server
// answers its devices at once that it is busy.
class EcritureLongue : public QObject {
    Q_OBJECT
public:
    static EcritureLongue& instance();

    // True from the moment a long write is announced until its transaction has ended (committed
    // or rolled back). Read from any thread.
    static bool enCours() { return _ouvertes.load() > 0; }

    // Resumes at once when no long write is open, else once the last one open has ended and
    // every writer that met it before this one has gone: the writers of the interface thread
    // that wait, here or in place, go in the order they asked.
    static QCoro::Task<> attendreFin();

    // For a synchronous write of the interface thread: waits until the last long write has ended,
    // with the window painting and the accessibility bus answered meanwhile, but nothing let in
    // that could write before this one or start the same action again: the user's clicks and
    // keys are dropped, timers and sockets wait, and a network answer's continuation waits for
    // the end of this wait (`apresLesAttentesSurPlace`). Throws SqliteErreur (busy) when the
    // program is closing before that end, since the write could not be made, and at once while
    // a SansAttente is held.
    static void attendreFinSurPlace();
    // What the window says while a write of its own waits in place.
    static QString texteAttenteSurPlace()
    {
        return QStringLiteral("Un autre enregistrement est en cours : patientez jusqu'à sa fin.");
    }
    // True while a write of the interface thread waits in place.
    static bool attenteSurPlace() { return !_surPlace.isEmpty(); }
    // Resumes at once when no write waits in place, else once none does: for work that resumes
    // on an event the wait lets in (a network answer) and may write, so that it comes after the
    // write that was asked before it.
    static QCoro::Task<> apresLesAttentesSurPlace();

    // While one is held on the interface thread, a write that meets a long write is refused at
    // once (SqliteErreur, busy) instead of waiting for its end: for work that must answer now and
    // whose sender tries again by itself (a local-network device's request).
    class SansAttente {
    public:
        SansAttente() { ++_sansAttente; }
        ~SansAttente() { --_sansAttente; }
        SansAttente(const SansAttente&) = delete;
        SansAttente& operator=(const SansAttente&) = delete;
    };

    // Held for the length of one long write. Made on the thread that starts the write, it may be
    // let go of on the worker right after the transaction ends: the writers waiting for it are
    // told through a queued signal on the interface thread.
    class Jeton {
    public:
        Jeton();
        ~Jeton();
        Jeton(const Jeton&) = delete;
        Jeton& operator=(const Jeton&) = delete;
    };
    static std::shared_ptr<Jeton> ouvrir() { return std::make_shared<Jeton>(); }

signals:
    // On the interface thread: the first long write opened, and the last one ended.
    void commencee();
    void terminee();
    // A write of the interface thread began to wait in place (none was waiting): the window says
    // why it does not answer the user meanwhile.
    void attenteSurPlaceCommencee();
    // The last write that waited in place went on (made, or refused at the program's closing).
    void attenteSurPlaceTerminee();

private:
    EcritureLongue() = default;
    static void liberer();
    static inline std::atomic<int> _ouvertes{0};
    // Interface thread only: the turns taken by the writers that met a long write, and the
    // turns of the writes waiting in place, innermost last.
    static inline quint64 _dernierTour = 0;
    static inline QList<quint64> _surPlace;
    static inline thread_local int _sansAttente = 0;
};
}
