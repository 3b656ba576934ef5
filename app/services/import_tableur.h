#pragma once
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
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
    // memory running out is one) or ErreurLectureTableur (the reading stopped by the program's
    // end is one).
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
                SpreadsheetReader::Table table = SpreadsheetReader::lireFichier(chemin, limites);
                // Read just before the end was asked: its rows are not made.
                if (finDuProgrammeDemandee()) throw FinDuProgramme{};
                r.valeur.emplace(preparer(std::move(table)));
            } catch (const ErreurFormatTableur& e) {
                r.erreur = QString::fromUtf8(e.what());
                r.format = true;
            } catch (const std::bad_alloc&) {
                r.valeur.reset();
                r.erreur = SpreadsheetReader::messageMemoire;
                r.format = true;
            } catch (const std::exception& e) {
                r.erreur = QString::fromUtf8(e.what());
            } catch (const FinDuProgramme&) {
                r.valeur.reset();
                r.erreur = SpreadsheetReader::messageFin;
            }
            return r;
        }, poolTravauxLongs());
        Issue r = co_await travail;
        if (r.format) throw ErreurFormatTableur(r.erreur);
        if (!r.valeur) throw ErreurLectureTableur(r.erreur);
        co_return std::move(*r.valeur);
    }

    using Rapport = RapportEcriture;

    // Runs `ecrire(transaction, rapporter)` in a worker on a connection of its own to the database
    // file, inside one transaction that holds the write lock until it commits (ecrireEnFond): a
    // failure anywhere leaves the tables as they were. Throws SqliteErreur when SQLite refused the
    // write (its code kept for the French sentence), std::runtime_error with the failure's text
    // otherwise (the memory message when it ran out).
    template <class F>
    static QCoro::Task<std::invoke_result_t<F&, Transaction&, const Rapport&>> ecrire(QString cheminBase, F ecrire, Rapport progres = {})
    {
        // Named, not a temporary of the co_await expression, which g++ 12 may destroy twice.
        auto ecriture = ecrireEnFond(std::move(cheminBase), std::move(ecrire), std::move(progres), SpreadsheetReader::messageMemoire);
        co_return co_await std::move(ecriture);
    }
};
}
