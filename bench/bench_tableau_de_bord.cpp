// The dashboard's figures over a year of a shop's data (100,000 sale lines, two branches, three
// currencies), beside the same statements run through raw sqlite3; the profit load for a year
// and a month; a 365-day, three-currency profit report.
#include "demarrage/reinitialisation.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include "tableau_de_bord/dashboard_stats_service.h"
#include "tableau_de_bord/entretien_dashboard.h"
#include "tableau_de_bord/profit_service.h"
#include "tableau_de_bord/rapport_benefices.h"
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zolt;

namespace {

// 2025 has 365 days, so offsets 0 to 364 from this date run from 2025-01-01 to 2025-12-31 and stay
// inside the year.
const QDate premierJour(2025, 1, 1);
const QStringList devises{QStringLiteral("FC"), QStringLiteral("USD"), QStringLiteral("EUR")};

// The offset wraps: 364 gives 2025-12-31 and 365 gives 2025-01-01 again. Text written year first
// sorts in date order, so SQL can compare it as plain strings.
QString jourNumero(int i) { return premierJour.addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd")); }

// One program home with the year's data, made once for the whole run.
struct Donnees {
    QTemporaryDir dossier;
    Donnees()
    {
        // Both variables are set before the services are reset and the database is opened, so
        // paths derived from XDG lead into the temporary folder and not into the user's own home.
        qputenv("XDG_DATA_HOME", (dossier.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toUtf8());
        reinitialiserServices();
        auto& d = DatabaseService::instance();
        d.ouvrirSynchrone();
        // One transaction holds all 185,000 inserts. Outside it SQLite would commit each row on
        // its own, and filling the tables would take far longer.
        d.transaction([](Transaction& t) {
            auto& db = t.db();
            // Barcodes repeat after 10,000 rows, so each exists once per branch: products 3 and
            // 10003 both carry B3, the first in S1 in FC, the second in S2 in USD. Stock is i %
            // 40, so one product in forty has none.
            for (int i = 0; i < 20'000; ++i)
                db.execute(QStringLiteral("INSERT INTO produits (produit, barcode, pv, pa, qte, devise, idm, id_suc, status) VALUES (?,?,?,?,?,?,?,?,0)"),
                           {QStringLiteral("P%1").arg(i), QStringLiteral("B%1").arg(i % 10'000), 10.0 + i % 50, 6.0 + i % 30, i % 40,
                            devises[i % 3], QStringLiteral("M1"), i < 10'000 ? QStringLiteral("S1") : QStringLiteral("S2")});
            // Totals are worked out from the same terms as price and quantity, so a row agrees
            // with itself. Sale 7 has price 17, quantity 3, tot_pv 51 and tot_pa 18, in USD, on
            // 2025-01-08, in S1.
            for (int i = 0; i < 100'000; ++i)
                db.execute(QStringLiteral("INSERT INTO ventes (produit, pv, qte, remise, tva, tot_pv, tot_pa, devise, date_operation, idm, id_suc, status)"
                                          " VALUES ('x',?,?,0,0,?,?,?,?,?,?,'0')"),
                           {10.0 + i % 20, 1 + i % 5, (10.0 + i % 20) * (1 + i % 5), 6.0 * (1 + i % 5), devises[i % 3], jourNumero(i), QStringLiteral("M1"),
                            i % 2 ? QStringLiteral("S1") : QStringLiteral("S2")});
            // Each barcode gets five entries, 10,000 rows apart. That step is even, so the five
            // share a branch: B7 is only ever entered in S1.
            for (int i = 0; i < 50'000; ++i)
                db.execute(QStringLiteral("INSERT INTO entre_sorties (barcode, pa, qte, operation, date_operation, idm, id_suc, status) VALUES (?,?,?,'Entree',?,?,?,'0')"),
                           {QStringLiteral("B%1").arg(i % 10'000), 5.0, 1 + i % 9, jourNumero(i), QStringLiteral("M1"),
                            i % 2 ? QStringLiteral("S1") : QStringLiteral("S2")});
            for (int i = 0; i < 10'000; ++i)
                db.execute(QStringLiteral("INSERT INTO journaliers (montant, devise, date_operation, idm, id_suc, status) VALUES (?,?,?,?,?,'0')"),
                           {25.0, devises[i % 3], jourNumero(i), QStringLiteral("M1"), i % 2 ? QStringLiteral("S1") : QStringLiteral("S2")});
            for (int i = 0; i < 5'000; ++i)
                db.execute(QStringLiteral("INSERT INTO depenses (montant, devise, type_depense, date_operation, idm, id_suc, status) VALUES (?,?,'Charge',?,?,?,'0')"),
                           {40.0, devises[i % 3], jourNumero(i), QStringLiteral("M1"), i % 2 ? QStringLiteral("S1") : QStringLiteral("S2")});
        });
        // Run once the rows are in: ANALYZE records statistics about the tables as they stand, and
        // SQLite's planner uses them to choose indexes.
        d.execute(QStringLiteral("ANALYZE"));
    }
};

Donnees& donnees()
{
    // Built on the first call and kept until exit. The benchmarks that read the database call this
    // before their timed loop, so filling it is not measured.
    static Donnees d;
    return d;
}

ParametresStats parametres(const QString& idSuc)
{
    // The values are matched to fields by position and are all strings, so two swapped ones would
    // still compile. M1 is the idm of the inserted rows, and the date falls inside their year.
    return {QStringLiteral("M1"), idSuc, QStringLiteral("VENTE EN GROS ET DETAIL"), QStringLiteral("oui"), QStringLiteral("oui"), QStringLiteral("FC"),
            QStringLiteral("2025-06-15")};
}

Lignes parPasserelle(const QString& sql, const QVariantList& args) { return DatabaseService::instance().rawQuery(sql, args); }

void ChargementLocal(benchmark::State& state, const QString& idSuc)
{
    donnees();
    for (auto _ : state) benchmark::DoNotOptimize(DashboardStatsService::calculerLocal(parPasserelle, parametres(idSuc)));
}

// The same statements, prepared and stepped through the raw C API.
void ChargementSqliteBrut(benchmark::State& state, const QString& idSuc)
{
    donnees();
    QList<QPair<QString, QVariantList>> instructions;
    // An untimed pass through the real calculation records each statement with its arguments. The
    // recorder also returns the true rows, so the calculation goes on as it does in a normal load.
    DashboardStatsService::calculerLocal(
        [&](const QString& sql, const QVariantList& args) {
            instructions.append({sql, args});
            return parPasserelle(sql, args);
        },
        parametres(idSuc));
    sqlite3* db = DatabaseService::instance().db().handle();
    std::vector<sqlite3_stmt*> prepares;
    for (const auto& [sql, args] : instructions) {
        sqlite3_stmt* st = nullptr;
        // On failure SQLite leaves st null. It is stored all the same, which keeps prepares and
        // instructions aligned by index; the timed loop skips it.
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        prepares.push_back(st);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < prepares.size(); ++i) {
            sqlite3_stmt* st = prepares[i];
            if (!st) continue;
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(st);
            const auto& args = instructions[int(i)].second;
            for (int a = 0; a < args.size(); ++a) {
                if (args[a].typeId() == QMetaType::QString) {
                    const QByteArray t = args[a].toString().toUtf8();
                    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because t is
                    // destroyed at the end of this block, before the statement is stepped.
                    // Parameters count from 1, hence a + 1.
                    sqlite3_bind_text(st, a + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_int64(st, a + 1, args[a].toLongLong());
                }
            }
            while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(st, 0));
        }
    }
    // Finalizing a null statement does nothing, so the failed ones need no test here.
    for (auto* st : prepares) sqlite3_finalize(st);
}

void ChargementProfit(benchmark::State& state, int jours)
{
    donnees();
    // The last day counts in the period: 31 gives 2025-01-31 and 365 gives 2025-12-31.
    const QDate fin = premierJour.addDays(jours - 1);
    for (auto _ : state) {
        // Declared inside the loop because the charges below are added with +=; an object kept
        // between passes would pile up the totals of earlier ones.
        DonneesProfit d;
        d.jours = profit::agreger(profit::requeteProfit(parPasserelle, QStringLiteral("M1"), {}, premierJour.toString(QStringLiteral("yyyy-MM-dd")),
                                                        profit::finExclue(fin), QStringLiteral("USD")),
                                  QStringLiteral("USD"), d.profit);
        for (const auto& l : profit::requeteCharges(parPasserelle, QStringLiteral("M1"), {}, premierJour.toString(QStringLiteral("yyyy-MM-dd")),
                                                    profit::finExclue(fin), QStringLiteral("USD")))
            d.charges[profit::cleDevise(l.value(QStringLiteral("devise")), QStringLiteral("USD"))] += profit::nombre(l.value(QStringLiteral("total")));
        benchmark::DoNotOptimize(d);
    }
}

void RapportAnnuel(benchmark::State& state)
{
    DonneesRapportBenefices d;
    for (int i = 0; i < 365; ++i) {
        // Days go from newest to oldest: i = 0 is 2025-12-31 and i = 364 is 2025-01-01.
        JourProfit j{premierJour.addDays(364 - i).toString(QStringLiteral("yyyy-MM-dd")), {}};
        for (const auto& dev : devises) {
            j.totaux[dev] = 100.0 + i;
            // Keeps the period's total equal to the sum of its days, 102,930 in each currency.
            d.donnees.profit[dev] += 100.0 + i;
        }
        d.donnees.jours.append(j);
    }
    d.donnees.charges[QStringLiteral("FC")] = 1500;
    d.debut = premierJour;
    d.fin = premierJour.addDays(364);
    d.entreprise = QStringLiteral("Boutique Kasa");
    d.generation = QDateTime(premierJour, QTime(9, 0));
    for (auto _ : state) benchmark::DoNotOptimize(construireRapportBenefices(d));
}

double p95(const std::vector<double>& v)
{
    std::vector<double> t = v;
    std::sort(t.begin(), t.end());
    // With 20 values the index is 19, the largest of them. The empty case is tested first because
    // size() - 1 would wrap around on an unsigned zero.
    return t.empty() ? 0 : t[std::min(t.size() - 1, size_t(t.size() * 0.95))];
}

void enregistrer()
{
    auto avecP95 = [](benchmark::internal::Benchmark* b) {
        // Each of the 20 repetitions yields one mean over 5 iterations, and p95 works on those 20
        // means, not on the 100 single runs.
        b->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(20)->ComputeStatistics("p95", p95)->ReportAggregatesOnly(true);
    };
    avecP95(benchmark::RegisterBenchmark("loadAll local, une succursale", ChargementLocal, QStringLiteral("S1")));
    // The empty string stands for all branches; S1 above restricts the load to one.
    avecP95(benchmark::RegisterBenchmark("loadAll local, toutes les succursales", ChargementLocal, QString()));
    avecP95(benchmark::RegisterBenchmark("mêmes instructions en sqlite3 brut, une succursale", ChargementSqliteBrut, QStringLiteral("S1")));
    avecP95(benchmark::RegisterBenchmark("mêmes instructions en sqlite3 brut, toutes", ChargementSqliteBrut, QString()));
    benchmark::RegisterBenchmark("bénéfices d'une année", ChargementProfit, 365)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bénéfices d'un mois", ChargementProfit, 31)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rapport de 365 jours en trois devises", RapportAnnuel)->Unit(benchmark::kMillisecond);
}
}

int main(int argc, char** argv)
{
    // A platform already chosen in the environment is kept. Otherwise Qt draws offscreen, so no
    // display is needed; this must be set before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    enregistrer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
