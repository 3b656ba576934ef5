/*
 * Every value written here is computed from a row index, with no randomness, so the same sizes
 * give the same rows and runs stay comparable. The small text helpers are the joins between
 * tables: products, sale lines and movements share a barcode built by one function, and tables and
 * sale lines share a table key built by another. The filling step writes through the shared
 * database object and then counts the rows. The timing helper inserts nothing itself, so the data
 * its callback reads must be in place before it runs.
 */
#pragma once
// A restaurant branch at a benchmark's size, written straight through sqlite3: its products, its
// tables with their open lines, a year of paid lines carrying their waiters, and stock movements.
#include "mesures.h"
#include <QDate>
#include <QString>
#include <utility>

namespace zolt::bench::resto {

// The row builders take remainders by `produits`, `tables` and `serveurs`, so these must be at
// least 1 whenever rows that use them are written; `mouvements` may stay at 0.
struct Taille {
    int produits = 2000;
    int tables = 300;
    int lignesOuvertesParTable = 10;
    int lignes = 200'000;   // every sale line, open ones included
    int mouvements = 0;
    int serveurs = 20;
};

inline QByteArray codeProduit(int p) { return "B" + QByteArray::number(p); }
// The dish repeats every ten products but the number keeps the name unique: 7 and 17 give "Salade
// 7" and "Salade 17".
inline QByteArray nomProduit(int p)
{
    static const char* const plats[] = {"Poulet braisé", "Poisson grillé", "Brochette", "Fanta", "Coca", "Riz", "Frites", "Salade", "Jus", "Bière"};
    return QByteArray(plats[p % 10]) + ' ' + QByteArray::number(p);
}
inline QByteArray nomServeur(int s) { return "Serveur " + QByteArray::number(s); }
inline QByteArray iuTable(int t) { return "T" + QByteArray::number(t); }

// Times `lire(run)` once per run of the benchmark and reports its p95 against the target (none
// when 0) with the rows the last run read.
template <class F> void mesurerChaque(benchmark::State& state, double cible, F&& lire)
{
    Chrono c;
    qint64 n = 0;
    int i = 0;
    // The callback gets 0, 1, 2… so it can vary what it reads from run to run; `n` is overwritten
    // each time, not summed.
    for (auto _ : state) c.mesurer([&] { n = lire(i++); });
    rapporterP95(state, c, cible, n);
}

inline void remplir(const Taille& n)
{
    bdd().transaction([&n](Transaction&) {
        insererBrut("INSERT INTO produits (id, produit, barcode, nature, pa, pv, tva, devise, id_categorie, idm, id_suc, status, qte) "
                    "VALUES (?1, ?2, ?3, ?4, 500, 1000, 0, 'FC', ?5, 'M1', 'S1', '0', ?6)",
                    n.produits, [](sqlite3_stmt* st, int i) {
                        // Row indexes start at 0 but product ids start at 1, as the sale lines and
                        // movements below expect.
                        const int p = i + 1;
                        sqlite3_bind_int(st, 1, p);
                        lierTexte(st, 2, nomProduit(p));
                        lierTexte(st, 3, codeProduit(p));
                        lierTexte(st, 4, p % 3 ? QByteArray("Produit") : QByteArray("Plat"));
                        lierTexte(st, 5, p % 2 ? QByteArray("CUISINE") : QByteArray("BOISSON"));
                        sqlite3_bind_int(st, 6, 50 + p % 100);
                    });
        insererBrut("INSERT INTO tbl (nom_tbl, iu, serveur, idm, id_suc, status) VALUES (?1, ?2, ?3, 'M1', 'S1', '0')", n.tables,
                    [&n](sqlite3_stmt* st, int i) {
                        lierTexte(st, 1, "Table " + QByteArray::number(i + 1));
                        lierTexte(st, 2, iuTable(i + 1));
                        lierTexte(st, 3, nomServeur(i % n.serveurs));
                    });
        // With the defaults, 300 × 10 = 3000 lines are open and 197,000 are paid. `lignes` has to
        // be at least this product, or the tables get fewer open lines than asked.
        const int ouvertes = n.tables * n.lignesOuvertesParTable;
        // Open lines first (status 3 on a table), then the paid ones spread over 2025.
        insererBrut("INSERT INTO ventes (produit, id_produit, barcode, nature, qte, qte_par_gros, qte_vente, pv, pa, tot_pv, tot_pa, tva, remise, devise, "
                    "categorie_resto, print_resto, status, tableid, serveur, facture, idm, id_suc, iu, date_operation) "
                    "VALUES (?1, ?2, ?3, 'Plat', 2, 2, 2, 1000, 500, 2000, 1000, 0, 0, 'FC', 'CUISINE', 'no', ?4, ?5, ?6, ?7, 'M1', 'S1', ?8, ?9)",
                    n.lignes, [&n, ouvertes](sqlite3_stmt* st, int i) {
                        const int p = 1 + i % n.produits;
                        const bool ouverte = i < ouvertes;
                        // Going round the tables gives each one exactly its share of open lines:
                        // indexes 0 and 300 both fall on T1 when there are 300 tables.
                        const int table = 1 + i % n.tables;
                        lierTexte(st, 1, nomProduit(p));
                        sqlite3_bind_int(st, 2, p);
                        lierTexte(st, 3, codeProduit(p));
                        // Paid lines keep a table key too, so the status, not `tableid`, tells
                        // open lines from paid ones.
                        lierTexte(st, 4, ouverte ? QByteArray("3") : QByteArray("0"));
                        lierTexte(st, 5, iuTable(table));
                        lierTexte(st, 6, nomServeur(i % n.serveurs));
                        // Twenty consecutive indexes share an invoice: with the defaults the first
                        // paid line, 3000, opens F150, which runs to 3019.
                        lierTexte(st, 7, ouverte ? QByteArray("U7") : "F" + QByteArray::number(i / 20));
                        lierTexte(st, 8, "L" + QByteArray::number(i));
                        lierTexte(st, 9, QDate(2025, 1, 1).addDays(i % 365).toString(Qt::ISODate).toUtf8());
                    });
        insererBrut("INSERT INTO entre_sorties (produit, barcode, qte, operation, pa, pv, idm, id_suc, status, iu, date_operation) "
                    "VALUES (?1, ?2, ?3, ?4, 500, 1000, 'M1', 'S1', '0', ?5, ?6)",
                    n.mouvements, [&n](sqlite3_stmt* st, int i) {
                        const int p = 1 + i % n.produits;
                        lierTexte(st, 1, nomProduit(p));
                        lierTexte(st, 2, codeProduit(p));
                        // Each group of four movements is one exit of 2 followed by three entries
                        // of 10. The quantity on the product row is set independently and does not
                        // add up from these.
                        sqlite3_bind_int(st, 3, i % 4 ? 10 : 2);
                        lierTexte(st, 4, i % 4 ? QByteArray("Entree") : QByteArray("Sortie"));
                        lierTexte(st, 5, "M" + QByteArray::number(i));
                        lierTexte(st, 6, QDate(2025, 1, 1).addDays(i % 365).toString(Qt::ISODate).toUtf8());
                    });
    });
    // A statement that did not prepare writes nothing: say so rather than measure an empty house.
    for (const auto& [table, attendu] : {std::pair{"produits", n.produits}, std::pair{"tbl", n.tables}, std::pair{"ventes", n.lignes},
                                         std::pair{"entre_sorties", n.mouvements}}) {
        const int lu = bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
        // Only a shortfall aborts the run; rows already present count towards the total.
        if (lu < attendu) qFatal("%s: %d lignes au lieu de %d", table, lu, attendu);
    }
}
}
