#pragma once
#include <QString>

namespace zolt {
class SqliteDb;

// A consultation's paid amount (`montant_paye`, with its payment status) kept by the database
// with every write of its receipts: the live `ventes` rows of category "CONSULTATION" whose
// `id_produit` is the consultation's key. A receipt deleted from the sales history, cancelled or
// received from the server moves it by its own amount; the first receipt of a consultation to
// arrive here sets it. A consultation none of whose receipts is here (received from the server
// without them) keeps the server's figure. A total moved by a receipt written here marks the
// consultation for upload, one moved by a received receipt keeps its flag.
namespace totaux_consultations {

// The defining sum, as an SQL expression over the consultation row named `ligne`, and the
// condition that at least one of its receipts is here.
QString somme(const QString& ligne);
QString ici(const QString& ligne);

// Replaces the triggers of an earlier program by these and sets the paid amount of every
// consultation whose receipts are here to their sum. Nothing without the tables; a step that
// cannot be made leaves nothing and a log line.
bool tenir(SqliteDb& db);
}
}
