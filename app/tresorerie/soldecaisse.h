#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <memory>
#include <qcoro/qcorotask.h>

class QStandardItemModel;

namespace zolt {

namespace carte { struct Pages; }

// "Historique des Soldes Caisse": the branch's opening balances as the server's imports brought
// them, newest day first; each can be deleted. Always the local table.
class SoldeCaisseScreen : public EcranModule {
    Q_OBJECT
public:
    explicit SoldeCaisseScreen(QWidget* parent = nullptr);

    bool chargement() const { return _chargement; }
    const Lignes& soldes() const { return _soldes; }

    QCoro::Task<> _fetchSoldes();
    QCoro::Task<> _confirmDelete(QVariant id);

private:
    Lignes _soldes;
    bool _chargement = true;
    QString _idm, _idsuc;
    QStandardItemModel* _modele = nullptr;
    std::shared_ptr<carte::Pages> _pages;
};
}
