#pragma once
#include <QList>
#include <QPair>
#include <QString>

class QWidget;

namespace zolt {

// The repair of category references: products and sales that name their category by its name
// get the category's server number instead, so lookups by category find them.
namespace categories_catalogue {

// Counts per category name, in the order the names were met.
using Compteur = QList<QPair<QString, int>>;

struct Bilan {
    int categories = 0;
    int produits = 0;
    int ventes = 0;
    Compteur parProduit;
    Compteur parVente;
};

// Rewrites the merchant's rows (every branch, every status), each by its own statement through
// the gateway, so each is marked for upload; rows rewritten before a failure stay rewritten.
Bilan reparer(const QString& idm);
// Creates the two indexes on (id_categorie, idm) when missing; never throws.
void optimiserBase();
// The report text of the dialog.
QString texteBilan(const Bilan& b);
// The report dialog ("Terminée"); returns at once.
void afficherBilan(QWidget* ecran, const Bilan& b);
}
}
