#pragma once
// A long write as an import makes it: one worker's transaction that adds a product and then holds
// the database's write lock until `feu` is released.
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include <QSemaphore>
#include <qcoro/qcorotask.h>

namespace zolt::test {

inline QCoro::Task<> importRetenu(QSemaphore* feu)
{
    auto e = ecrireEnFond(DatabaseService::instance().chemin(), [feu](Transaction& t, const RapportEcriture&) {
        t.execute(QStringLiteral("INSERT INTO produits (produit, barcode, qte, nature, idm, id_suc, status) "
                                 "VALUES ('Importé', 'BCImporte', 1, 'Produit', 'M1', 'S1', '0')"));
        feu->acquire();
        return 1;
    });
    co_await std::move(e);
}

inline int produitsImportes()
{
    return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM produits WHERE barcode = 'BCImporte'")).toInt();
}
}
