#pragma once
#include <QString>

namespace zolt {
class SqliteDb;

// An invoice's paid amount, kept on the invoice and sent with it. A payment names its invoice by
// the invoice's key (`iu_facture`), the same on every device, so that any device holding the
// payments can sum them; its local link (`id_facture`) is set here from that key.
namespace totaux_hotel {

// The live payments of the invoice row `f` in its currency (a payment without a currency is in it).
QString payeFacture(const QString& f);
// One of the payments of the invoice row `f` is here.
QString paiementsIci(const QString& f);

// Adds the payments' column of their invoice's key where it is missing.
void ajouterCle(SqliteDb& db);

// Makes the triggers that link a payment to its invoice here and keep the invoice's paid amount
// at the sum of its payments (replacing those of an earlier program); nothing without the tables.
void tenir(SqliteDb& db);
}
}
