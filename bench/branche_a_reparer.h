#pragma once
// A branch the start's stock repair has everything to mend in, for the benchmarks of the repair
// and of the whole start.
#include "services/sqlite_db.h"
#include <QString>

namespace zolt::bench {

// `n` products of branch S1 whose cached quantity (99) their journal contradicts: each with
// `mouvements` movements (entries of 2, a quarter of them exits of 1) and a sale of 2; 400 more
// with a negative opening balance over a stock recorded at zero; 300 old open carts; a second
// branch of a few products (the shop's products beside them have no journal). Raw statements:
// the set-up must not dominate the run. Gives the stock each of the `n` products has once
// repaired.
inline int semerBrancheAReparer(SqliteDb& db, int n, int mouvements)
{
    db.exec(QStringLiteral("BEGIN"));
    const auto produits = [&](const QString& suc, const QString& prefixe, int combien) {
        db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1) "
                                  "INSERT INTO produits (produit, barcode, qte, pa, pv, nature, idm, id_suc, status, etat, iu) "
                                  "SELECT 'Article ' || i, printf('%1%07d', i), 99, 1, 2, 'Produit', 'M1', ?2, '0', 'ok', ?2 || '%1' || i FROM k")
                       .arg(prefixe),
                   {combien, suc});
    };
    produits(QStringLiteral("S1"), QStringLiteral("BC"), n);
    produits(QStringLiteral("S1"), QStringLiteral("NG"), 400);
    produits(QStringLiteral("S2"), QStringLiteral("AU"), 150);
    db.execute(QStringLiteral("WITH RECURSIVE m(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM m WHERE j < ?1 - 1) "
                              "INSERT INTO entre_sorties (produit, barcode, qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
                              "SELECT p.produit, p.barcode, CASE WHEN m.j % 4 = 3 THEN 1 ELSE 2 END, CASE WHEN m.j % 4 = 3 THEN 'Sortie' ELSE 'Entree' END, "
                              "'0', p.idm, p.id_suc, 'M' || m.j || p.iu, 'M' || m.j || p.iu, printf('2026-01-%02d', 2 + m.j % 20), 'ok' FROM produits p, m "
                              "WHERE p.produit LIKE 'Article %'"),
               {mouvements});
    db.exec(QStringLiteral("INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, status, nature, idm, id_suc, iu, date_operation, etat) "
                           "SELECT produit, barcode, 2, 2, 4, '0', 'Produit', idm, id_suc, 'V' || iu, '2026-01-25', 'ok' FROM produits WHERE produit LIKE 'Article %'"));
    db.exec(QStringLiteral("INSERT INTO entre_sorties (produit, barcode, qte, new_qte, operation, status, idm, id_suc, iu, num, date_operation, etat, motif) "
                           "SELECT produit, barcode, -4, 0, 'Report initial', '0', idm, id_suc, 'REPINIT_' || barcode || '_' || id_suc, "
                           "'REPINIT_' || barcode || '_' || id_suc, '2026-01-01', 'ok', 'ancien' FROM produits WHERE barcode LIKE 'NG%'"));
    db.exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300) "
                           "INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, status, nature, idm, id_suc, iu, date_operation, etat) "
                           "SELECT 'Article sans fiche', 'SANSFICHE', 1, 2, 2, '3', 'Produit', 'M1', 'S1', 'PANIER' || i, '2026-01-05', 'ok' FROM k"));
    db.exec(QStringLiteral("COMMIT"));
    // Entries of 2 and exits of 1, less the sale of 2.
    const int sorties = mouvements / 4;
    return 2 * (mouvements - sorties) - sorties - 2;
}
}
