#pragma once
#include "services/sqlite_db.h"
#include <QHash>
#include <QMap>
#include <QSet>
#include <optional>

namespace zolt {

// A product's figures in the user's open cart.
struct StatsPanier {
    double totalMontant = 0;   // sum of tot_pv + tva
    double totalCount = 0;     // sum of qte
    double remise = 0;         // sum of remise
};

// The data of the local-network server device's till: its product pages, the user's cart
// figures with their process-wide cache, and the writes of its cart lines (the product's stock
// kept in the same transaction; no upload notice, the lines stay on the device).
class VentesServeurDonnees {
public:
    static constexpr int taillePage = 50;

    // ---- Reading ---------------------------------------------------------------------------
    // Live products of the branch, not consumables, by name; the search text matches a part of
    // the name or the barcode.
    static Lignes page(const QString& recherche, int offset);
    // The user's open lines per currency: tot_pv + tva less remise.
    static QMap<QString, double> totauxParDevise();
    // The user's open lines with a quantity; nothing without a user.
    static std::optional<int> nombreLignes();
    static StatsPanier stats(qint64 idProduit);
    // Figures of the products that have open lines of the user (identifiers stored as text
    // count when they read as a number of 1 or more).
    static QHash<qint64, StatsPanier> statsGroupees(const QList<qint64>& ids);
    // The user's open lines, in the database's order.
    static Lignes lignesUtilisateur();
    // Two product lists hold the same rows and quantities.
    static bool listesEgales(const Lignes& a, const Lignes& b);
    // The older schema's product columns prix_gros and remise.
    static void reparerColonnes();

    // ---- Process-wide state --------------------------------------------------------------------
    static QHash<qint64, StatsPanier>& cache();
    static QSet<qint64>& enCours();
    static void resetAllCaches();

    // ---- Writing ---------------------------------------------------------------------------
    // The quick-add step of the preference quantite_vente.
    static double pas();
    // Adds the step to the product's line at the product's prices (a new row key each time).
    // Throws RefusCaisse("Stock insuffisant pour cette vente.") for a stocked product short of it.
    static void ajouterRapide(const QVariantMap& produit);
    // Replaces the product's line by the edited one; a quantity of 0 or less removes it.
    // Throws "Quantité dépasse le stock disponible" beyond the stock plus the cart quantity.
    static void remplacerLigne(qint64 idProduit, bool gros, double quantite, double remise, double prix, double qtePanier);
    // Deletes one line, the product's stock rebuilt when it is kept.
    static void supprimerLigne(const QVariantMap& ligne);

    // The timber sawing calculator: sides in centimetres, length in metres.
    struct Sciage {
        double volume = 0;
        double total = 0;
    };
    static Sciage sciage(const QString& cote1, const QString& cote2, const QString& metre, double pv, bool carburant);
};
}
