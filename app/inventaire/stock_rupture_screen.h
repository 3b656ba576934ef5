#pragma once
#include "components/ecran_module.h"
#include "inventaire/carte_inventaire.h"
#include "services/sqlite_db.h"
#include <qcoro/qcorotask.h>

class QStandardItemModel;

namespace zolt {

// The branch's goods whose stock reached their alert level (`stoc_risque`, 3 when it is 0), with
// their purchase and sale values. Local tables, or the server when the device works online.
class StockRuptureScreen : public EcranModule {
    Q_OBJECT
public:
    explicit StockRuptureScreen(QWidget* parent = nullptr);

    // The out-of-stock products of the branch in the local tables.
    static Lignes ruptureLocale(const QString& idm, const QString& idSuc);
    // The lines of one product's card: title, left lines, right lines.
    static carte::Contenu contenu(const QVariantMap& produit);

    QCoro::Task<> _charger();
    bool chargement() const { return _chargement; }
    const Lignes& produits() const { return _produits; }
    QStandardItemModel* modele() const { return _modele; }

private:
    QStandardItemModel* _modele;
    carte::Pages _pages;
    Lignes _produits;
    bool _chargement = true;
};
}
