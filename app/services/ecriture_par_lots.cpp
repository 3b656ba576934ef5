#include "services/ecriture_par_lots.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include <QThread>
#include <atomic>
#include <chrono>
#include <qcoro/qcorotimer.h>

namespace zolt {

namespace {
// Read by the workers' threads as well as the window's.
std::atomic<int> unitesParLotFixees{0};

// Whether the batch in progress has had its share: `unites` units written in it, `depuis` its
// age.
bool lotPlein(int unites, const QElapsedTimer& depuis, int dureeMs)
{
    const int fixees = unitesParLotFixees.load(std::memory_order_relaxed);
    if (fixees > 0) return unites >= fixees;
    return depuis.elapsed() >= dureeMs;
}
}

EcritureParLots::EcritureParLots(SqliteDb& db, int dureeMs) : _db(db), _dureeMs(dureeMs) {}

void EcritureParLots::fixerUnitesParLot(int unites) { unitesParLotFixees.store(unites > 0 ? unites : 0); }
int EcritureParLots::unitesParLot() { return unitesParLotFixees.load(); }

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
    _unites = 0;
    _depuis.start();
}

bool EcritureParLots::point()
{
    if (!_ouvert) return false;
    ++_unites;
    if (!lotPlein(_unites, _depuis, _dureeMs)) return false;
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
        int unites = 0;
        DatabaseService::instance().transaction([&](Transaction&) {
            while (i < n) {
                unite(i);
                ++i;
                if (lotPlein(++unites, lot, dureeLotFenetreMs)) break;
            }
        });
        if (i < n) {
            DatabaseService::instance().db().copierJournalSiTropLong();
            co_await QCoro::sleepFor(std::chrono::milliseconds(pauseEntreLotsUs / 1000));
        }
    }
}
}
