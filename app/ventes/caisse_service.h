#pragma once
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>

namespace zolt {

// A refusal the cashier reads as it stands ("Stock insuffisant pour cette vente.",
// "Produit non trouvé.", "Le client n'existe pas"): nothing was written.
class RefusCaisse : public std::runtime_error {
public:
    explicit RefusCaisse(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    QString message() const { return _message; }
private:
    QString _message;
};

// Totals of the cash register's cart.
struct TotauxCaisse {
    double ht = 0;
    double tva = 0;
    double remise = 0;
    double ttc = 0;
};

// What the cashier typed to validate a sale.
struct VenteCaisse {
    QString client;
    QString telephone;
    QString modePaiement = QStringLiteral("Cash");
    QString montantRecu;     // "Montant reçu" as typed (dollars when the USD box is ticked)
    QString montantRecuFc;   // "Montant reçu FC" as typed
    QString remise;          // "Remise" as typed
    bool payeEnUsd = false;
    double tauxUsd = 0;
    bool convertirEnFc = false;
    double totalTtc = 0;
    QString devise;
    // The loyalty points the sale earns its customer, recorded with the sale, and the
    // customer's balance once they are counted (for the receipt).
    bool gagnerPoints = false;
    double points = 0;
    std::optional<double> soldeApresPoints;
};

// The keys a validation gives its rows, fixed by its first attempt and kept until the sale is
// recorded, so that a retry (double press, cut connection, restart) records the sale once.
struct ClesVente {
    QString facture;
    QString base;   // "C" + user id + stamp, the key the server is told
    QString remise, client, journal, fidelite, patient, consultation, stamp;
    bool reprise = false;   // these keys come from an earlier attempt
};

// The desktop cash register's work on the database: the cart of the signed-in user (ventes
// rows with status 3 whose facture is the user's id), codes found by barcode, lines added and
// edited by the stock rule, empty lines removed, and the sale validated in one transaction.
class CaisseService {
public:
    // ---- Numbers -------------------------------------------------------------------------
    // Any stored value: numbers stay, texts are trimmed with their commas read as points; 0 else.
    static double nnum(const QVariant& v);
    // A stored decimal number with a point ("2.5"), as the rate preference holds it; nothing for
    // "2,5", "2 500" or letters.
    static std::optional<double> lireDecimal(const QString& texte);
    // The "Qté" field: 1 when empty, else a finite quantity above 0 with at most three decimals;
    // anything else is refused with its reason.
    static nombres::Saisie quantiteSaisie(const QString& texte);
    // A real written with at least one decimal (12 gives "12.0").
    static QString reelTexte(double v);

    // ---- Cart ----------------------------------------------------------------------------
    static Lignes lignesPanier(const QString& id, const QString& idm, const QString& idsuc);
    static int compterLignes(const QString& id, const QString& idm, const QString& idsuc);
    // Sums of the lines; with a dollar rate and the conversion on, in francs.
    static TotauxCaisse totaux(const Lignes& lignes, double tauxUsd, bool convertirEnFc);

    // ---- Codes and lines -----------------------------------------------------------------
    // The live product of that barcode in the branch, or nothing.
    static std::optional<QVariantMap> produitParCode(const QString& code, const QString& idm, const QString& idsuc);
    // Whether the user's open cart holds a line of that product.
    static bool ligneOuverte(const QVariant& idProduit);
    // Throws RefusCaisse("Stock insuffisant pour cette vente.") when a stocked product lacks q
    // and short stock is not allowed.
    static void verifierStockAjout(const QVariantMap& produit, double q);
    // Adds q of the product to the user's open line (or a new line), in one transaction with
    // the product's opening balance and stock recompute when its stock is kept. The line keeps
    // its own price and unit. Tells the synchronisation after the commit.
    static void ajouterLocal(const QVariantMap& produit, double q);
    // Sets the product's line to k (packs when `gros`), discount R per base unit and price P.
    // Refuses beyond the stored stock plus the line's previous quantity unless short stock is
    // allowed; a quantity of 0 removes the line.
    static void modifierLocal(const QString& idProduit, bool gros, double k, double remise, double prix,
                              double stockEditeur, double qtePrecedente);
    // Removes the user's open lines whose quantity is empty or at most 0.
    static int supprimerLignesVides();

    // ---- Validation ------------------------------------------------------------------------
    // The amount received in the total's currency.
    // The amounts typed for the sale, each in its currency's cents and never negative (an empty
    // field is 0), or the reason the first that does not read is refused, after its field's name.
    struct MontantsSaisis {
        double recu = 0;     // "Montant reçu", brought into the total's currency
        double remise = 0;   // "Remise"
        QString refus;
    };
    static MontantsSaisis montantsSaisis(const VenteCaisse& v);
    static double montantRecu(const VenteCaisse& v);
    static double remiseSaisie(const VenteCaisse& v);
    // The keys of this cart's validation: those kept from an earlier attempt on the same lines,
    // else new ones (an invoice number already used in the branch gives way to the next free
    // one). They are kept in the preferences until `oublierCles`; with `garder` false new keys
    // are kept in memory only, for this run's retry of a validation that writes everything in
    // one transaction, where a failed attempt leaves nothing a later run would have to match.
    static ClesVente clesPour(const Lignes& panier, bool garder = true);
    static void oublierCles();
    // Lets this run's keys go and gives the preference that clears any kept ones, for a caller
    // that writes it with its own hand-over in one write.
    static QPair<QString, QString> oubliDesCles();
    // Records the cart as a sale in one transaction, with the loyalty points it earns; throws
    // RefusCaisse when the customer must exist and does not (nothing written), rethrows
    // database errors (nothing written). Writes the hand-over preferences after the commit.
    static QString validerLocal(const VenteCaisse& v);
    // After an online validation the server accepted.
    static void ecrirePreferencesVente(const QString& facture, const VenteCaisse& v);

    // Sector groups.
    static bool secteurClient(const QString& secteur);
    static bool secteurSante(const QString& secteur);
};
}
