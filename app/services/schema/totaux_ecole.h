#pragma once
#include <QString>

namespace zolt {
class SqliteDb;

// The two paid totals a school keeps on its synchronised rows, moved by the database itself with
// every write of the payments they sum, whichever road writes, confirms, cancels or removes one
// (a screen, the local network, a row received from the server). A payment is a `ventes` row of
// nature "PAIEMENT FRAIS"; a shop's sale line is none and costs these triggers nothing.
// - an enrolment's `montant_paye`: the learner's live payments of the enrolment's own year,
//   every fee code together; its rows are his payments of that year;
// - a learner's `paye`: his live school fee ("FRSC") of the current school year, the year the
//   device works in (the preference `annee`), copied into `ecole_annee_courante` since a trigger
//   reads no preference; its rows are all his payments, of any year and fee.
// A device does not hold every payment. Where at least one of a total's rows is here (any
// status: a cancelled payment is here too) the total equals its live rows; where none is, the
// figure the row came with stands, and nothing is marked for upload for it. Without a current
// year the learners' totals are left as they are.
// A payment moves its totals by its own amount, found by an index; the first row of a total to
// arrive sets it. A total moved by a payment written here marks its row for upload as the
// gateway does; one moved by a row received from the server (flag "ok") keeps its flag, so that
// what the server sends back never returns to it as a change.
namespace totaux_ecole {

// The defining sums, as SQL expressions over the row named `ligne` (an enrolment, a learner),
// and the conditions that at least one of their rows is here.
QString sommeInscription(const QString& ligne);
QString sommeApprenant(const QString& ligne);
QString iciInscription(const QString& ligne);
QString iciApprenant(const QString& ligne);
// True (as SQL) when a current school year is chosen.
QString anneeChoisie();

// Replaces the triggers of an earlier program by these, makes the year table and the index they
// read, then sets the totals whose rows are here to their sums, marking for upload those that
// change (the year is `annee`; the learners' are left as they are when it is empty). Nothing
// when one of the three tables is missing; a step that cannot be made (a table kept from an older
// program without a column read) leaves nothing and a log line.
bool tenir(SqliteDb& db, const QString& annee);
// The triggers alone made again in their present form, no figure counted again; nothing when one
// of the three tables is missing.
void remplacerTriggers(SqliteDb& db);

// Makes `annee` the current school year when it is not yet; the learners' paid totals whose rows
// are here then count that year's payments, and those that change are marked for upload. An
// empty year leaves them as they are. Nothing without the year table.
void suivreAnnee(SqliteDb& db, const QString& annee);
}
}
