#pragma once
#include "components/ecran_module.h"
#include "inventaire/carte_inventaire.h"
#include "services/sqlite_db.h"
#include <QDateTime>
#include <qcoro/qcorotask.h>

class QComboBox;
class QStandardItemModel;

namespace zolt {

// The branch's lots that expired or expire within the chosen horizon and still hold stock, and
// the products with an expiry date of their own but no lot, earliest first.
class ExpiredProductsScreen : public EcranModule {
    Q_OBJECT
public:
    explicit ExpiredProductsScreen(QWidget* parent = nullptr);

    // The rows (barcode, produit, numero_lot, date_expiration, restant) of the local tables
    // whose date falls on or before `limite`.
    static Lignes lotsExpirantsLocaux(const QString& idm, const QString& idSuc, const QDate& limite);
    // Whole days from `maintenant` to the start of the expiry day, truncated toward zero;
    // 9999 for a date that cannot be read.
    static int joursRestants(const QString& date, const QDateTime& maintenant);
    static QColor couleurUrgence(int jours);
    static QString libelleUrgence(int jours);
    // 3 -> "3", 2.5 -> "2.50".
    static QString quantite(double q);

    QCoro::Task<> _charger();
    void choisirHorizon(int jours);
    int horizon() const { return _horizon; }
    bool chargement() const { return _chargement; }
    const Lignes& lignes() const { return _lignes; }
    QStandardItemModel* modele() const { return _modele; }

private:
    QStandardItemModel* _modele;
    carte::Pages _pages;
    QComboBox* _choixHorizon;
    Lignes _lignes;
    int _horizon = 90;
    bool _chargement = true;
    int _generation = 0;
};
}
