#pragma once
#include <QString>

namespace zolt {
class SqliteDb;

// An invoice's figures, kept on the invoice and sent with it: its paid amount (`montant_paye`, the
// live payments in its currency), its balance (`solde`, its currency's total less that, never
// below 0) and its status (`statut`: "payee" when no currency of its lines is left owing,
// "emise" without a live payment, "partiel" otherwise; a cancelled invoice stays "annulee").
// A payment names its invoice by the invoice's key (`iu_facture`), the same on every device, so
// that any device holding the payments can count them; its local link (`id_facture`) is set here
// from that key.
//
// The database moves them with every write of a payment, whichever road writes, cancels, removes
// or receives it, by the payment's own amount: each invoice's live payments are kept per currency
// in the local table `hotel_factures_payes` (never synchronised), which a payment moves by one
// upsert found by its key, and the invoice's figures are read from it and from the invoice's own
// lines. An invoice written by a form or a download whose payments are here takes their figures.
// A change that a payment written here makes marks the invoice for upload; one a received payment
// makes leaves that to the end of the reception (which sends the invoice where its paid amount
// then differs from the server's), except a status that moves while the paid amount stays (a
// payment in another currency of the invoice's lines), which goes up at once where the invoice
// had other payments here.
namespace totaux_hotel {

// The live payments of the invoice row `f` in its currency (a payment without a currency is in it).
QString payeFacture(const QString& f);
// One of the payments of the invoice row `f` is here.
QString paiementsIci(const QString& f);

// Adds the payments' column of their invoice's key where it is missing.
void ajouterCle(SqliteDb& db);

// A payment row `p` was made on this device for the invoice row `f` that its local number
// (`id_facture`) names: it waits to be sent, or it came neither by an import (which stamps the
// server's number on it) nor after its invoice here, and is of the invoice's branch. A payment
// received from another device names that device's invoice by its own row number, which may be
// another invoice's here. As SQL over the two rows.
QString faiteIci(const QString& p, const QString& f);

// Makes the table of payments per currency and the triggers (replacing those of an earlier
// program), counts the payments here, and sets every invoice whose payments are here to its
// figures, marking for upload those that change; nothing without the tables.
void tenir(SqliteDb& db);
}
}
