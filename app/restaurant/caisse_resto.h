#pragma once
#include "services/sqlite_db.h"
#include "ventes/panier.h"
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

namespace zolt {

// The restaurant till's work on the local tables: a table's cart (the shared cart lines keyed
// by the table), its totals and its checkout. No widget here.
namespace restaurant {

// A refusal to show the user as it stands.
class RefusResto : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString texte() const { return QString::fromUtf8(what()); }
};

// The signed-in user's cart context for a table and its waiter.
ContextePanier contexteTable(const QString& tableid, const QString& serveur);

// The name of a product's category as the order tickets route it: the category named by a
// numeric `id_categorie` (the number itself when unknown), else the text as it stands.
QString categorieResto(const QVariantMap& produit);

// One unit of the product on the table. Throws RefusResto with "Veuillez choisir une table!",
// "Quantité insuffisante dans le stock pour ce produit" or "Ligne en gros : modifiez la quantité
// depuis le panier."; gives the product's recomputed stock, when recomputed.
std::optional<double> ajouterUnite(const QVariantMap& produit, const QString& tableid, const QString& serveur);

// Removes the table's open lines whose quantity is missing or not above 0; gives their number.
int purgerLignesVides(const QString& tableid);

// The table's open total per currency: tot_pv + tva - remise.
QMap<QString, double> totaux(const QString& tableid);
// Every open table's total in the currency, in one grouped query; the answer is kept until the
// database is next written (a tap, a change, a checkout), so the tables panel redraws cheaply.
QMap<QString, double> totauxOuverts(const QString& devise);

// The table's total in the main currency: "USD" and "FC" convert at the user's rate when it is
// above 0; another currency is refused with RefusResto naming it.
double totalPrincipal(const QString& tableid, const QString& devisePrincipale, double taux);

// The figures the till shows in the main currency: "USD" and "FC" converted at the rate when
// above 0, any other amount added as it stands.
struct TotauxTable {
    double ht = 0, tva = 0, remise = 0, ttc = 0;
};
TotauxTable totauxAffiches(const QString& tableid, const QString& devisePrincipale, double taux);

// The branch's tables (`tbl`) and waiters (`serveurs`), locally.
// A new live table, without waiter; its key is the local time as 14 digits followed by four
// random characters. Throws RefusResto("Table \"N\" existe déjà.") for a live name of the branch.
// A bill reservation is the same row with an empty waiter, refused as "Réservation".
QString ajouterTable(const QString& nom, const QString& serveur = QStringLiteral("no"), const QString& libelle = QStringLiteral("Table"));
void renommerTable(const QVariant& id, const QString& nom);
// Deletes a table whose bill is empty (status "1"); refuses one with open lines.
void supprimerTable(const QVariant& id);
void donnerServeur(const QVariant& id, const QString& serveur);
// The branch's live waiters' names.
QStringList serveurs();

struct Encaissement {
    QString tableid, nomTable, serveur;
    QString client, telephone;
    QString modePaiement = QStringLiteral("Cash");
    double recu = 0;              // in the main currency
    QString devise = QStringLiteral("FC");
    double taux = 0;              // FC for one USD
};
struct ResultatEncaissement {
    QString facture;
    bool credit = false;
    double total = 0, restant = 0;
    double points = 0;   // loyalty points recorded with the sale
};

// Records the table's open lines as one sale in one transaction: the customer (found within
// the merchant by name, then by telephone, its figures added to), the lines (paid "0" or credit
// "5"), the part payment of a credit sale and the freed table; then writes the hand-over
// preferences and clears the selected table. With loyalty on, a named customer's earned points
// are recorded in the same transaction. The invoice number and the keys stay the same for
// the same lines until recorded, so a repeated press or a restart records one sale. Throws
// RefusResto("Aucun article à encaisser pour cette table.") when the table has no open line.
ResultatEncaissement encaisser(const Encaissement& e);
}
}
