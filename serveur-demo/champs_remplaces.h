#pragma once
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace zolt { class SqliteDb; }

namespace demo {

// What a device's user changed on a holder row (an invoice's lines) stands on the server whichever
// device sends last. A device also sends its whole copy of a holder for a figure its rows moved,
// with the other columns as it last received them: for the columns `gardees`, a value the server
// held before another device's change replaced it is such an older copy, and the server's value
// stands; a value it never held there is the sender's change, taken, and the value it replaces
// recorded. (A device whose user sets such a column back to a value it held earlier, exactly, is
// taken for an older copy: no row tells the two apart; so only columns no road sets back are
// guarded.) Every other column is taken as sent, and a column the copy lacks keeps the server's
// value.
void garderChangements(zolt::SqliteDb& magasin, const QString& table, const QString& idm, const QJsonObject& avant, QJsonObject& ligne,
                       const QSet<QString>& gardees);
}
