#pragma once
// What the large downloads' checks receive, made alike by the tests and the benchmarks: the
// server's sale lines of another device and products of a branch, and products here with a long
// journal. Plain Qt and SQL.
#include "services/sqlite_db.h"
#include <QJsonObject>
#include <QList>
#include <QString>

namespace zolt::test {

// Products BC0000 on of branch S1 (`n` of them), each with `entrees` entries of `qte` in its
// journal and the stock they make.
inline void produitsAvecJournal(SqliteDb& db, int n, int entrees, double qte)
{
    db.exec(QStringLiteral("BEGIN"));
    db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < ?1 - 1) "
                              "INSERT INTO produits (produit, barcode, qte, pa, pv, nature, idm, id_suc, status, etat) "
                              "SELECT 'Article ' || i, printf('BC%04d', i), ?2, 1, 2, 'Produit', 'M1', 'S1', '0', 'ok' FROM k"),
               {n, entrees * qte});
    db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < ?1 - 1) "
                              "INSERT INTO entre_sorties (produit, barcode, qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
                              "SELECT 'Article ' || (i % ?2), printf('BC%04d', i % ?2), ?3, 'Entree', '0', 'M1', 'S1', 'E' || i, 'E' || i, "
                              "'2026-01-02', 'ok' FROM k"),
               {n * entrees, n, qte});
    db.exec(QStringLiteral("COMMIT"));
}

// `n` sale lines of another device of branch S1, sold on `jour` at 2 USD: each its own key
// (VR000000 on), of 500 products (BC0000 to BC0499), four to an invoice, a line in ten on one of
// seven tables (whose takings the database keeps per table).
inline QList<QJsonObject> ventesDUnAutreAppareil(int n, const QString& jour)
{
    QList<QJsonObject> l;
    l.reserve(n);
    for (int i = 0; i < n; ++i) {
        QJsonObject o{{"iu", QStringLiteral("VR%1").arg(i, 6, 10, QLatin1Char('0'))},
                      {"produit", QStringLiteral("Article %1").arg(i % 500)},
                      {"barcode", QStringLiteral("BC%1").arg(i % 500, 4, 10, QLatin1Char('0'))},
                      {"qte", 1},
                      {"pv", 2},
                      {"pa", 1},
                      {"tot_pv", 2},
                      {"devise", "USD"},
                      {"status", "0"},
                      {"nature", "Produit"},
                      {"operation", "Sortie"},
                      {"facture", QStringLiteral("F%1").arg(i / 4)},
                      {"idm", "M1"},
                      {"id_suc", "S1"},
                      {"date_operation", jour}};
        if (i % 10 == 0) o.insert(QStringLiteral("tableid"), QStringLiteral("T%1").arg(i % 7));
        l << o;
    }
    return l;
}

// `n` products of branch S1 as the server holds them, each of its own key and barcode (PR000000
// and P000000 on) with a stock the server counts, 1 to 7.
inline QList<QJsonObject> produitsDuServeur(int n)
{
    QList<QJsonObject> l;
    l.reserve(n);
    for (int i = 0; i < n; ++i)
        l << QJsonObject{{"iu", QStringLiteral("PR%1").arg(i, 6, 10, QLatin1Char('0'))},
                         {"barcode", QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'))},
                         {"produit", QStringLiteral("Article %1").arg(i)},
                         {"qte", i % 7 + 1},
                         {"pa", 1},
                         {"pv", 2},
                         {"nature", "Produit"},
                         {"status", "0"},
                         {"idm", "M1"},
                         {"id_suc", "S1"}};
    return l;
}
}
