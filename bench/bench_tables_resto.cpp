// The restaurant's tables and a table's order at the size of a busy house: 300 open tables among
// 200,000 sale lines, 50,000 products and a year of paid lines with their waiters. Each figure is
// the 95th percentile of its runs in milliseconds, beside the same reads on raw sqlite3: the tables
// screen's load with its tile totals (one grouped query per load, target under 20 ms) beside the
// 300 per-table queries it replaces, a keystroke in its search (no query), a page of the order
// screen, its search, and a year's synthesis per waiter.
#include "donnees_resto.h"
#include "components/feuille_bas.h"
#include "plateforme/horloge.h"
#include "restaurant/commande_table.h"
#include "restaurant/rapport_ventes_serveur.h"
#include "restaurant/tables_screen.h"
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;

namespace {

// The titles registered in main state 300 tiles and 50,000 products as fixed text, so they
// describe a run only at these default sizes.
const bench::resto::Taille taille{bench::taille("ZOLT_BENCH_PRODUITS", 50'000), 300, 10, bench::taille("ZOLT_BENCH_LIGNES", 200'000), 0, 20};
// Words grow letter by letter as a user types them, then come barcodes and bare digits. The
// searches take them in turn with i % 12.
const QStringList frappes{"p", "po", "pou", "poul", "poulet", "b", "bi", "biè", "B12", "B123", "1", "12"};

struct Maison {
    QTemporaryDir dossier;
    Maison()
    {
        // M1 and S1 come back as the arguments of each raw statement below. Should they differ
        // from the signed-in values, the two sides of a comparison would no longer read the same
        // rows.
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"id", "U7"}, {"nom", "Kasa"}, {"devise", "FC"}, {"secteur", "RESTAURANT"}});
        bench::resto::remplir(taille);
    }
};

Maison& maison()
{
    // One house serves all the benchmarks. It is filled on the first call, which each of them
    // makes before measuring.
    static Maison m;
    return m;
}

void ChargementTables(benchmark::State& state)
{
    maison();
    TablesScreen e;
    // A first load outside the measure, so the timed ones are reloads of a screen that already
    // holds its tables.
    bench::executer(e._fetchTables(true));
    bench::resto::mesurerChaque(state, 20, [&e](int) {
        bench::executer(e._fetchTables(true));
        return e.nombreTables();
    });
    // Reports one tile's total beside the times, which shows that the totals were really loaded.
    state.counters["total_T1"] = e.total(QStringLiteral("T1"));
}

void TotauxGroupesBruts(benchmark::State& state)
{
    maison();
    bench::resto::mesurerChaque(state, 0, [](int) {
        // COALESCE keeps lines without tax or discount: one null term would make the whole
        // expression null, and SUM would skip that line. A line of 50 with a null tax and a
        // discount of 5 counts for 45.
        return bench::lignesBrutes("SELECT tableid, SUM(tot_pv + COALESCE(tva,0) - COALESCE(remise,0)) AS total FROM ventes WHERE status = 3 AND idm = ? "
                                   "AND id_suc = ? AND tableid IS NOT NULL GROUP BY tableid",
                                   {"M1", "S1"});
    });
}

void TotauxParTableBruts(benchmark::State& state)
{
    maison();
    bench::resto::mesurerChaque(state, 0, [](int) {
        int n = 0;
        // An aggregate without GROUP BY returns one row even when nothing matches, so n comes to
        // the number of tables whatever they hold.
        for (int t = 1; t <= taille.tables; ++t)
            n += bench::lignesBrutes("SELECT SUM(tot_pv + COALESCE(tva,0) - COALESCE(remise,0)) AS total FROM ventes WHERE status = 3 AND idm = ? AND id_suc = ? "
                                     "AND tableid = ?",
                                     {"M1", "S1", bench::resto::iuTable(t)});
        return n;
    });
}

void FrappeTables(benchmark::State& state)
{
    maison();
    TablesScreen e;
    bench::executer(e._fetchTables(true));
    auto* champ = e.findChild<QLineEdit*>(QStringLiteral("rechercheTable"));
    bench::resto::mesurerChaque(state, 0, [&](int i) {
        // The text alternates, because QLineEdit signals a change only when the new text differs
        // from the old one.
        if (champ) champ->setText(i % 2 ? QStringLiteral("serveur 1") : QStringLiteral("table 2"));
        // Called directly, so the filter runs within the measure whether or not the field was
        // found and whatever its signal starts.
        e._filterTables();
        return e.tablesAffichees().size();
    });
}

const restaurant::TableCommande tableUne{QStringLiteral("T1"), QStringLiteral("Table 1"), QStringLiteral("Serveur 0"), false};

void PageCommande(benchmark::State& state)
{
    maison();
    // Walks the first fifty pages and then starts again.
    bench::resto::mesurerChaque(state, 0, [](int i) { return bench::executer(restaurant::commande::page(tableUne, i % 50)).size(); });
}

