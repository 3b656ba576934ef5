#pragma once
#include <QString>

namespace zolt {
class SqliteDb;

// A consultation's paid amount (`montant_paye`, with its payment status) kept by the database
// with every write of its receipts: the live `ventes` rows whose `id_produit` is the
// consultation's key. A receipt deleted from the sales history, cancelled or received from the
// server moves it as a payment does; a total moved by a receipt written here marks the
// consultation for upload, one moved by a received receipt keeps its flag.
namespace totaux_consultations {

// The defining sum, as an SQL expression over the consultation row named `ligne`.
QString somme(const QString& ligne);

// Makes the triggers and sets every consultation's paid amount to its sum. Nothing without the
// tables; a step that cannot be made leaves nothing and a log line.
bool tenir(SqliteDb& db);
}
}
