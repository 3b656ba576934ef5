#pragma once
#include "services/sqlite_db.h"
#include <QSet>
#include <initializer_list>
#include <qcoro/qcorotask.h>

namespace zolt::deltaProduits {

// The products changed since the last pull of this device: online the fresh figures of the rows
// the mirror received from the server whose barcode is among `montres` (those the caller's lists
// show: a copy of the whole catalogue is never handed to the window's thread), locally the
// branch's rows of the barcodes the journal pull touched. Both pulls refuse to run twice within
// their own guard unless forced, which reads as no change. Failures reach the caller.
QCoro::Task<Lignes> lire(bool enLigne, bool force, QSet<QString> montres);

// The canonical barcodes of the listed products.
QSet<QString> codesDe(std::initializer_list<const Lignes*> listes);

// Writes the changed rows into the listed products, matched by barcode (rows without one are
// skipped, the last of a barcode wins): stock, sale and purchase prices read as numbers, the name
// when the changed row has one; a product whose changed status is not "0" leaves the list.
// True when a list changed.
bool patcher(const Lignes& frais, std::initializer_list<Lignes*> listes);
}
