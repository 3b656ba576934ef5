#pragma once
// A long write as the program's imports make it: a worker adds rows by their key, one whole unit
// at a time, and commits them in short batches (the write lock is free between two of them),
// until it is told to stop. For the checks that the window's own writes, timers and queued calls
// go on meanwhile, where and when they are asked.
#include "fixture.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include <QTest>
#include <atomic>
#include <exception>
#include <memory>

namespace zolt::test {

class ImportParLots {
public:
    // The rows' table is made on the program's connection, before the worker starts.
    ImportParLots()
    {
        bdd().db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS essai_import (iu TEXT PRIMARY KEY, n INTEGER)"));
        auto etat = _etat;
        executerEnBoucle(
            [](std::shared_ptr<Etat> etat) -> QCoro::Task<> {
                auto e = ecrireEnFond(DatabaseService::instance().chemin(), [etat](Transaction& t, const RapportEcriture&) {
                    int i = 0;
                    while (!etat->arret.load()) {
                        t.execute(QStringLiteral("INSERT OR IGNORE INTO essai_import (iu, n) VALUES (?, ?)"), {QStringLiteral("IMP%1").arg(i), i});
                        ++i;
                        etat->lignes.store(i);
                        if (t.pointDeLot()) etat->lots.fetch_add(1);
                    }
                    return i;
                });
                co_await std::move(e);
            }(etat),
            [etat](std::exception_ptr e) {
                etat->erreur = e;
                etat->fini = true;
            });
    }
    ~ImportParLots() { terminer(); }
    ImportParLots(const ImportParLots&) = delete;
    ImportParLots& operator=(const ImportParLots&) = delete;

    // True once the worker has committed `n` batches: it is well under way.
    bool aCommence(int n = 2) const { return _etat->lots.load() >= n; }
    // Batches committed so far: the worker goes on while the window's thread does something else.
    int lots() const { return _etat->lots.load(); }
    // True while the worker still writes.
    bool enCours() const { return !_etat->fini; }
    // Stops the worker after the unit in progress and waits for its last commit.
    // False when it has not ended within a minute.
    bool terminer()
    {
        _etat->arret.store(true);
        return QTest::qWaitFor([this] { return _etat->fini; }, 60000);
    }
    std::exception_ptr erreur() const { return _etat->erreur; }

private:
    struct Etat {
        std::atomic<bool> arret{false};
        std::atomic<int> lignes{0};
        std::atomic<int> lots{0};
        bool fini = false;   // window's thread only
        std::exception_ptr erreur;
    };
    std::shared_ptr<Etat> _etat = std::make_shared<Etat>();
};
}
