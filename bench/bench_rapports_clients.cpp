// The three customer lists over 20,000 customers (the administrator's list with this year's
// turnover read from 200,000 sale lines in one grouped pass, the unpaid balances, the customers
// to deliver): time to build each document, its pages and the peak memory of the process.
#include "clients/rapport_clients_listes.h"
#include "demarrage/reinitialisation.h"
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/pdf/rendu_pdf.h"
#include "services/preferences_service.h"
#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

using namespace zolt;

namespace {

// Fills one temporary shop the first time a benchmark needs it, then times the customer reports on
// it. Each benchmark calls remplir() before it reads the customers or the screen, because both are
// empty until then, and does so ahead of the timed loop. The three PDF benchmarks share mesurer(),
// which keeps the last document to count its pages; the turnover benchmark has a loop of its own
// since it yields no PDF. The customer names given to the sale lines match those in the list
// handed to the reports.
struct Donnees {
    QTemporaryDir dossier;
    Lignes clients;
    std::unique_ptr<QWidget> ecran;
    void remplir()
    {
        // The customer list doubles as the "already filled" flag, so later benchmarks reuse the
        // same database and screen.
        if (!clients.isEmpty()) return;
        qputenv("XDG_DATA_HOME", (dossier.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toUtf8());
        reinitialiserServices();
        // The clock is pinned so that a run does not depend on the day it is made; caAnnuel() is
        // given no date.
        Horloge::fixer(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        auto& p = PreferencesService::instance();
        for (const auto& [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"role", "Admin"}, {"nom", "Agent"},
                                                                {"entreprise", "Boutique"}, {"nomsuccursale", "Centre"}, {"devise", "FC"}})
            p.setString(k, v);
        auto& d = DatabaseService::instance();
        d.ouvrirSynchrone();
        d.transaction([](Transaction& t) {
            // 200,000 lines over 20,000 names give each customer 10 lines. As 5 divides 20,000, a
            // customer's lines all fall in the same year: Client 7 has only 2026 lines, the first
            // dated 2026-08-10 for 1007, while Client 10 has only 2025 lines.
            for (int i = 0; i < 200'000; ++i)
                t.db().execute(QStringLiteral("INSERT INTO ventes (produit, qte, tot_pv, remise, tva, client, status, idm, id_suc, date_operation) "
                                              "VALUES ('P', 1, ?, 0, 0, ?, ?, 'M1', 'S1', ?)"),
                               {1000.0 + i % 90, QStringLiteral("Client %1").arg(i % 20'000), i % 4 ? QStringLiteral("0") : QStringLiteral("5"),
                                QStringLiteral("%1-%2-10").arg(i % 5 ? 2026 : 2025).arg(1 + i % 12, 2, 10, QLatin1Char('0'))});
        });
        // Amounts mix debtors and settled customers: Client 0 owes 5000 with 0 paid, Client 5999
        // has a total of 5399 and 5999 paid. Pickup dates run from 1 to 28 March 2026.
        for (int i = 0; i < 20'000; ++i)
            clients << QVariantMap{{"client", QStringLiteral("Client %1").arg(i)},
                                   {"tel", QStringLiteral("+24381%1").arg(i, 7, 10, QLatin1Char('0'))},
                                   {"email", QStringLiteral("client%1@exemple.cd").arg(i)},
                                   {"adresse", QStringLiteral("Avenue %1, Gombe").arg(i % 300)},
                                   {"id_suc", i % 3 ? "S1" : "S2"},
                                   {"montant", 5000.0 + i % 700},
                                   {"montant_paye", double(i % 6000)},
                                   {"description", QStringLiteral("Commande %1").arg(i)},
                                   {"date_depot", "2026-03-01"},
                                   {"date_retrait", QStringLiteral("2026-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                                   {"status_commande", i % 5 ? "ouvert" : "clos"}};
        ecran = std::make_unique<QWidget>();
    }
};

Donnees& donnees()
{
    // Built on first call, from inside a benchmark, so the widget comes after the QApplication it
    // requires.
    static Donnees d;
    return d;
}

template <class F>
void mesurer(benchmark::State& state, F&& f)
{
    donnees().remplir();
    RapportsClients& r = RapportsClients::de(donnees().ecran.get());
    QByteArray pdf;
    for (auto _ : state) {
        // A report that returns no document counts as empty bytes rather than stopping the run.
        pdf = f(r).value_or(QByteArray());
        benchmark::DoNotOptimize(pdf);
    }
    // Pages are counted after the loop, outside the measured time. The memory peak belongs to the
    // whole process, so it also covers the fill and any benchmark run earlier.
    RenduPdf rendu;
    rendu.ouvrirOctets(pdf);
    state.counters["pages"] = rendu.pages();
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
}

void ListeClients(benchmark::State& state)
{
    mesurer(state, [](RapportsClients& r) { return r._openClientsList(donnees().clients, QString()); });
}
void ChiffreAnnuel(benchmark::State& state)
{
    donnees().remplir();
    RapportsClients& r = RapportsClients::de(donnees().ecran.get());
    for (auto _ : state) benchmark::DoNotOptimize(r.caAnnuel());
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
}
void Impayes(benchmark::State& state)
{
    mesurer(state, [](RapportsClients& r) { return r._openClientsList1(donnees().clients, QString()); });
}
void ALivrer(benchmark::State& state)
{
    // The window covers the whole of March, so no customer of the test list falls outside it by
    // pickup date.
    mesurer(state, [](RapportsClients& r) { return r._openSalesReport(donnees().clients, QDate(2026, 3, 1), QDate(2026, 3, 31), QString()); });
}
}

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform when built; a value set by the caller is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("chiffre d'affaires de l'année, 20 000 clients", ChiffreAnnuel)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("liste des clients, PDF", ListeClients)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("clients avec dette, PDF", Impayes)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("clients à livrer, PDF", ALivrer)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
