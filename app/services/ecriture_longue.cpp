#include "services/ecriture_longue.h"
#include "services/reveils.h"
#include "services/sqlite_db.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <sqlite3.h>

namespace zolt {

namespace {
// The coroutines waiting for the end, each woken once: two ends delivered before the first wake-up
// would resume an awaited signal's coroutine twice.
Reveils& attentes()
{
    static Reveils r(&EcritureLongue::instance());
    return r;
}
}

EcritureLongue& EcritureLongue::instance()
{
    static EcritureLongue* s = [] {
        auto* e = new EcritureLongue;   // lives until the process ends
        // Its signals are delivered on the interface thread, whichever thread made it first.
        if (QCoreApplication* app = QCoreApplication::instance()) e->moveToThread(app->thread());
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
            attentes().reveiller();
            emit e.terminee();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> EcritureLongue::attendreFin()
{
    while (enCours()) co_await attentes().attendre();
}

void EcritureLongue::attendreFinSurPlace()
{
    if (!enCours()) return;
    if (_sansAttente > 0) throw SqliteErreur(SQLITE_BUSY, QStringLiteral("écriture refusée pendant une écriture longue"));
    QEventLoop boucle;
    const auto lien = QObject::connect(&instance(), &EcritureLongue::terminee, &boucle, [&boucle] {
        if (!enCours()) boucle.quit();
    });
    // The loop also returns when the program is asked to quit: the write is then not made.
    boucle.exec();
    QObject::disconnect(lien);
    if (enCours()) throw SqliteErreur(SQLITE_BUSY, QStringLiteral("écriture longue en cours à la fermeture du programme"));
}
}
