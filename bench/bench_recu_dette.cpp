// The debt payment receipt of a customer who still owes 5,000 invoices: the time to lay it out,
// its pages (a roll longer than a PDF page may be goes on over several) and the memory it takes,
// beside a receipt of 20 invoices.
#include "clients/recu_dette.h"
#include "mesures.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

DonneesRecuDette recu(int factures)
{
    DonneesRecuDette d;
    d.entreprise = QStringLiteral("Boutique Centrale");
    d.succursale = QStringLiteral("Limete");
    d.agent = QStringLiteral("Agent");
    d.client = QStringLiteral("Client 7");
    d.date = QStringLiteral("04/03/2026 10:20");
    d.mode = QStringLiteral("Cash");
    d.devise = QStringLiteral("FC");
    d.montant = 23000;
    for (int i = 0; i < factures; ++i)
        d.factures << QVariantMap{{"facture", QStringLiteral("F-%1").arg(i)}, {"total", 1000.0 + i}, {"paye", 100.0}, {"reste", 900.0 + i},
                                  {"devise", i % 3 ? QStringLiteral("FC") : QStringLiteral("USD")}, {"date", "2026-01-01"}};
    return d;
}

// Pages of a PDF, counted from its page objects.
int pages(const QByteArray& pdf) { return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type/Page\n")); }

void Recu(benchmark::State& state, int factures)
{
    static QTemporaryDir dossier;
    bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"devise", "FC"}});
    const DonneesRecuDette d = recu(factures);
    Chrono c;
    QByteArray pdf;
    for (auto _ : state) c.mesurer([&] { pdf = construireRecuDette(d); });
    state.counters["p95_ms"] = c.p95();
    state.counters["pages"] = pages(pdf);
    state.counters["octets"] = double(pdf.size());
    state.counters["memoire_max_mo"] = bench::pointeMemoireMo();
    // ZOLT_BENCH_PDF=folder keeps the last receipt, to look at it.
    if (const QString sortie = qEnvironmentVariable("ZOLT_BENCH_PDF"); !sortie.isEmpty()) {
        QFile f(sortie + QStringLiteral("/recu_dette_%1.pdf").arg(factures));
        if (f.open(QIODevice::WriteOnly)) f.write(pdf);
    }
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("reçu de dette, 20 factures impayées", Recu, 20)->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("reçu de dette, 5 000 factures impayées", Recu, 5000)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
