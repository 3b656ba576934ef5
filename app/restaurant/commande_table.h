#pragma once
#include "restaurant/tickets_resto.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include "ventes/panier.h"
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt::restaurant {

// The open order of one table as the order screens read and write it: on the local database, or
// through the table orders script when the device works online. No widget here; each operation
// takes the table by value, so that a screen closed during a wait leaves nothing dangling.
struct TableCommande {
    QString tableid, nomTable, serveur;
    bool enLigne = false;
};

namespace commande {

constexpr int taillePage = 20;

// A number as the order screens read it: nothing 0, a number itself, a text trimmed with its
// commas read as points (0 when it does not read).
double nombre(const QVariant& v);
// A product's identifier as an integer (0 when it does not read).
qint64 pid(const QVariant& v);
// What the line editor validated, as the cart writers take it.
Panier::Modification modification(double quantite, double remise, double prix, bool gros);
// A product row with its numbers read and its identifier an integer.
QVariantMap normaliser(QVariantMap produit);

// One action of the table orders script, 15 s, sent once. Throws RefusResto: "Mode hors ligne
// actif" when the device is not online (nothing is sent), "HTTP <code>" for another status than
// 200, the answer's message (or "Erreur API") when its status is not "success", the connection
// message when no answer came.
QCoro::Task<QJsonObject> appeler(bool enLigne, QString action, ChampsFormulaire champs);

QCoro::Task<Lignes> page(TableCommande t, int numero);
QCoro::Task<Lignes> rechercher(TableCommande t, QString texte);
// The product of that barcode (online: the exact barcode among the search's rows, else its first).
QCoro::Task<std::optional<QVariantMap>> parCode(TableCommande t, QString code);
// The figures of the products on the table's lines not yet sent to the kitchen; ids above 0,
// each once, in their first order.
QList<qint64> idsAEnvoyer(const QList<qint64>& ids);
QCoro::Task<QHash<qint64, ChiffresProduit>> chiffres(TableCommande t, QList<qint64> ids);
QCoro::Task<QMap<QString, double>> totaux(TableCommande t);
QCoro::Task<int> nombreLignes(TableCommande t);
// Local: the table's lines whose quantity is 0 or less go.
void purger(const TableCommande& t);

// One unit of the product on the table: a new line, or one more unit of the line's own unit,
// price and tax. Gives the product's new stock when known. Throws RefusResto.
QCoro::Task<std::optional<double>> ajouter(TableCommande t, QVariantMap produit);
// The product's line as the editor left it; 0 or less takes it off the table.
QCoro::Task<std::optional<double>> modifier(TableCommande t, QVariantMap produit, Panier::Modification m);
QCoro::Task<> supprimer(TableCommande t, QVariantMap ligne);
QCoro::Task<Lignes> lignes(TableCommande t);

// Prints the kind's ticket of the pending units and marks only what it printed.
QCoro::Task<> imprimerTicket(TableCommande t, Ticket genre);
// The table's bill from its open lines.
QCoro::Task<QByteArray> addition(TableCommande t);
}
}
