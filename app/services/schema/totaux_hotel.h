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
// in the local table `hotel_factures_payes`, and its totals owed per currency (its lines' amounts,
// or its `montant_total`) in `hotel_factures_dus`, read from its lines when the invoice itself is
// written, the only time they change (both never synchronised; an invoice's key names one row).
// So a payment moves one entry found by its key and reads its invoice's figures back by index
// lookups, whatever the invoice holds. An invoice written by a form or a download whose payments
// are here takes their figures. A change that a payment written here makes marks the invoice for
// upload; one a received payment makes leaves that to the end of the reception, which sends the
// invoice where its paid amount or its status then differs from the server's.
namespace totaux_hotel {

// The invoice row `f`'s figures summed afresh from its payments and its lines, as SQL: the live
// payments in its currency (a payment without a currency is in it), its balance, and its status.
QString payeFacture(const QString& f);
QString soldeFacture(const QString& f);
QString statutFacture(const QString& f);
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

// Makes the tables of payments and of owed totals per currency and the triggers (replacing those
// of an earlier program), counts the payments and every invoice's owed totals here, and sets every
// invoice whose payments are here to its figures, marking for upload those that change; nothing
// without the tables.
void tenir(SqliteDb& db);
// Makes the tables and the triggers as `tenir` does (replacing those of an earlier program), and
// counts nothing: for triggers that keep the same figures by other statements.
void remplacerTriggers(SqliteDb& db);
}
}
