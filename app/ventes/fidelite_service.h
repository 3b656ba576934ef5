#pragma once
#include "services/api_http.h"
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class Transaction;

// The customer's loyalty balance in points and its money value.
struct SoldeFidelite {
    double points = 0;
    double valeur = 0;
};

// Which open cart earns points and how its base is counted. The checkout and the cash register
// count nearly alike; `caisse` selects the register's own rules (its rate, its discount taken as
// typed, its total as a fallback, its stricter reading of the server's answers).
struct PanierFidelite {
    bool caisse = false;
    QString facture;          // the signed-in user's id: the per-user cart
    QString tableid;          // the table's row key when the cart is a table's
    bool parTable = false;
    double taux = 0;          // francs per dollar as read; 1 or less counts 2300
    double totalConverti = 0; // checkout: the converted total; register: its total with taxes
    double remise = 0;        // the discount, in `deviseRemise` (the register's is taken as typed)
    QString deviseRemise;
};

// Loyalty points of a sale: what a cart earns, what a customer holds, and the ledger rows of
// earned points. One service for the checkout and the cash register. Failures never stop a
// sale: they are written to the console and give the fallbacks the callers expect.
class FideliteService {
public:
    static FideliteService& instance();

    static bool active();   // preference fidelite_client is "oui"
    static bool enLigne();  // preference internet_only is "oui"

    // Points earned by the open cart.
    QCoro::Task<double> calculerSommePointsVentesOptimise(PanierFidelite panier);
    // Balance of the customer name (never below 0) and its money value; 0 and 0 on any failure.
    QCoro::Task<SoldeFidelite> calculerSoldeClient(QString client, bool caisse);
    // Records the points earned by an invoice (online, or locally in its own statement) and
    // writes the hand-over preferences of the receipt. False when the recording failed.
    QCoro::Task<bool> insertionfidelite(QString client, QString dateOperation, QString facture, QString iu, QString user,
                                        QString telephone, double points, bool caisse, std::optional<double> soldeApres = std::nullopt);

    // Points a restaurant table's open bill earns, by the merchant's earning mode: by amount
    // (ne_pas_considerer_point_par_produit "oui": the total TTC over montant_points times
    // points_fidelite), otherwise by product (each line's qte times its product's `point`,
    // matched by barcode). Local tables; 0 when nothing earns.
    static double pointsTable(const QString& tableid, double totalTtc);

    // The local ledger row of earned points, written inside the caller's transaction (the
    // checkout records a sale and its points together). Replaces a row of the same key.
    static void insererEntreeLocale(Transaction& t, const QString& client, const QString& dateOperation, const QString& facture,
                                    const QString& iu, const QString& user, const QString& telephone, double points);
    // The receipt's hand-over of the points just earned.
    static void ecrireRemise(double points, const QString& dateOperation, std::optional<double> soldeApres);
    // The same hand-over as values, for a caller that writes it with its own in one go.
    static QList<QPair<QString, QString>> valeursRemise(double points, const QString& dateOperation, std::optional<double> soldeApres);

    // Posts one action to the loyalty script. The checkout's calls go through the shared client
    // (with its single safe retry); the register's are one plain post. Throws with a French
    // message: HTTP status, an answer that is not JSON, a "status" of "error".
    static QCoro::Task<QJsonValue> appeler(QString action, ChampsFormulaire champs, bool sansReprise);

    // An amount brought into the points currency.
    static double convertirPourPoints(double montant, const QString& devise, const QString& devisePoints, double taux);
    // The last day the points of a sale made that day stay usable; empty without a whole
    // number of days of at least 1, or without a readable day.
    static QString dateValidite(const QString& jour, const QString& nombreJours);
    // A number in the shortest decimal text with at least one decimal ("10.0", "2.5").
    static QString texteReel(double v);

private:
    FideliteService() = default;
};
}
