#pragma once
#include <QString>

namespace zolt { class SqliteDb; }

namespace demo {
class ServeurDemo;

// The shop sales screen's script in online mode. Cart and sale lines live in srv_ventes (the
// columns of a device's `ventes` row, `id` being the server's own); an open cart line has
// status "3" and the user's identifier in `facture`. A line is stored once per row key.
namespace ventes {
zolt::SqliteDb& base(ServeurDemo& s);
// The product's stock as the server sees it: its movements less the lines that count for stock
// (not deleted, a "Produit", not sold without stock).
double stockApresVentes(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& barcode);
}
}
