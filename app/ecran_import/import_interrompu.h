#pragma once
#include "services/database_service.h"
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace zolt {

// A local import that a failure stopped part-way. Its batches commit one after the other, in the
// file's order: those committed before the failure stay written, so the rows they went through are
// the first `traitees` of the file. `fait` is what those batches hold, counted as a whole import
// counts (rows written, rows left out as already there), and `cause` the failure itself, kept for
// the sentence that says why.
template <class R>
class ImportInterrompu : public std::runtime_error {
public:
    ImportInterrompu(R fait_, int traitees_, int total_, std::exception_ptr cause_)
        : std::runtime_error(texteDe(cause_)), fait(std::move(fait_)), traitees(traitees_), total(total_), cause(std::move(cause_))
    {
    }
    R fait;
    int traitees = 0;
    int total = 0;
    std::exception_ptr cause;

private:
    // The failure's own text, for the log and for the callers that only read what() was.
    static std::string texteDe(const std::exception_ptr& e)
    {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const std::exception& x) {
            return x.what();
        } catch (...) {
        }
        return {};
    }
};

// What a write came to: its value, or the failure it ended with, for a caller that reads what
// the committed batches hold before it tells the failure.
template <class T>
struct IssueEcriture {
    std::optional<T> valeur;
    std::exception_ptr echec;
};
template <class T>
QCoro::Task<IssueEcriture<T>> issueDe(QCoro::Task<T> ecriture)
{
    IssueEcriture<T> r;
    try {
        r.valeur = co_await std::move(ecriture);
    } catch (...) {
        r.echec = std::current_exception();
    }
    co_return r;
}

// How an import names what it writes: « produit », « produits », « Aucun produit n'a été importé. ».
struct UniteImport {
    QString singulier;
    QString pluriel;
    QString rienEcrit;
};

// What the user reads of an import a failure stopped: what was not written and why, then how to
// finish it. Nothing written: `rienEcrit` and why, and no second sentence.
struct TexteArretImport {
    QString erreur;
    QString reprise;   // empty when nothing was written
};
TexteArretImport texteArretImport(const std::exception_ptr& cause, int traitees, int total, const UniteImport& unite);

// How far a long import's batches went, counted as they commit. The import calls `unite` after each
// whole unit (a row, or a group of rows, with all it writes), where a batch may end; the counts
// `courant` it gives then hold every unit so far. A batch whose commit passed is in the file even
// when the next one could not begin: `echec` tells it by what the file holds.
template <class C>
class AvanceeImport {
public:
    // `ecrit`: this unit wrote a row. True when the batch committed here.
    bool unite(Transaction& t, const C& courant, bool ecrit)
    {
        _lotEcrit = _lotEcrit || ecrit;
        if (!t.pointDeLot()) return false;
        _commis = courant;
        _lotEcrit = false;
        return true;
    }
    // On a failure, `courant` holding every whole unit done: the batch in progress went in when no
    // transaction is left open and its last row (`dernierEcrit`, a lookup by its key) is in the
    // file; otherwise it was undone, or is about to be.
    void echec(Transaction& t, const C& courant, const std::function<bool()>& dernierEcrit)
    {
        if (t.db().dansTransaction()) return;
        bool dedans = !_lotEcrit;   // a batch that wrote nothing loses nothing
        if (!dedans) {
            try {
                dedans = dernierEcrit();
            } catch (...) {
                dedans = false;
            }
        }
        if (dedans) _commis = courant;
        _lotEcrit = false;
    }
    const C& commis() const { return _commis; }

private:
    C _commis{};
    bool _lotEcrit = false;
};
}
