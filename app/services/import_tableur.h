#pragma once
#include "services/database_service.h"
#include "services/spreadsheet_reader.h"
#include "services/travail_en_fond.h"
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace zolt {

// The one path every spreadsheet import of the program takes, so that none of them can be given
// a file that fills the memory or holds the window: the reader's bounds (the columns the import
// names, a cap per field, caps on the cells and on the text of the whole file), the reading and
// the preparation of the rows in a worker thread, and the writes in one transaction in a worker,
// on a connection of its own.
class ImportTableur {
public:
    static constexpr int longueurChamp = SpreadsheetReader::longueurChampImport;
    static LimitesTableur limites(const QStringList& titres, int colonnes = -1) { return SpreadsheetReader::limitesImport(titres, colonnes); }

    // Reads the file and hands its rows to `preparer` in a worker thread; what it answers crosses
    // back by a move, and the rows are freed there. `preparer` may throw ErreurFormatTableur to
    // refuse the file in French. Throws ErreurFormatTableur (its message is shown as is; the
    // memory running out is one) or ErreurLectureTableur.
    template <class F>
    static QCoro::Task<std::invoke_result_t<F&, SpreadsheetReader::Table&&>> lire(QString chemin, LimitesTableur limites, F preparer)
    {
        using T = std::invoke_result_t<F&, SpreadsheetReader::Table&&>;
        struct Issue {
            std::optional<T> valeur;
            QString erreur;
            bool format = false;
        };
        auto travail = calculerEnFond([chemin, limites, preparer = std::move(preparer)]() mutable {
            Issue r;
            try {
                r.valeur.emplace(preparer(SpreadsheetReader::lireFichier(chemin, limites)));
            } catch (const ErreurFormatTableur& e) {
                r.erreur = QString::fromUtf8(e.what());
                r.format = true;
            } catch (const std::bad_alloc&) {
                r.valeur.reset();
                r.erreur = SpreadsheetReader::messageMemoire;
                r.format = true;
            } catch (const std::exception& e) {
                r.erreur = QString::fromUtf8(e.what());
            }
            return r;
        });
        Issue r = co_await travail;
        if (r.format) throw ErreurFormatTableur(r.erreur);
        if (!r.valeur) throw ErreurLectureTableur(r.erreur);
        co_return std::move(*r.valeur);
    }

    using Rapport = std::function<void(int fait, int total)>;

    // Runs `ecrire(transaction, rapporter)` in a worker on a connection of its own to the database
    // file, inside one transaction that holds the write lock until it commits: a failure anywhere
    // leaves the tables as they were. rapporter(fait, total) reaches `progres` on the caller's
    // thread, every report delivered before this task resumes. Throws std::runtime_error with the
    // failure's text (the memory message when it ran out).
    template <class F>
    static QCoro::Task<std::invoke_result_t<F&, Transaction&, const Rapport&>> ecrire(QString cheminBase, F ecrire, Rapport progres = {})
    {
        using T = std::invoke_result_t<F&, Transaction&, const Rapport&>;
        struct Issue {
            std::optional<T> valeur;
            QString erreur;
        };
        // Progress crosses to this thread as queued calls, all delivered before the worker's end
        // resumes this coroutine.
        auto relais = std::make_shared<QObject>();
        const QPointer<QObject> cible = relais.get();
        Rapport rapporter = [cible, progres](int fait, int total) {
            if (progres) QMetaObject::invokeMethod(cible, [progres, fait, total] { progres(fait, total); }, Qt::QueuedConnection);
        };
        auto travail = calculerEnFond([cheminBase, rapporter, ecrire = std::move(ecrire)]() mutable {
            Issue r;
            try {
                SqliteDb db;
                db.ouvrir(cheminBase);
                // A cache that holds the pages a large import touches, so that none is written out
                // before the commit; the log is copied back into the file after it, by a worker.
                // Each row is one statement: one whose table has triggers that write first copies
                // the pages it changes to an undo journal of its own, which past 64 KiB went to a
                // temporary file for every row; in memory it holds one row's pages at a time (the
                // program's own connection keeps it there too).
                db.exec(QStringLiteral("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -65536; PRAGMA wal_autocheckpoint = 0; "
                                       "PRAGMA temp_store = MEMORY"));
                db.exec(QStringLiteral("BEGIN IMMEDIATE"));
                try {
                    Transaction t(db);
                    r.valeur.emplace(ecrire(t, rapporter));
                    db.exec(QStringLiteral("COMMIT"));
                } catch (...) {
                    try {
                        db.exec(QStringLiteral("ROLLBACK"));
                    } catch (...) {
                    }
                    throw;
                }
                // Nobody waits for the copy: the future is dropped at once.
                [[maybe_unused]] QFuture<void> copie = SqliteDb::copierJournal(cheminBase);
            } catch (const std::bad_alloc&) {
                r.valeur.reset();
                r.erreur = SpreadsheetReader::messageMemoire;
            } catch (const std::exception& e) {
                r.valeur.reset();
                r.erreur = QString::fromUtf8(e.what());
            }
            return r;
        });
        Issue r = co_await travail;
        if (!r.valeur) throw std::runtime_error(r.erreur.toStdString());
        co_return std::move(*r.valeur);
    }
};
}
