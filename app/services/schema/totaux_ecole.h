#pragma once
#include <QString>

namespace zolt {
class SqliteDb;

// The two paid totals a school keeps on its synchronised rows, moved by the database itself with
// every write of the payments they sum, whichever road writes, confirms, cancels or removes one
// (a screen, the local network, a row received from the server):
// - an enrolment's `montant_paye`: the learner's live payments of the enrolment's own year,
//   every fee code together;
// - a learner's `paye`: his live school fee ("FRSC") of the current school year, the year the
//   device works in (the preference `annee`), copied into `ecole_annee_courante` since a trigger
//   reads no preference.
// A total moved by a payment written here marks its row for upload as the gateway does; one
// moved by a row received from the server (flag "ok") keeps its flag, so that what the server
// sends back never returns to it as a change.
namespace totaux_ecole {

// The defining sums, as SQL expressions over the row named `ligne` (an enrolment, a learner).
QString sommeInscription(const QString& ligne);
QString sommeApprenant(const QString& ligne);

// Makes the year table and the triggers, then sets every total to its sum (the year is `annee`,
// none when empty). Nothing when one of the three tables is missing; a step that cannot be made
// (a table kept from an older program without a column read) leaves nothing and a log line.
bool tenir(SqliteDb& db, const QString& annee);

// Makes `annee` the current school year when it is not yet; the learners' paid totals then
// count that year's payments, and those that change are marked for upload. An empty year counts
// no payment, as the payment sheet reads it. Nothing without the year table.
void suivreAnnee(SqliteDb& db, const QString& annee);
}
}
