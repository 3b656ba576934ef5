/*
 * Keeps the open cart lines of the current user in the local ventes table: it reads their figures,
 * adds or replaces a line and clears the empty ones. Reads and writes meet on one key, status '3'
 * with the idm, idsuc and id preferences, which clientNouvelleLigne puts on a new row so that
 * clientLigneOuverte finds it at the next sale. The two writers look up and write inside one
 * transaction and let a failure reach the caller, while the readers and the clean-up catch it and
 * give a fallback value.
 */
#include "ventes/ventes_client_donnees.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "ventes/caisse_service.h"
#include <cmath>

namespace zolt {

namespace {
// The order must follow the three placeholders of clientCond, and ?2 to ?4 in the queries that put
// the product id first. An open line carries the user's id in its facture column.
QVariantList clientUtilisateur() { return {prefs().texte("idm"), prefs().texte("idsuc"), prefs().texte("id")}; }

const QString clientCond = QStringLiteral("status = '3' AND idm = ? AND id_suc = ? AND facture = ?");

double clientN(const QVariant& v) { return CaisseService::nnum(v); }

std::optional<QVariantMap> clientLigneOuverte(Transaction& t, const QVariant& idProduit)
{
    // The id is compared both as it is and as text, so 12 stored as a number and "12" stored as
    // text name the same product.
    const Lignes l = t.rawQuery(QStringLiteral("SELECT * FROM ventes WHERE (id_produit = ?1 OR CAST(id_produit AS TEXT) = CAST(?1 AS TEXT)) "
                                               "AND status = '3' AND idm = ?2 AND id_suc = ?3 AND facture = ?4 LIMIT 1"),
                                QVariantList{texteOuVide(idProduit)} + clientUtilisateur());
    if (l.isEmpty()) return std::nullopt;
    return l.first();
}

// Gives the base of a new row. Both writers then lay their own values over it, so pa and qte from
// here stand just where the writer sets none, as in ajouterPas.
QVariantMap clientNouvelleLigne(const QVariantMap& p, double q, const QVariant& client)
{
    // One reading of the clock serves month, year and day, so the three can't disagree around
    // midnight.
    const QDateTime maintenant = Horloge::maintenant();
    auto& pr = prefs();
    return {{"produit", p.value("produit")}, {"id_produit", p.value("id")}, {"pa", clientN(p.value("pa"))}, {"mois", maintenant.toString("MM")},
            {"annee", maintenant.toString("yyyy")}, {"id_categorie", p.value("id_categorie")}, {"facture", pr.texte("id", "no")},
            {"client", client}, {"tel_client", client}, {"date_operation", maintenant.toString("yyyy-MM-dd")}, {"user", pr.texte("nom", "no")},
            {"status", "3"}, {"idm", pr.texte("idm", "no")}, {"id_suc", pr.texte("idsuc", "no")}, {"mode_paiement", "Cash"},
            {"operation", "Sortie"}, {"id_user", pr.texte("email", "no")}, {"iu", newIu(pr.texte("id"))}, {"barcode", p.value("barcode")},
            {"nature", p.value("nature")}, {"devise", p.value("devise")}, {"qte_par_gros", clientN(p.value("qte_par_gros"))},
            {"pv_gros", clientN(p.value("pv"))}, {"qte", q}, {"etat", "no"}};
}
}

StatsPanier VentesClientDonnees::stats(const QVariant& idProduit)
{
    StatsPanier s;
    try {
        // SUM gives one row even when no line matches, with NULL figures. The amount leaves the
        // discount apart: tot_pv 100, tva 16 and remise 10 give 116 here but 106 in total().
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT SUM(tot_pv + COALESCE(tva, 0)) AS m, SUM(qte) AS n, SUM(remise) AS r FROM ventes "
                                                       "WHERE (id_produit = ?1 OR CAST(id_produit AS TEXT) = CAST(?1 AS TEXT)) AND status = '3' "
                                                       "AND idm = ?2 AND id_suc = ?3 AND facture = ?4"),
                                        QVariantList{texteOuVide(idProduit)} + clientUtilisateur());
        if (!l.isEmpty()) s = {clientN(l.first().value("m")), clientN(l.first().value("n")), clientN(l.first().value("r"))};
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur montant/nombre ventes: ") + QString::fromUtf8(e.what()));
        return {};
    }
    return s;
}

double VentesClientDonnees::total()
{
    try {
        // The outer COALESCE covers an empty cart, where SUM is NULL. Amounts of different
        // currencies are added as they are, so the sum has a meaning when nombreDevises() gives 1.
        return bdd()
            .db()
            .scalaire(QStringLiteral("SELECT COALESCE(SUM(tot_pv + COALESCE(tva, 0) - COALESCE(remise, 0)), 0.0) FROM ventes WHERE ") + clientCond,
                      clientUtilisateur())
            .toDouble();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur calcul total ventes: ") + QString::fromUtf8(e.what()));
        return 0;
    }
}

