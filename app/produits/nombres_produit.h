#pragma once
#include "services/nombres.h"
#include <QString>
#include <QVariant>

namespace zolt::produits {

// How each number of the product forms is typed, by its column: the prices, the wholesale price
// and the preset discount are money of the product's currency; "tva" a rate of at most 100, to
// the hundredth; "qte" and "qte_par_gros" quantities to the thousandth (an empty pack holds one,
// 0 is no pack); "point" loyalty points to the hundredth; "stoc_risque" a whole number. Other
// empty fields read 0.
//
// `stocke`, when given, is the value the form was filled with: while the field still shows it,
// that value stands as it is, for a cost of several decimals the form did not change.
nombres::Saisie lireNombreProduit(const QString& colonne, const QString& texte, const QString& devise, const QVariant& stocke = QVariant());

// The label of the column's field, for the refusal ("Prix de vente : ...").
QString libelleNombreProduit(const QString& colonne);
}
