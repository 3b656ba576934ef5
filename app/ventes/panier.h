#pragma once
#include "inventaire/lot_service.h"
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zolt {

class PreferencesStore;
class Transaction;

// Who writes the cart: the signed-in user's merchant, branch and identifier (the `facture` of
// the user's open cart lines), name and e-mail, read from the preferences.
// A restaurant table's cart is keyed by the table instead (`tableid`): its lines carry the
// table's waiter, the category that routes them to an order ticket, and in `qte_par_gros` the
// units not yet sent on an order ticket.
struct ContextePanier {
    QString idm;
    QString idSuc;
    QString facture;
    QString nom;
    QString email;
    QString tableid;   // empty: the user's own cart
    QString serveur;
    static ContextePanier depuis(const PreferencesStore& p);
    bool parTable() const { return !tableid.isEmpty(); }
};

// The selling rights, read afresh at each use. A product is held to its stock only when its
// nature is exactly "Produit"; selling without stock waives the check and the stock steps
// (opening balance and recompute); selling on insufficient stock waives the check only.
struct DroitsVente {
    bool sansStock = false;          // vendre_sans_stock = "oui"
    bool stockInsuffisant = false;   // vente_stock_insuffisant = "oui"
    bool expiration = false;         // gerer_les_produits_avec_date_expiration = "oui"
    bool modifierPrix = false;       // modifier_vente = "oui"
    QString ordreLots = QStringLiteral("croissant");
    static DroitsVente depuis(const PreferencesStore& p);

    // The opening balance and the recompute run for this nature.
    bool etapesStock(const QString& nature) const { return nature == QLatin1String("Produit") && !sansStock; }
    // A quantity beyond the stock is refused for this nature.
    bool controleStock(const QString& nature) const { return etapesStock(nature) && !stockInsuffisant; }
    // Selling beyond the stock is allowed by either switch.
    bool depassementPermis() const { return sansStock || stockInsuffisant; }
    // The line's quantity is drawn from the product's lots.
    bool lotsPour(const QString& nature) const { return expiration && etapesStock(nature); }
};

// One part of a quantity drawn from one lot; an empty lot number for stock outside lots.
using PartLot = AllocationLot;

// Reads the product's lot balances inside the writer's transaction and draws the quantity
// over them in the given order. Given only when lots are used for the line.
using TirageLots = std::function<QList<PartLot>(Transaction& t, const QString& barcode, const QString& idSuc,
                                                const QString& idm, double stock, const QString& ordre, double quantite)>;

// A product's figures in the user's open cart.
struct ChiffresProduit {
    double totalCount = 0;     // sum of qte
    double remise = 0;         // sum of remise
    double totalMontant = 0;   // sum of tot_pv + tva, before the discount
    bool operator==(const ChiffresProduit&) const = default;
};

// How a cart writer runs.
struct OptionsPanier {
    bool notifier = true;   // tell the synchronisation after the commit
    TirageLots lots;        // none: the whole quantity is one part without lot
};

// The user's open cart: `ventes` rows with status "3" whose `facture` is the user's identifier,
// in the user's merchant and branch. Every writer here runs its lines, the product's opening
// balance and its stock recompute in one transaction, so that a failure leaves nothing behind.
class Panier {
public:
    // ---- Writing -------------------------------------------------------------------------

    using Options = OptionsPanier;
    struct Resultat {
        std::optional<double> nouveauStock;   // the product's recomputed stock, when recomputed
        bool etaitAuPanier = false;           // the product had an open line before
        QList<QVariantMap> lignes;            // the lines inserted or updated, as written
    };

    // A cart line for q of the product (a product row: id, produit, barcode, nature, pa, pv,
    // tva, remise, devise, id_categorie, qte_par_gros), sold in the retail unit.
    static QVariantMap ligneDeBase(const QVariantMap& produit, double q, const ContextePanier& c, const DroitsVente& d);
    // The same line for the part a of a lot (fresh row key, amounts for a).
    static QVariantMap lignePourPart(const QVariantMap& base, const QVariantMap& produit, const PartLot& part,
                                     const QString& prefixeIu);

    // Adds q of the product to the user's open cart. Each part of the quantity goes to the
    // user's open line of this product and lot, which grows in its own unit and at its own
    // price, or to a new line. Throws on failure (nothing written then).
    static Resultat ajouter(const QVariantMap& produit, double q, const ContextePanier& c, const DroitsVente& d,
                            const OptionsPanier& o = OptionsPanier());

    // What the line editor returns for a product's open lines.
    struct Modification {
        double quantite = 0;   // in the unit sold (wholesale units when `gros`)
        double remise = 0;     // per unit sold
        double prix = 0;       // per unit sold
        bool gros = false;
        std::optional<QString> lot;   // a chosen lot number (all the pieces drawn from it)
        QString dateLot;
    };
    struct ResultatModification {
        std::optional<double> nouveauStock;
        QString devise;
        double montant = 0;    // the product's new amount with tax, before discount
        double remise = 0;     // the product's new discount
        double pieces = 0;     // the product's new quantity in pieces
    };
    // Rewrites the product's open lines with the edited values; a quantity of 0 or less takes
    // the product out of the cart. Throws "Produit non trouvé" for an unknown product.
    static ResultatModification modifier(qint64 idProduit, const QString& nature, const Modification& m,
                                         double stockCourant, const ContextePanier& c, const DroitsVente& d,
                                         const OptionsPanier& o = OptionsPanier());
    // The same from the product's record as given (a device whose products live elsewhere).
    static ResultatModification modifier(const QVariantMap& produit, qint64 idProduit, const QString& nature, const Modification& m,
                                         double stockCourant, const ContextePanier& c, const DroitsVente& d,
                                         const OptionsPanier& o = OptionsPanier());

    // Deletes one open line (by its `id`), giving its quantity back to the product's stock when
    // the line's nature is "Produit". Returns the product's new stock when recomputed.
    static std::optional<double> supprimerLigne(const QVariantMap& ligne, const ContextePanier& c, bool notifier = true);

    // ---- Reading -------------------------------------------------------------------------

    static QList<QVariantMap> lignes(const ContextePanier& c);
    // Figures of the given products that have open lines.
    static QHash<qint64, ChiffresProduit> chiffres(const QList<qint64>& ids, const ContextePanier& c);
    // Per currency: sum of tot_pv + tva less sum of remise.
    static QMap<QString, double> totauxParDevise(const ContextePanier& c);
    // Open lines whose qte is above 0.
    static int nombreLignes(const ContextePanier& c);

    // ---- Upkeep --------------------------------------------------------------------------

    // Gives a currency to the merchant's products, sale lines and payments that have none: the
    // user's currency, else "FC". Through the gateway (so the rows go up again), once per run.
    static void reparerDevises(const PreferencesStore& p);
    static void oublierReparationDevises();

    // Lenient reading of a number from a row: absent 0, numbers as they are, a text parsed
    // with a decimal point (0 when it does not parse).
    static double nombre(const QVariant& v);
    // The identifier of a product as an integer (-1 when it does not parse).
    static qint64 identifiant(const QVariant& v);
};
}
