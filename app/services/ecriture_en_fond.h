#pragma once
#include "services/database_service.h"
#include "services/ecriture_par_lots.h"
#include "services/travail_en_fond.h"
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace zolt {

// Progress of a long write: what is done of how much, delivered on the caller's thread.
using RapportEcriture = std::function<void(int fait, int total)>;

// Opens, in the thread that calls it, a connection of its own to the database file, set as the
// program's connection is (foreign keys, a replaced row leaving through its delete triggers,
// undo journals in memory), for a worker's long write.
void ouvrirConnexionDeTravail(SqliteDb& db, const QString& cheminBase);

// Runs `ecrire(transaction, rapporter)` in a worker on a connection of its own to the database
// file, in short batches (EcritureParLots): the work marks with `transaction.pointDeLot()` each
// place between two whole units where a batch may end, and a batch ends there once it has held
// the write lock for its share, so no other writer waits longer than one batch. A work that
// marks no such place is one transaction. A failure, or the process stopped, undoes the batch in
// progress; those committed before it stay, so the work must be one that a re-run completes
// without writing anything twice. The program's end stops it at its next such place, the batch
// committed. The window goes on answering meanwhile.
// rapporter(fait, total) reaches `progres` on the caller's thread, every report delivered before
// this task resumes. Throws SqliteErreur when SQLite refused the write (its code kept, so the
// screen can say why in French), std::runtime_error with the failure's text otherwise, and
// `messageMemoire` when the memory ran out.
template <class F>
QCoro::Task<std::invoke_result_t<F&, Transaction&, const RapportEcriture&>> ecrireEnFond(QString cheminBase, F ecrire,
                                                                                      RapportEcriture progres = {},
                                                                                      QString messageMemoire = {})
{
    using T = std::invoke_result_t<F&, Transaction&, const RapportEcriture&>;
    struct Issue {
        std::optional<T> valeur;
        QString erreur;
        int codeSqlite = 0;
        // The tables whose rows the work marked to go up, batches committed before a failure
        // included.
        QSet<QString> marquees;
    };
    // Progress crosses to this thread as queued calls, all delivered before the worker's end
    // resumes this coroutine.
    auto relais = std::make_shared<QObject>();
    const QPointer<QObject> cible = relais.get();
    RapportEcriture rapporter = [cible, progres](int fait, int total) {
        if (progres) QMetaObject::invokeMethod(cible, [progres, fait, total] { progres(fait, total); }, Qt::QueuedConnection);
    };
    if (messageMemoire.isEmpty()) messageMemoire = QStringLiteral("Mémoire insuffisante pour terminer l'enregistrement.");
    auto travail = calculerEnFond([cheminBase, rapporter, messageMemoire, ecrire = std::move(ecrire)]() mutable {
        Issue r;
        try {
            SqliteDb db;
            ouvrirConnexionDeTravail(db, cheminBase);
            // The batch in progress is rolled back when the work throws.
            EcritureParLots lots(db);
            lots.commencer();
            Transaction t(db, &lots);
            struct Releve {
                Transaction& t;
                QSet<QString>& marquees;
                ~Releve() { marquees = t.tablesMarquees(); }
            } releve{t, r.marquees};
            r.valeur.emplace(ecrire(t, rapporter));
            lots.valider();
            // Nobody waits for the copy: the future is dropped at once.
            [[maybe_unused]] QFuture<void> copie = SqliteDb::copierJournal(cheminBase);
        } catch (const FinDuProgramme&) {
            // The batches committed stay; the caller resumes only if the program goes on.
            r.valeur.reset();
            r.erreur = QStringLiteral("L'enregistrement s'est arrêté à la fermeture du programme : relancez-le pour le terminer.");
        } catch (const std::bad_alloc&) {
            r.valeur.reset();
            r.erreur = messageMemoire;
        } catch (const SqliteErreur& e) {
            r.valeur.reset();
            r.erreur = QString::fromUtf8(e.what());
            r.codeSqlite = e.code();
        } catch (const std::exception& e) {
            r.valeur.reset();
            r.erreur = QString::fromUtf8(e.what());
        }
        return r;
    }, poolTravauxLongs());
    Issue r = co_await travail;
    annoncerEcritures(r.marquees);
    if (!r.valeur && r.codeSqlite != 0) throw SqliteErreur(r.codeSqlite, r.erreur);
    if (!r.valeur) throw std::runtime_error(r.erreur.toStdString());
    co_return std::move(*r.valeur);
}
}
