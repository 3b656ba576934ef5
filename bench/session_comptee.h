#pragma once
// A session of counts for the inventory benchmarks, each one more than its product's stock as the
// count screen shows it (its page lays the opening balance and recomputes the stock first), saved
// as the clerk types them.
#include "mesures.h"
#include "inventaire/inventaire_service.h"
#include "services/database_service.h"
#include "services/stock_service.h"
#include <QPair>
#include <QStringList>
#include <sqlite3.h>
#include <functional>

namespace zolt::bench {

inline QString sessionComptee(InventaireService& inventaire, const QStringList& codes, const QString& idSuc, const QString& idm)
{
    const QString session = executer(inventaire.creer(QStringLiteral("2026-12-15"), idSuc, QStringLiteral("Bench")));
    QList<QPair<QString, double>> stocks;
    bdd().transaction([&](Transaction& t) {
        for (const QString& bc : codes) {
            StockService::ensureReportInitial(t, bc, idSuc, idm);
            stocks << qMakePair(bc, StockService::recomputeProduit(t, bc, idSuc, idm).value_or(0));
        }
    });
    for (const auto& [bc, stock] : stocks) executer(inventaire.sauverLigne(session, bc, idSuc, QStringLiteral("P"), stock + 1, 1.0, stock));
    return session;
}

// The floor of a validation, on sqlite3: per counted product one movement inserted and its stock
// moved, and the session « INVB » closed, in one transaction, under the program's triggers. The
// statements are prepared once, outside the measure.
class ValidationBrute {
public:
    ValidationBrute(sqlite3* h, const QByteArray& idm, const QByteArray& idSuc) : _h(h)
    {
        sqlite3_prepare_v2(h,
                           "INSERT INTO entre_sorties (produit, barcode, operation, qte, pa, pv, status, idm, id_suc, date_operation, num, iu, new_qte, etat, "
                           "motif, user, id_user, id_produit, provenance, destination, type_entree, numero_facture, fournisseur, devise, numero_lot, "
                           "date_expiration, qte_gros, qte_detail, qte_par_gros) "
                           "VALUES ('P', ?1, 'Inventaire', 1, 1, 0, '0', ?4, ?5, '2026-12-15', ?2, ?3, 0, 'no', 'Inventaire', "
                           "'Agent', 'Agent', '', '', '', '', '', '', '', '', '', 0, 0, 0)",
                           -1, &_mouvement, nullptr);
        sqlite3_prepare_v2(h, "UPDATE produits SET qte = qte + 1, tot_pa = pa * (qte + 1), tot_pv = pv * (qte + 1) WHERE barcode = ?1 AND idm = ?2 AND id_suc = ?3",
                           -1, &_stock, nullptr);
        lierTexte(_mouvement, 4, idm);
        lierTexte(_mouvement, 5, idSuc);
        lierTexte(_stock, 2, idm);
        lierTexte(_stock, 3, idSuc);
    }
    ~ValidationBrute()
    {
        sqlite3_finalize(_mouvement);
        sqlite3_finalize(_stock);
    }
    ValidationBrute(const ValidationBrute&) = delete;
    ValidationBrute& operator=(const ValidationBrute&) = delete;

    // One validation of `n` counts, the k-th on the product `compte(tour, k)`.
    void valider(const char* debut, int tour, int n, const std::function<QString(int, int)>& compte)
    {
        sqlite3_exec(_h, debut, nullptr, nullptr, nullptr);
        for (int k = 0; k < n; ++k) {
            const QByteArray bc = compte(tour, k).toLatin1(), num = "INVB" + QByteArray::number(tour) + "_" + bc;
            lierTexte(_mouvement, 1, bc);
            lierTexte(_mouvement, 2, num);
            lierTexte(_mouvement, 3, num);
            lierTexte(_stock, 1, bc);
            for (sqlite3_stmt* st : {_mouvement, _stock}) {
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_exec(_h, "UPDATE inventaires SET statut = 'valide', etat = 'no' WHERE code = 'INVB'", nullptr, nullptr, nullptr);
        sqlite3_exec(_h, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* _h;
    sqlite3_stmt* _mouvement = nullptr;
    sqlite3_stmt* _stock = nullptr;
};
}
