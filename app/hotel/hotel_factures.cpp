/*
 * Turns stays into invoice lines with an amount due, and works out the totals, payments, balances
 * and status of a stored invoice, currency by currency. factureSejour and factureSociete combine
 * room price, consumptions, deposit and discount; sejoursDeSociete picks the stays that a company
 * invoice is built on. For a stored row, the results of totauxFacture and payesFacture go together
 * into soldesFacture and statutFacture. The functions keep no state between calls, and the current
 * time comes in as a parameter.
 */
#include "hotel/hotel_factures.h"
#include "hotel/hotel_service.h"
#include "hotel/hotel_tarification.h"
#include "hotel/outils_ecrans_hotel.h"
#include "services/nombres.h"
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt::hotel {

namespace {
const QString deviseParDefaut = QStringLiteral("FC");

QJsonObject ligneFacture(const QString& libelle, double montant, const QString& devise)
{
    return {{QStringLiteral("libelle"), libelle}, {QStringLiteral("montant"), montant}, {QStringLiteral("devise"), devise}};
}

// The units a stay is billed: a closed stay's stored units, a running one's counted now.
double unitesFacturables(const QVariantMap& sejour, const QVariantMap& config, const QDateTime& maintenant)
{
    if (valeurTexte(sejour, "statut") == QLatin1String("cloture")) return reel(sejour.value(QStringLiteral("nb_unites")));
    return unitesFacturees(sejour, config, maintenant);
}

QString modeTarif(const QVariantMap& sejour) { return texteOu(sejour.value(QStringLiteral("mode_tarif")), QStringLiteral("nuitee")); }

// Adds the consumptions' lines; returns the sum of those in the invoice currency.
double ajouterLignesConsos(QJsonArray& lignes, const Lignes& consos, const QString& devise, const QString& prefixe)
{
    double somme = 0;
    for (const QVariantMap& c : consos) {
        const QString d = texteOu(c.value(QStringLiteral("devise")), devise);
        const double m = reel(c.value(QStringLiteral("montant")));
        // A consumption in another currency still gets its line but stays out of the sum: with
        // devise "FC", 500 FC and 3 USD give two lines and return 500.
        lignes.append(ligneFacture(prefixe + libelleConsommation(c), m, d));
        if (d == devise) somme += m;
    }
    return somme;
}
}

QString libelleConsommation(const QVariantMap& conso)
{
    // A missing or null quantity counts as 1, while a stored 0 is not replaced, so the two cases
    // are told apart before the conversion.
    const QVariant q = conso.value(QStringLiteral("qte"));
    QString s = valeurTexte(conso, "libelle") + QStringLiteral(" x") + HotelService::_fmtQte(q.isNull() || !q.isValid() ? 1.0 : reel(q));
    const QString date = HotelService::fmtDateConso(conso.value(QStringLiteral("date_conso")));
    if (!date.isEmpty()) s += QStringLiteral(" · ") + date;
    return s;
}

FactureConstruite factureSejour(const QVariantMap& sejour, const Lignes& consommations, const QVariantMap& config,
                                const QDateTime& maintenant, double remise)
{
    FactureConstruite f;
    f.devise = texteOu(sejour.value(QStringLiteral("devise")), deviseParDefaut);
    const double chambre = montantChambre(sejour, config, maintenant);
    f.lignes.append(ligneFacture(QStringLiteral("Chambre ") + valeurTexte(sejour, "chambre_numero") + QStringLiteral(" · ")
                              + HotelService::_fmtQte(unitesFacturables(sejour, config, maintenant)) + QLatin1Char(' ') + modeTarif(sejour),
                          chambre, f.devise));
    const double consos = ajouterLignesConsos(f.lignes, consommations, f.devise, {});
    double total = std::max(0.0, chambre + consos - remise);
    const double acompte = reel(sejour.value(QStringLiteral("acompte")));
    if (acompte > 0) {
        f.lignes.append(ligneFacture(QStringLiteral("Acompte déjà versé (réservation)"), -acompte, f.devise));
        total = std::max(0.0, total - acompte);
    }
    if (remise > 0) f.lignes.append(ligneFacture(QStringLiteral("Remise"), -remise, f.devise));
    f.montantTotal = total;
    return f;
}

Lignes sejoursDeSociete(const Lignes& enCours, const Lignes& clotures, const QDateTime& debut, const QDateTime& fin,
                        const QString& societe)
{
    // Both sides go through the same trimming and lower case, so " Alpha" and "ALPHA" match. A
    // blank societe would match the stays that name no company, so the caller must pass a real
    // name.
    const QString cible = societe.trimmed().toLower();
    // An end given as midnight of day D puts the limit at the midnight that closes D, so entries
    // during that whole day count; the limit itself is included.
    const QDateTime limite = fin.addSecs(24 * 3600);
    Lignes res;
    for (const Lignes* liste : {&enCours, &clotures})
        for (const QVariantMap& s : *liste) {
            if (valeurTexte(s, "societe").trimmed().toLower() != cible) continue;
            const auto entree = lireInstant(s.value(QStringLiteral("date_entree")));
            if (!entree || *entree < debut || *entree > limite) continue;
            res << s;
        }
    return res;
}

FactureConstruite factureSociete(const QList<QPair<QVariantMap, Lignes>>& sejours, const QVariantMap& config,
                                 const QDateTime& maintenant, double remise)
{
    FactureConstruite f;
    // Without a stay there is no currency to take: the result has no line, an empty currency and a
    // total of 0.
    if (sejours.isEmpty()) return f;
    // The first stay sets the invoice currency, so the order of the list decides which amounts can
    // count in the total.
    f.devise = texteOu(sejours.first().first.value(QStringLiteral("devise")), deviseParDefaut);
    double brut = 0;
    MontantsParDevise acomptes;
    for (const auto& [s, consos] : sejours) {
        const QString devise = texteOu(s.value(QStringLiteral("devise")), f.devise);
        const double chambre = montantChambre(s, config, maintenant);
        f.lignes.append(ligneFacture(valeurTexte(s, "client_nom") + QStringLiteral(" · Ch. ") + valeurTexte(s, "chambre_numero") + QStringLiteral(" · ")
                                  + HotelService::_fmtQte(unitesFacturables(s, config, maintenant)) + QLatin1Char(' ') + modeTarif(s),
                              chambre, devise));
        if (devise == f.devise) brut += chambre;
        const double acompte = reel(s.value(QStringLiteral("acompte")));
        // A deposit is held in its stay's currency.
        if (acompte > 0) acomptes.ajouter(devise, acompte);
        brut += ajouterLignesConsos(f.lignes, consos, f.devise, QStringLiteral("   • "));
    }
    for (const auto& [devise, montant] : acomptes.entrees())
        f.lignes.append(ligneFacture(QStringLiteral("Acomptes déjà versés (réservations)"), -montant, devise));
    if (remise > 0) f.lignes.append(ligneFacture(QStringLiteral("Remise"), -remise, f.devise));
    // brut already leaves other currencies out, so the deposit taken here is the one in the
    // invoice currency. A brut of 100, a discount of 10 and a deposit of 30 give 60.
    f.montantTotal = std::max(0.0, brut - remise - acomptes.valeur(f.devise));
    return f;
}

MontantsParDevise totauxFacture(const QVariantMap& facture)
{
    const QString devise = texteOu(facture.value(QStringLiteral("devise")), deviseParDefaut);
    MontantsParDevise m;
    const QVariant brut = facture.value(QStringLiteral("lignes_json"));
    const QString json = brut.isNull() || !brut.isValid() ? QStringLiteral("[]") : brut.toString();
    // Text that does not parse gives a null document, whose array is empty, so the loop adds
    // nothing and montant_total is used below.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject()) continue;
        const QVariantMap l = v.toObject().toVariantMap();
        m.ajouter(texteOu(l.value(QStringLiteral("devise")), devise), reel(l.value(QStringLiteral("montant"))));
    }
    if (m.estVide()) m.ajouter(devise, reel(facture.value(QStringLiteral("montant_total"))));
    return m;
}

