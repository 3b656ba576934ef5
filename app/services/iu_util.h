#pragma once
#include <QString>

namespace zolt {
// A new row key: "VEK", the caller's prefix, the time in milliseconds and four characters
// drawn by a secure generator from A–Z and 0–9.
QString newIu(const QString& prefixe = {});
// Four characters drawn by a secure generator from A–Z and 0–9, the part of a key that tells apart
// the keys of one stamp of the clock: none of the draws of the clock's last seconds comes again in
// the process, so keys made of one stamp and a draw are never given twice.
QString rand4();
// The row key of a product copied into another branch: "CP", its barcode, "_", the branch, "_",
// the time in whole seconds and "_" with four random characters, so that copies made within
// one second, or of one barcode into two branches, never share a key.
QString cleCopieProduit(const QString& barcode, const QString& cible, qint64 secondes);
}