void PageCommandeBrute(benchmark::State& state)
{
    maison();
    bench::resto::mesurerChaque(state, 0, [](int i) {
        // The offset follows the same fifty pages: i = 3 skips 60 rows and i = 49 skips 980.
        // SQLite still has to step over the skipped rows, so later pages cost a little more.
        return bench::lignesBrutes("SELECT * FROM produits WHERE status = '0' AND nature != 'Consommable' AND idm = ? AND id_suc = ? "
                                   "ORDER BY qte DESC, produit COLLATE NOCASE ASC LIMIT 20 OFFSET ?",
                                   {"M1", "S1", QByteArray::number(20 * (i % 50))});
    });
}

void RechercheCommande(benchmark::State& state)
{
    maison();
    bench::resto::mesurerChaque(state, 0,
                                [](int i) { return bench::executer(restaurant::commande::rechercher(tableUne, frappes[i % frappes.size()])).size(); });
}

void RechercheCommandeBrute(benchmark::State& state)
{
    maison();
    bench::resto::mesurerChaque(state, 0, [](int i) {
        // Lowered here because the statement compares with LOWER() on the column side; B12 is
        // searched as b12.
        const QByteArray bas = frappes[i % frappes.size()].toLower().toUtf8();
        // The two plain marks take numbers 1 and 2, so ?3 is the pattern found anywhere and ?4 the
        // prefix, each used twice but bound once. For pou they are %pou% and pou%. Names starting
        // with the word rank first, then barcodes starting with it, then the rest.
        return bench::lignesBrutes("SELECT * FROM produits WHERE status = '0' AND nature != 'Consommable' AND idm = ? AND id_suc = ? AND (LOWER(produit) LIKE ?3 "
                                   "OR LOWER(barcode) LIKE ?3) ORDER BY CASE WHEN LOWER(produit) LIKE ?4 THEN 1 WHEN LOWER(barcode) LIKE ?4 THEN 2 ELSE 3 END, "
                                   "produit COLLATE NOCASE ASC LIMIT 200",
                                   {"M1", "S1", "%" + bas + "%", bas + "%"});
    });
}

void SyntheseAnnee(benchmark::State& state)
{
    maison();
    QWidget fenetre;
    auto* r = new RapportVentesServeur(new FeuilleBas(&fenetre, 0.92, QStringLiteral("feuilleRapport")));
    // The same two dates bound the raw statement below, which includes the first and excludes the
    // second: exactly the year 2025.
    bench::resto::mesurerChaque(state, 0,
                                [r](int) { return bench::executer(r->_runQuery(true, QStringLiteral("2025-01-01"), QStringLiteral("2026-01-01"))).size(); });
}

void SyntheseAnneeBrute(benchmark::State& state)
{
    maison();
    bench::resto::mesurerChaque(state, 0, [](int) {
        // Returns single lines sorted by waiter and sums nothing, so this figure covers the
        // reading and the sort alone. The end bound is strict, so a text such as 2025-12-31 23:59
        // is still taken.
        return bench::lignesBrutes("SELECT serveur, produit, qte, qte_vente, pv, remise, devise, date_operation FROM ventes WHERE status = '0' AND idm = ? "
                                   "AND id_suc = ? AND date_operation >= ? AND date_operation < ? ORDER BY serveur",
                                   {"M1", "S1", "2025-01-01", "2026-01-01"});
    });
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fixes the application's clock before any screen is built, so what depends on the current
    // time is the same from one run to the next.
    Horloge::fixer(QDateTime(QDate(2026, 1, 10), QTime(12, 30)));
    bench::enregistrerMs("tables, chargement et totaux des 300 tuiles (cible p95 < 20 ms)", ChargementTables, 40);
    bench::enregistrerMs("tables, totaux des tuiles, sqlite3 brut, une requête groupée", TotauxGroupesBruts, 40);
    // Fewer runs than its neighbours, since each one sends 300 statements.
    bench::enregistrerMs("tables, totaux des tuiles, sqlite3 brut, 300 requêtes", TotauxParTableBruts, 10);
    bench::enregistrerMs("tables, une frappe dans la recherche (aucune requête)", FrappeTables, 60);
    bench::enregistrerMs("commande, une page de 20 produits sur 50 000", PageCommande, 60);
    bench::enregistrerMs("commande, une page de 20 produits, sqlite3 brut", PageCommandeBrute, 60);
    // 36 is a multiple of the twelve words in frappes; another count could weigh some words more
    // than others in the percentile.
    bench::enregistrerMs("commande, recherche dans 50 000 produits", RechercheCommande, 36);
    bench::enregistrerMs("commande, recherche, sqlite3 brut", RechercheCommandeBrute, 36);
    bench::enregistrerMs("rapport serveurs, synthèse d'une année", SyntheseAnnee, 5);
    bench::enregistrerMs("rapport serveurs, synthèse d'une année, sqlite3 brut", SyntheseAnneeBrute, 5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
