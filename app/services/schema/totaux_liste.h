#pragma once
#include "services/schema/totaux_tenus.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace zolt {
class SqliteDb;

namespace totaux {

// The tables of totals the database keeps beside a table of rows (their triggers come from
// `tenir`), with the columns of each kept table: the schema steps make them from here.
struct TableTenue {
    Tenus tenus;
    QString definitions;
};
const TableTenue& soldesCaisseChange();
const TableTenue& joursMobileMoney();
const TableTenue& joursChanges();
const TableTenue& recettesCourses();
const TableTenue& depensesCourses();
const TableTenue& taxesParJour();
// A savings-and-credit member's live operations per currency, whatever their type and account:
// what his page shows, read without summing his history.
const TableTenue& operationsMembres();

// One total the database keeps as a sum of rows, named as its table and column. Both queries
// give (cle, valeur) rows, one per key: `tenu` what the database keeps, `frais` a fresh sum of
// the rows that define it. A key that one query lacks stands at 0 there.
struct TotalTenu {
    QString nom;
    QStringList tables;   // every table both read (or "table.column"): without one of them nothing is kept
    QString tenu, frais;
};

// Every total the database keeps as a sum of rows. Not in it, since none is a sum of local rows:
// - the customers' figures (`clients.montant`, `montant_paye`, `montant_restant`) that a till's
//   checkout replaces rather than adds to, and that carry a debt older than any invoice;
// - a patient's `total_facture`: his latest consultation's cost as its record wrote it, which the
//   patient's form then edits by hand (his `total_paye` follows that consultation and is listed);
// - a rent's paid part and balance (`paiementloyer.paye`, `solde`): each rent row is one month's
//   payment, written with its receipt and cancelled with it, never a sum of other rows;
// - a billed item's `facturepatient.paye`: the amount typed with the item, kept for information;
// - totals kept as text (JSON) on their row;
// - an equipment rental contract's paid amount (`loc_contrats.montant_paye`): a later payment's
//   receipt names the item rented and a key of its own, not the contract, so no rows sum to it;
// - the cooperative bank's balances (`solde_epargne`): the server's figures, copied as received;
// - a card's balance: never stored, summed from its operations at each reading;
// - a service subscriber's payments: each delivered service carries its own status, no total.
const QList<TotalTenu>& liste();

struct Ecart {
    QString total, cle;
    double tenu = 0, frais = 0;
};
// The keys whose kept total and fresh sum differ by a cent or more, for every total of the list
// whose tables are there (only `nom` when given). A total kept on a row is compared only where at
// least one of its rows is here: one received without them keeps the figure it came with, which
// no local row can confirm or deny.
QList<Ecart> ecarts(SqliteDb& db, const QString& nom = {});
}
}
