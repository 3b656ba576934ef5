#pragma once
#include <QString>

namespace zolt {
class SqliteDb;

// A savings-and-credit member's account totals, kept by the database with every write of the
// operations they sum, whichever road writes, deletes or receives one (the member's screen, its
// deletion, the rows fetched from the server). An account is the live row of its member,
// number, product and currency; its operations are the live `operations` rows with those four
// values:
// - savings (`comptes_epargne`, types "Epargne" and "Cotisation"): `entree` the deposits and
//   interest, `sortie` the withdrawals and fees, `interet` the interest alone;
// - credit (`comptes_credit`, type "Credit"): `octroi` the grants, `rembours` the repayments of
//   both spellings, `penalite` the penalties, `taux` the "Taux interet" rows.
// Neither table is synchronised: no flag moves.
namespace totaux_comptes {

// The defining sum of one column, as an SQL expression over the account row named `ligne`.
QString sommeEpargne(const QString& colonne, const QString& ligne);
QString sommeCredit(const QString& colonne, const QString& ligne);

// Makes the triggers and sets every account's totals to their sums. Nothing without the tables;
// a step that cannot be made leaves nothing and a log line.
bool tenir(SqliteDb& db);
}
}