MontantsParDevise payesFacture(const Lignes& paiements, const QString& deviseFacture)
{
    MontantsParDevise m;
    for (const QVariantMap& p : paiements) m.ajouter(texteOu(p.value(QStringLiteral("devise")), deviseFacture), reel(p.value(QStringLiteral("montant"))));
    return m;
}

MontantsParDevise soldesFacture(const MontantsParDevise& totaux, const MontantsParDevise& payes)
{
    MontantsParDevise m;
    // The totals lead here: a payment in a currency without a total is ignored, and paying 120 on
    // 100 leaves 0.
    for (const auto& [devise, total] : totaux.entrees()) m.ajouter(devise, std::max(0.0, total - payes.valeur(devise)));
    return m;
}

QString statutFacture(const MontantsParDevise& totaux, const MontantsParDevise& payes)
{
    bool solde = true;
    // The balances are named: a range over a member of a temporary would walk it after its end.
    const MontantsParDevise soldes = soldesFacture(totaux, payes);
    for (const auto& [devise, reste] : soldes.entrees()) solde = solde && !nombres::depasse(reste, 0, devise);
    if (solde) return QStringLiteral("payee");
    return payes.estVide() ? QStringLiteral("emise") : QStringLiteral("partiel");
}

bool factureAnnulee(const QVariantMap& facture) { return valeurTexte(facture, "statut") == QLatin1String("annulee"); }
}
