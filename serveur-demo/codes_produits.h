#pragma once
#include <QJsonObject>
#include <QString>

namespace zolt { class SqliteDb; }

namespace demo::codes {

// The record of the products' codes, kept for good in the server's store: each change of a
// product's code (this product, by its key within the merchant and branch, held code X and holds Y
// since then), with the server's change number and clock at the change; one entry of the
// merchant's own for each change, for the branches that held no product of the code; and each
// product that later takes a code another one gave up. The statements that create it, run with
// the store's own.
QString schema();

// Records that the product of key `cle` in branch `suc` gave up `ancien` for `nouveau`, or, with
// `ancien` empty, took `nouveau`; `suc` and `cle` empty for the merchant's own entry of a change.
void noter(zolt::SqliteDb& db, const QString& idm, const QString& suc, const QString& cle, const QString& ancien, const QString& nouveau,
           qint64 num, const QString& quand);

// Whether a product of the merchant ever gave up this code: without it, a code names whoever
// holds it, and nothing more is read.
bool aChange(zolt::SqliteDb& db, const QString& idm, const QString& code);

// Records that a device sent, for the product the store holds under key `cle` in branch `suc`,
// a key of its own (`envoyee`: a sheet's or a form's, made before it held the store's): that
// device's later rows of the product under its own key name the same product, whatever code they
// come with.
void noterCle(zolt::SqliteDb& db, const QString& idm, const QString& suc, const QString& envoyee, const QString& cle);

// The store's key of the product a device sent under key `cle`: the one `noterCle` recorded for
// it, else `cle` itself.
QString cleDuServeur(zolt::SqliteDb& db, const QString& idm, const QString& suc, const QString& cle);

// The code that the product a row names holds now: the one call every road that takes, writes,
// counts or looks a row up by a code goes through.
// - With the product's key (`cle`, a product row's own, or a device's own key the store recorded
//   for the product): the last code the record gives that product's key, or the code sent when the
//   record holds nothing of it.
// - Without it (a movement, a sale line, a lookup): the product that held `code` in the branch at
//   the row's moment (`moment`, "yyyy-MM-dd HH:mm:ss"; empty for now) — the last entry of the code
//   at or before that moment, else its first one — and that product's code now. So a code given up
//   and later taken by another product names the first product for a row made before the second
//   took it (a device that had not yet received the change), and the second one after. A code
//   taken at one change and given up at a later one follows the products that took it, whatever
//   the row's moment.
QString codeActuel(zolt::SqliteDb& db, const QString& idm, const QString& suc, const QString& code, const QString& cle = {},
                   const QString& moment = {});

// A row's own moment as the record compares it: its `date_operation`, with its `heure` when it
// has one; a row with a day only counts at the day's end, so that a code taken that day by
// another product names the new holder; empty (now) for a row without a day.
QString momentDe(const QJsonObject& ligne);
}
