#pragma once
#include "produits_financiers/catalogue_produits.h"

namespace zolt {

// A product catalogue of the cooperative (savings or credit): the catalogue screen on the
// merchant's table (no branch, `delete_status` as its flag), with its own form and texts, kept
// on this device and exchanged with the server only from its menu. Its return replaces it with
// a new home.
class ProduitsCoopecScreen : public CatalogueProduitsScreen {
    Q_OBJECT
public:
    ProduitsCoopecScreen(ReglagesCatalogue reglages, QWidget* parent = nullptr);

    // Waits for the database, then reloads the rows on display.
    QCoro::Task<> _refreshProduits();
    // For readers and tests.
    const Lignes& produits() const { return CatalogueProduitsScreen::produits; }
};

class ProduitEpargneCoopecScreen : public ProduitsCoopecScreen {
    Q_OBJECT
public:
    explicit ProduitEpargneCoopecScreen(QWidget* parent = nullptr);
    static ReglagesCatalogue reglagesEpargneCoopec();
};

class ProduitCreditCoopecScreen : public ProduitsCoopecScreen {
    Q_OBJECT
public:
    explicit ProduitCreditCoopecScreen(QWidget* parent = nullptr);
    static ReglagesCatalogue reglagesCreditCoopec();
};
}
