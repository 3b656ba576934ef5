#pragma once
#include <QString>

namespace zolt {
class SqliteDb;

// The kept totals that a device sends as a value on a synchronised row (a consultation's, a
// stay's, a patient's figures) after a reception moved them. Those the server keeps from the rows
// it holds (a hotel invoice's figures, a learner's and an enrolment's paid fees) are not among
// them: a reception that moves them sends nothing back.
//
// A row received from the server moves the totals it belongs to without marking them for upload,
// so that the server's copy of a total is never sent back as a change. But a total is the last
// sender's count: one that missed another device's offline rows leaves the server wrong for good
// unless a device that now holds every row sends its own count. So the database records, for each
// total a received row is about to move, the figure the server holds for it (the one the total
// showed, as received or as sent, since nothing here had changed it), and keeps that record at the
// server's figure each time the total's row is received again or marked as sent. After a
// reception, a total whose figure then differs from the server's goes up, once; one the reception
// left at the server's figure sends nothing, and a quiet pass records nothing. A total none of
// whose rows was here before the reception is not recorded: nothing here counted the rows the
// server's figure sums, so that figure stands on the server.
namespace totaux_recus {

// Makes the table of records and its triggers (replacing those of an earlier program); nothing
// for a table that is not here.
void tenir(SqliteDb& db);

// After a reception: marks for upload the totals whose figure differs from the server's, then
// forgets the records. The number of rows marked.
int envoyer(SqliteDb& db);
}
}
