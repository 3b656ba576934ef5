/*
 * Reads what is typed in the number fields of the product forms and names those fields for
 * messages. The column name picks the decimals, the maximum and the reading of an empty field,
 * unless the field still shows its stored value, which then wins over these rules. The label
 * lookup uses the same column names.
 */
#include "produits/nombres_produit.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <cmath>

namespace zolt::produits {

nombres::Saisie lireNombreProduit(const QString& colonne, const QString& texte, const QString& devise, const QVariant& stocke)
{
    // Must come before the column rules: an untouched field returns its stored number with no
    // limit applied, so a "tva" stored as 120 and still shown that way gives 120 despite the
    // maximum of 100. A stored value that is not finite falls through to the typed text.
    if (stocke.isValid() && !stocke.isNull() && texte == texteValeur(stocke)) {
        const double v = StockService::_toDouble(stocke);
        if (std::isfinite(v)) return {true, v, {}};
    }
    if (colonne == QLatin1String("qte_par_gros")) {
        if (texte.trimmed().isEmpty()) return {true, 1, {}};
        return nombres::lireSaisie(texte, {.decimales = 3, .montant = false});
    }
    if (colonne == QLatin1String("qte")) return nombres::lireSaisie(texte, {.decimales = 3, .videVautZero = true, .montant = false});
    if (colonne == QLatin1String("tva")) return nombres::lireSaisie(texte, {.decimales = 2, .maximum = 100, .videVautZero = true, .montant = false});
    if (colonne == QLatin1String("point")) return nombres::lireSaisie(texte, {.decimales = 2, .videVautZero = true, .montant = false});
    if (colonne == QLatin1String("stoc_risque")) return nombres::lireSaisie(texte, {.decimales = 0, .videVautZero = true, .montant = false});
    // Any column not named above lands here and is read as money, the one case that uses `devise`.
    return nombres::lireSaisieMontant(texte, devise, {.videVautZero = true});
}

QString libelleNombreProduit(const QString& colonne)
{
    static const QList<QPair<QString, QString>> libelles = {
        {QStringLiteral("pa"), QStringLiteral("Coût de revient")},
        {QStringLiteral("pv"), QStringLiteral("Prix de vente")},
        {QStringLiteral("prix_gros"), QStringLiteral("Prix de gros")},
        {QStringLiteral("remise"), QStringLiteral("Remise programmée")},
        {QStringLiteral("tva"), QStringLiteral("% TVA")},
        {QStringLiteral("qte"), QStringLiteral("Quantité actuelle")},
        {QStringLiteral("qte_par_gros"), QStringLiteral("Nombre d'unités par gros")},
        {QStringLiteral("point"), QStringLiteral("Points de fidélité")},
        {QStringLiteral("stoc_risque"), QStringLiteral("Stock minimum")}};
    for (const auto& [c, l] : libelles)
        if (c == colonne) return l;
    // An unlisted column is its own label, so a message always has a name to show.
    return colonne;
}
}
