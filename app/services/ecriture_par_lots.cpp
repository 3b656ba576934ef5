#include "services/ecriture_par_lots.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include <QThread>
#include <chrono>
#include <qcoro/qcorotimer.h>

namespace zolt {

EcritureParLots::EcritureParLots(SqliteDb& db, int dureeMs) : _db(db), _dureeMs(dureeMs) {}

EcritureParLots::~EcritureParLots()
{
    if (!_ouvert) return;
    try {
        _db.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

void EcritureParLots::commencer()
{
    _db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    _ouvert = true;
    _depuis.start();
}

bool EcritureParLots::point()
{
    if (!_ouvert || _depuis.elapsed() < _dureeMs) return false;
    _db.exec(QStringLiteral("COMMIT"));
    _ouvert = false;
    ++_lots;
    laisserPasser();
    commencer();
    return true;
}

void EcritureParLots::valider()
{
    if (!_ouvert) return;
    _db.exec(QStringLiteral("COMMIT"));
    _ouvert = false;
    ++_lots;
}

void EcritureParLots::annuler()
{
    if (!_ouvert) return;
    _ouvert = false;
    _db.exec(QStringLiteral("ROLLBACK"));
}

void EcritureParLots::laisserPasser()
{
    // A writer of this process that met the batch is asking SQLite for the lock again every
    // fraction of a millisecond: it goes before the next batch. Bounded, so that a connection
    // that waits for something else than this work cannot hold it for good.
    QElapsedTimer attente;
    attente.start();
    while (SqliteDb::unEcrivainAttend() && attente.elapsed() < 200) QThread::usleep(300);
    QThread::usleep(pauseEntreLotsUs);
}

QCoro::Task<> EcritureParLots::surLaFenetre(qsizetype n, std::function<void(qsizetype)> unite)
{
    qsizetype i = 0;
    while (i < n) {
        QElapsedTimer lot;
        lot.start();
        DatabaseService::instance().transaction([&](Transaction&) {
            while (i < n) {
                unite(i);
                ++i;
                if (lot.elapsed() >= dureeLotFenetreMs) break;
            }
        });
        if (i < n) {
            DatabaseService::instance().db().copierJournalSiTropLong();
            co_await QCoro::sleepFor(std::chrono::milliseconds(pauseEntreLotsUs / 1000));
        }
    }
}
}
