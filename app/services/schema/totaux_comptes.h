#pragma once
#include <QHash>
#include <QString>
#include <functional>

namespace zolt {
class SqliteDb;

// A savings-and-credit member's account totals, kept by the database with every write of the
// operations they sum, whichever road writes, deletes or receives one (the member's screen, its
// deletion, the rows fetched from the server). An account is the live row of its member,
// number, product and currency; its operations are the `operations` rows with those four values
// and one of its types, and its totals sum the live ones:
// - savings (`comptes_epargne`, types "Epargne" and "Cotisation"): `entree` the deposits and
//   interest, `sortie` the withdrawals and fees, `interet` the interest alone;
// - credit (`comptes_credit`, type "Credit"): `octroi` the grants, `rembours` the repayments of
//   both spellings, `penalite` the penalties, `taux` the "Taux interet" rows.
// An operation moves each column of its account by its own amount, chosen by its code, the
// account found by an index; the first operation of an account to arrive here sets them. An
// account none of whose operations is here (received without them) keeps its figures.
// Neither table is synchronised: no flag moves.
namespace totaux_comptes {

// The defining sum of one column, as an SQL expression over the account row named `ligne`, and
// the condition that at least one of the account's operations is here.
QString sommeEpargne(const QString& colonne, const QString& ligne);
QString sommeCredit(const QString& colonne, const QString& ligne);
QString iciEpargne(const QString& ligne);
QString iciCredit(const QString& ligne);

// Runs `inserer`, which adds many operations at once (a download's merge) and writes nothing
// else, with the triggers of the operations' kept totals set aside (the accounts', the members'
// figures'), then moves each account by the rows added, in one statement per table (an account
// none of whose operations was here before takes their sums), and the members' figures in one
// statement: thousands of rows cost one pass over them, not one write of each total each.
void enBloc(SqliteDb& db, const std::function<void()>& inserer);

// Gives the operations of `idm` whose key `statuts` names the status it holds for it, in one
// statement, each account first moved by the difference its rows make (the rows are here, so
// their account already sums them), the members' figures moved around it. An operation deleted
// here ("1") keeps its deletion, which is final. The statuses are the server's: the rows are
// written as sent. A download flipping thousands of statuses costs one search of the key's index
// per row.
void changerStatuts(SqliteDb& db, const QString& idm, const QHash<QString, QString>& statuts);

// Gives each account that the operations past row `apresRowid` name (of the account kinds'
// types), and that has no live row here, its row: number, product, currency and member, the
// product's name and the merchant and branch as its operations carry them. Its triggers then set
// its totals to the sums of its operations here. Accounts are not synchronised: a device that
// receives a member's operations opens his accounts so, as the device that recorded them did.
// The number of accounts opened.
int ouvrirManquants(SqliteDb& db, qint64 apresRowid, const QString& sys);

// Replaces the triggers of an earlier program by these, adds the indexes they read, and sets the
// totals of every account whose operations are here to their sums. Nothing without the tables; a
// step that cannot be made leaves nothing and a log line.
bool tenir(SqliteDb& db);
}
}
