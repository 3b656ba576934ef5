// The sales report of a month (detail, administrator, two currencies, deleted lines and
// payments) at 10,000 and 100,000 sale lines: the data (named queries, grouping, totals) and the
// landscape PDF read from the tables and written as its pages come, with the pages written and
// its own peak memory (against 150 MB) beside the raw statements'. Times should grow linearly
// with the lines.
#include "demarrage/reinitialisation.h"
#include "historique/requetes_rapports.h"
#include "historique/sales_report_service.h"
#include "mesures.h"
#include "services/database_service.h"
#include "services/pdf/rendu_pdf.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace zolt;

namespace {

// A program home holding a month of sales: one line in 50 deleted, one in 10 paid later.
struct Donnees {
    QTemporaryDir dossier;
    int lignes = 0;
    void remplir(int n)
    {
        if (lignes == n) return;
        lignes = n;
        const QString base = dossier.path() + QStringLiteral("/%1").arg(n);
        qputenv("XDG_DATA_HOME", (base + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (base + "/config").toUtf8());
        reinitialiserServices();
        auto& p = PreferencesService::instance();
        for (const auto& [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"role", "Admin"}, {"nom", "Agent"},
                                                                {"entreprise", "Boutique"}, {"devise", "FC"}, {"taux", "2800"}})
            p.setString(k, v);
        auto& d = DatabaseService::instance();
        d.ouvrirSynchrone();
        d.transaction([n](Transaction& t) {
            auto& db = t.db();
            for (int i = 0; i < n; ++i)
                db.execute(QStringLiteral("INSERT INTO ventes (produit, qte, pa, pv, remise, tva, tot_pv, devise, date_operation, heure, client,"
                                          " facture, idm, id_suc, status, id_user, delete_user, delete_time) VALUES (?,?,?,?,?,0,?,?,?,?,?,?,'M1',"
                                          "'S1',?,'a@x.cd',?,?)"),
                           {QStringLiteral("Produit %1").arg(i % 500), 1 + i % 5, 600.0 + i % 40, 1000.0 + i % 70, double(i % 3), (1000.0 + i % 70) * (1 + i % 5),
                            i % 7 ? QStringLiteral("FC") : QStringLiteral("USD"), QStringLiteral("2026-03-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                            QStringLiteral("10:00"), QStringLiteral("Client %1").arg(i % 900), QStringLiteral("F%1").arg(i / 3),
                            i % 50 ? QStringLiteral("0") : QStringLiteral("1"), i % 50 ? QString() : QStringLiteral("Agent"),
                            i % 50 ? QString() : QStringLiteral("2026-03-20 à 10:00")});
            for (int i = 0; i < n / 10; ++i)
                db.execute(QStringLiteral("INSERT INTO journaliers (montant, devise, client, facture, date_operation, idm, id_suc, status) VALUES "
                                          "(?,?,?,?,?,'M1','S1','0')"),
                           {250.0, i % 7 ? QStringLiteral("FC") : QStringLiteral("USD"), QStringLiteral("Client %1").arg(i % 900),
                            QStringLiteral("F%1").arg(i), QStringLiteral("2026-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))});
        });
    }
};

Donnees& donnees()
{
    static Donnees d;
    return d;
}

const SelectionRapportVentes selection{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"), QString(), QStringLiteral("tous"),
                                       QStringLiteral("S1"), QStringLiteral("Centre")};

SalesReportData assembler()
{
    SourceRapportsLocale source(DatabaseService::instance());
    auto tache = SalesReportService::assembler(selection, source);
    return bench::executer(std::move(tache));
}

void Donnees_(benchmark::State& state)
{
    donnees().remplir(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(assembler());
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
}

// The document as the program makes it on the device: the sold lines read a row at a time from
// the tables and the pages written to a file as they come. The peak is the report's own, from
// the memory held before it.
void Document(benchmark::State& state)
{
    donnees().remplir(int(state.range(0)));
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("rapport.pdf"));
    bench::repartirPointeMemoire();
    const double depart = bench::memoireMo();
    for (auto _ : state) {
        SourceRapportsLocale source(DatabaseService::instance());
        const SalesReportData d = bench::executer(SalesReportService::assemblerEnFlux(selection, source, DatabaseService::instance()));
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        SalesReportService::ecrireDocument(f, d);
    }
    // The peak is read before the check below loads the document to count its pages.
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
    state.counters["depart_Mo"] = depart;
    state.counters["cible_Mo"] = 150;
    QFile f(chemin);
    f.open(QIODevice::ReadOnly);
    const QByteArray pdf = f.readAll();
    RenduPdf r;
    r.ouvrirOctets(pdf);
    state.counters["pages"] = r.pages();
    state.counters["Mo_pdf"] = double(pdf.size()) / (1024 * 1024);
}

// The statements the document reads (sold lines, payments, deleted lines), alone on the sqlite3
// handle with every column of every row walked: the raw twin of the document.
void DocumentBrut(benchmark::State& state)
{
    donnees().remplir(int(state.range(0)));
    const QList<QByteArray> args{"M1", "S1", "2026-03-01", "2026-03-31"};
    QList<QByteArray> sql;
    for (const char* nom : {"ventes_detail", "avances_periode", "ventes_supprimees_detail"}) sql << requetes_rapports::sql(QLatin1String(nom), 4)->toUtf8();
    bench::repartirPointeMemoire();
    const double depart = bench::memoireMo();
    bench::Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = 0;
            for (const QByteArray& q : sql) n += bench::lignesBrutes(q, args);
        });
    bench::rapporterP95(state, c, 0, n);
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
    state.counters["depart_Mo"] = depart;
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int n : {10'000, 100'000}) {
        benchmark::RegisterBenchmark("rapport des ventes, données", Donnees_)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark("rapport des ventes, PDF", Document)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("rapport des ventes, PDF (sqlite3 brut)", DocumentBrut)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
