#pragma once
#include <QString>

namespace zolt {
class SqliteDb;

// The record of the rows this device holds exactly as the server last gave them (`copies_recues`,
// by table and row number). Only the receiving roads write a row as received ('ok') without it
// having been sent from here: an insert so flagged, or a change of a row that stays flagged so
// and that writes the flag with its values, is the server's copy. A local statement that leaves
// the flag out (a recompute, a kept total) records nothing. A local change goes through the gateway, which flags the row to go up:
// from then on it holds something of this device's own, sent or not, until a reception writes
// the server's copy over it again. A forced resend skips the recorded rows, so a received copy
// never goes back up over another device's newer state.
namespace copies_recues {

// The table's triggers on its own upload flag, made when absent, or made again in their present
// form when `remplacer` (those of an earlier program among them); nothing for a table that is not
// here or has no such flag. The rows held when they are made get no record: nothing says whether
// they came from the server as they are.
void tenir(SqliteDb& db, const QString& table, bool remplacer = false);

// Every table whose rows go up by a flag (the synchronised tables and those their screens send by
// the same flag through a script of their own), their triggers made again.
void tenirTout(SqliteDb& db);

// The condition, for a row `alias` of `table`, that it is not a received copy; empty when the
// record is not here.
QString pasRecue(SqliteDb& db, const QString& table, const QString& alias);
}
}
