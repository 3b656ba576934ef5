#pragma once
#include "services/sqlite_db.h"
#include "ventes/ventes_serveur_donnees.h"
#include <optional>

namespace zolt {

// The cart of a device that sells through the shop's server device: its lines live in this
// device's database (the user's open lines of the branch), while products and stock come from
// the server device.
class VentesClientDonnees {
public:
    static StatsPanier stats(const QVariant& idProduit);
    // The user's open lines of the branch: amount with tax less discounts, number of currencies,
    // number of lines with a quantity.
    static double total();
    static int nombreDevises();
    static std::optional<int> nombreLignes();
    // The quick-add step of the preference quantite_vente.
    static double pas();
    // One step of the product (a row received from the server device) on the user's line.
    static void ajouterPas(const QVariantMap& produit, double pas, bool sansStock);
    // The user's line of the product set to the typed quantity (packs when `gros` and the
    // product has a pack size), discount per unit sold and price.
    static void enregistrer(const QVariantMap& produit, double quantite, double remise, double prix, bool gros, bool sansStock);
    // Removes the user's open lines of the branch whose quantity is 0.
    static int supprimerLignesVides();
};
}