int VentesClientDonnees::nombreDevises()
{
    try {
        return bdd().db().scalaire(QStringLiteral("SELECT COUNT(DISTINCT devise) FROM ventes WHERE ") + clientCond, clientUtilisateur()).toInt();
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<int> VentesClientDonnees::nombreLignes()
{
    // No value means unknown, not zero, so the caller can keep the count it already shows.
    if (prefs().texte("id").isEmpty()) return std::nullopt;
    try {
        return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE qte > 0 AND ") + clientCond, clientUtilisateur()).toInt();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur comptage ventes: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

double VentesClientDonnees::pas() { return VentesServeurDonnees::pas(); }

void VentesClientDonnees::ajouterPas(const QVariantMap& produit, double pas, bool sansStock)
{
    const bool stocke = texteOuVide(produit.value("nature")) == QLatin1String("Produit");
    const double pv = clientN(produit.value("pv")), pa = clientN(produit.value("pa")), taux = clientN(produit.value("tva"));
    bdd().transaction([&](Transaction& t) {
        if (auto l = clientLigneOuverte(t, produit.value("id"))) {
            // The totals are worked out again from the whole quantity: 2 in the line plus a step
            // of 1, at pv 10 and tva 16, gives q 3, tot_pv 30 and tva 4.8.
            const double q = clientN(l->value("qte")) + pas;
            t.update(QStringLiteral("ventes"),
                     {{"qte", q}, {"qte_vente", q}, {"remise", clientN(produit.value("remise")) * q}, {"tot_pa", q * pa}, {"tot_pv", q * pv},
                      {"tva", q * pv * taux / 100}, {"nature", produit.value("nature")},
                      {"date_operation", Horloge::maintenant().toString("yyyy-MM-dd")}, {"etat", "no"}},
                     QStringLiteral("id = ?"), {l->value("id")});
        } else {
            QVariantMap v = clientNouvelleLigne(produit, pas, stocke ? QVariant() : QVariant(QString()));
            v.insert({{"pv", pv}, {"qte_vente", pas}, {"remise", clientN(produit.value("remise")) * pas}, {"tva", pas * pv * taux / 100},
                      {"tot_pa", pa * pas}, {"tot_pv", pv * pas}, {"unite_vente", "detail"}, {"vendre_sans_stock", sansStock ? "oui" : "non"}});
            t.insert(QStringLiteral("ventes"), v);
        }
    });
}

void VentesClientDonnees::enregistrer(const QVariantMap& produit, double quantite, double remise, double prix, bool gros, bool sansStock)
{
    // Tested before the transaction opens, so a NaN or infinite figure changes no row. Zero is
    // accepted and leaves a line for supprimerLignesVides to take out.
    if (!std::isfinite(quantite) || !std::isfinite(remise) || !std::isfinite(prix)) throw std::runtime_error("Quantité invalide");
    const bool stocke = texteOuVide(produit.value("nature")) == QLatin1String("Produit");
    const double parPaquet = clientN(produit.value("qte_par_gros"));
    // A pack sold counts its pieces: the line keeps both the packs and the base quantity.
    const bool enGros = gros && parPaquet > 0;
    // For 2 packs of 12 at prix 100, with pa 5 per piece: base 24, pa 60 per pack, tot_pa 120 and
    // tot_pv 200. Price and discount are per unit sold, so the totals use quantite and not base.
    const double base = enGros ? quantite * parPaquet : quantite;
    const double pa = enGros ? clientN(produit.value("pa")) * parPaquet : clientN(produit.value("pa"));
    const double taux = clientN(produit.value("tva"));
    const double tva = taux > 0 ? quantite * prix * taux / 100 : 0;
    const QVariantMap valeurs{{"qte", base},
                              {"qte_vente", quantite},
                              {"pv", prix},
                              {"pa", pa},
                              {"tot_pa", pa * quantite},
                              {"tot_pv", prix * quantite},
                              {"tva", tva},
                              {"remise", quantite * remise},
                              {"unite_vente", enGros ? "gros" : "detail"},
                              {"nature", produit.value("nature")},
                              {"date_operation", Horloge::maintenant().toString("yyyy-MM-dd")},
                              {"etat", "no"}};
    bdd().transaction([&](Transaction& t) {
        if (auto l = clientLigneOuverte(t, produit.value("id"))) {
            t.update(QStringLiteral("ventes"), valeurs, QStringLiteral("id = ?"), {l->value("id")});
        } else {
            const QVariant client = stocke ? (sansStock ? QVariant() : QVariant(QStringLiteral(" "))) : QVariant(QString());
            QVariantMap v = clientNouvelleLigne(produit, base, client);
            // Inserted after the base row so that these values win on the shared keys, such as pa,
            // which is per pack when packs are sold.
            v.insert(valeurs);
            v.insert("vendre_sans_stock", sansStock ? "oui" : "non");
            t.insert(QStringLiteral("ventes"), v);
        }
    });
}

int VentesClientDonnees::supprimerLignesVides()
{
    try {
        // NULL doesn't satisfy qte = 0, hence the second test. Without the parentheses the OR
        // would escape the user's key and delete lines of others.
        return bdd().db().execute(QStringLiteral("DELETE FROM ventes WHERE (qte = 0 OR qte IS NULL) AND ") + clientCond, clientUtilisateur());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur suppression ventes zero: ") + QString::fromUtf8(e.what()));
        return 0;
    }
}
}
