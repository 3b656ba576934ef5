#pragma once
#include <QString>

namespace zolt {
class SqliteDb;

// A hospital stay's paid amount and the patient's copies, kept by the database with every write
// of their rows, so that a receipt deleted from the sales history, cancelled or received from the
// server, a billed item or a discharge leaves them equal to what their rows give:
// - a discharged stay's paid amount (`litigeHopital.paye`): its live receipts, the `ventes` rows
//   of nature "HOSPITALISATION" whose `id_produit` is the stay key;
// - a patient in a bed: `total_paye_hospit` the live receipts of the open stay (`iu_hospital`),
//   `total_hospit` the live billed items of the open stay (`facturepatient`, `etat` "0");
// - a discharged patient: both copy the latest live discharge record (`paye`, `montant`);
// - `total_paye` copies the paid amount of the patient's latest consultation
//   (`derniere_consultation`).
// A holder none of whose rows are here keeps the figure it came with. A receipt or an item moves
// its totals by its own amount; a change a local row made marks the holder for upload, one the
// server sent keeps its flag.
namespace totaux_hopital {

// The defining expressions, over the row named `ligne` of its table. The patient's give NULL
// where none of the rows that define it are here.
QString payeSejour(const QString& ligne);   // litigeHopital: the live receipts of its stay
QString recusIci(const QString& ligne);     // litigeHopital: a receipt of its stay, live or not, is here
QString payeHospit(const QString& ligne);   // patients.total_paye_hospit
QString totalHospit(const QString& ligne);  // patients.total_hospit
QString payeConsultation(const QString& ligne);   // patients.total_paye

// Makes the indexes and triggers, then sets every holder whose rows are here to their sum,
// marking those that change for upload. Nothing without the tables; a step that cannot be made
// leaves nothing and a log line.
bool tenir(SqliteDb& db);
}
}
