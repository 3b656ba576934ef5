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
// lookups, whatever the invoice holds. On a file of an earlier release an invoice may also hold a
// part of its paid amount tied to no payment (`hotel_factures_avant`), what it showed paid that
// the upgrade could not tie to a payment whose link it knew: it counts with the payments, and
// gives back a payment's amount once that payment's key arrives. An invoice written by a form or a download whose payments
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

// A payment row `p` was certainly made on this device for the invoice row `f` that its local
// number (`id_facture`) names: it still waits to be sent, and no import stamped the server's number
// on it (a received row is written as sent, and no road here changes a payment). A payment sent
// from here and one received from another device look alike once sent: the latter names that
// device's invoice by its own row number, which may be another invoice's here, and neither a date
// nor a branch tells them apart (a clock may have run ahead, a payment may be another branch's).
// As SQL over the two rows.
QString faiteIci(const QString& p, const QString& f);

// For an upgrade that cannot know some payments' links. `incertains` selects pairs (pid, fid):
// a live payment's row and the invoice row the earlier release counted it in. Each is recorded
// with that invoice and the currency it counted in (once: a run again adds nothing); the caller
// then leaves it without a key. When a reception later gives it its key, or it is cancelled, the
// invoice it was counted in gives its amount back (the trigger `paiement_avant`) where that
// invoice's figure certainly counted it, or where the key names that invoice itself.
void retenirIncertains(SqliteDb& db, const QString& incertains);
// After the links known are set: every invoice with such a payment keeps, as the part of its paid
// amount tied to no payment, what it showed paid in its currency less its payments linked here,
// and in another currency the payments recorded for it there (once: a run again changes nothing).
// Its paid amount then stands as the earlier release showed it, and later payments move it by
// their own amounts; `tenir` sets its balance and status with that amount and leaves its flag as
// it is. Where that part
// is less than the payments recorded for it, the figure counted some of them only, and none is
// known to be among those counted.
void poserAvant(SqliteDb& db);

// Makes the tables of payments and of owed totals per currency and the triggers (replacing those
// of an earlier program), counts the payments and every invoice's owed totals here, and sets every
// invoice whose payments are here to its figures, marking for upload those that change, save an
// invoice with a payment whose link an upgrade could not know, which keeps its flag; nothing
// without the tables.
void tenir(SqliteDb& db);
// Makes the tables and the triggers as `tenir` does (replacing those of an earlier program), and
// counts nothing: for triggers that keep the same figures by other statements.
void remplacerTriggers(SqliteDb& db);
// A hotel row names its parent here by the parent's row number (an invoice's or a consumption's
// stay, a deposit's or a rent's tenant) and everywhere by the parent's key, which the consumptions,
// deposits and rents take in a column of their own (made when absent), set from their parent when
// written here. A parent written after its rows (received later) links the rows that name it; the
// triggers and the indexes they find them by, made when absent.
void lierAuxParents(SqliteDb& db);
}
}
