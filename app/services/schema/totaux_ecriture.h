#pragma once
#include <QString>
#include <functional>
#include <initializer_list>

namespace zolt {
class SqliteDb;

// What the triggers of the kept totals share.
//
// A holder row (an enrolment, a learner, a consultation, an account) written by a form, an import
// or a download takes the sum of its rows when they are here; a holder row moved by a trigger
// that follows a payment row is already right and must not pay that sum again. A trigger cannot
// tell who wrote a row, so every trigger that writes a kept total marks its own work in the local
// table `totaux_ecriture` while it runs (one row, gone when it ends), and the holders' triggers do
// nothing while it is marked. The table is never synchronised and is empty between statements.
namespace totaux_ecriture {

// Statements that open and close a trigger's own work, and the condition that none is running.
QString poser();
QString lever();
QString horsEcriture();

// In an update trigger: one of `colonnes` holds another value in NEW than in OLD, so that a row
// written again as it was (a download applied twice) moves nothing.
QString change(std::initializer_list<const char*> colonnes);

// In an update trigger: each of `colonnes` holds the same value in NEW as in OLD.
QString memes(std::initializer_list<const char*> colonnes);

// Makes the table (nothing when it exists).
void preparer(SqliteDb& db);

// Drops every trigger whose name starts with `prefixe`.
void retirerTriggers(SqliteDb& db, const QString& prefixe);

// Runs `f` (statements that set totals themselves) as the triggers' own work.
void pendant(SqliteDb& db, const std::function<void()>& f);
}
}
