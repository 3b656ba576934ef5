#pragma once
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace zolt { class SqliteDb; }

namespace demo {

// What a device's user changed on a holder row (an invoice, a learner) stands on the server
// whichever device sends last. A device also sends its whole copy of a holder for a figure its
// rows moved, with the other columns as it last received them: a value the server held for a
// column before another device's change replaced it is such an older copy, and the server's
// value stands; a value it never held there is the sender's change, taken, and the value it
// replaces recorded. A column the copy lacks keeps the server's value. `libres` are the columns
// the rule leaves to the sender (the figures the server sets from its rows, the upload flag).
// (A device whose user sets a column back to a value it held earlier, exactly, is taken for an
// older copy: no row tells the two apart.) `direct` is a change made from the server's own copy
// (an online script's), which no older copy can be: taken as it comes.
void garderChangements(zolt::SqliteDb& magasin, const QString& table, const QString& idm, const QJsonObject& avant, QJsonObject& ligne,
                       const QSet<QString>& libres, bool direct = false);
}
