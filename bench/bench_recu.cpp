// The receipts of a 20-line invoice read from a database of 100,000 sale lines: the roll
// receipt with its context, the customer's credit situation and the QR code (target p95
// under 50 ms), and the A4 invoice beside it.
#include "factures/documents_facture.h"
#include "mesures.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

// Times the making of an invoice document from the database to the finished PDF. Magasin fills a
// temporary shop once, on the first call of Document, and both benchmarks then read the same
// invoice from it. Document is given the generator to run, roll receipt or A4, and times the read
// and the layout apart as well as together. It checks the data read before it draws, so an
// incomplete invoice cannot pass for a fast one.
constexpr int lignesVentes = 100'000;

// The invoice F-BENCH (20 lines, two currencies) of a client who owes three credit invoices,
// among a year of other sales.
struct Magasin {
    QTemporaryDir dossier;
    Magasin()
    {
        // The loading call in Document names no invoice, so the facture and client settings here
        // must match the rows inserted below.
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"role", "Admin"}, {"nom", "Agent"},
                                                                {"entreprise", "Boutique Centrale"}, {"secteur", "Boutique"}, {"devise", "FC"},
                                                                {"taux", "2800"}, {"afficher_qrcode", "oui"}, {"tot_ca", "oui"},
                                                                {"facture", "F-BENCH"}, {"client", "Client 7"}, {"modepai", "Cash"}});
        auto& d = DatabaseService::instance();
        d.transaction([](Transaction& t) {
            auto& db = t.db();
            const QString sql = QStringLiteral("INSERT INTO ventes (produit, qte, pa, pv, remise, tva, tot_pv, devise, date_operation, heure, client,"
                                               " facture, idm, id_suc, status, id_user, barcode) VALUES (?,?,600,?,0,0,?,?,?,'10:00',?,?,'M1','S1',?,"
                                               "'a@x.cd',?)");
            const auto ligne = [&](int i, const QString& facture, const QString& client, const QString& statut) {
                const double pv = 1000.0 + i % 70;
                db.execute(sql, {QStringLiteral("Produit numéro %1").arg(i % 700), 1 + i % 5, pv, pv * (1 + i % 5),
                                 i % 4 ? QStringLiteral("FC") : QStringLiteral("USD"),
                                 QStringLiteral("2026-%1-%2 10:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                                 client, facture, statut, QStringLiteral("60%1").arg(i % 700, 8, 10, QLatin1Char('0'))});
            };
            for (int i = 0; i < lignesVentes; ++i) ligne(i, QStringLiteral("F%1").arg(i / 4), QStringLiteral("Client %1").arg(i / 4 % 900), QStringLiteral("0"));
            for (int i = 0; i < 20; ++i) ligne(i, QStringLiteral("F-BENCH"), QStringLiteral("Client 7"), QStringLiteral("0"));
            // Nine lines in threes make F-CREDIT-0 to F-CREDIT-2, with status 5 where the other
            // sales have 0. They are what must fill d.impayes, which Document requires not to be
            // empty.
            for (int i = 0; i < 9; ++i) ligne(i, QStringLiteral("F-CREDIT-%1").arg(i / 3), QStringLiteral("Client 7"), QStringLiteral("5"));
        });
    }
};

void Document(benchmark::State& state, QByteArray (*generer)(const DonneesFacture&), double cible)
{
    // Static, so the 100,000 lines are inserted once for both benchmarks and outside the timed
    // loop.
    static Magasin magasin;
    Chrono c, lecture, document;
    QByteArray pdf;
    for (auto _ : state)
        c.mesurer([&] {
            DonneesFacture d;
            lecture.mesurer([&] { d = bench::executer(chargerDonneesFacture(DatabaseService::instance(), false, QImage())); });
            // Line count and debts are both checked: without them the receipt would be shorter to
            // draw and its time would mean nothing.
            if (d.contexte.produits.size() != 20 || d.impayes.isEmpty()) state.SkipWithError("facture de test incomplète");
            document.mesurer([&] { pdf = generer(d); });
        });
    state.counters["p95_ms"] = c.p95();
    // The two halves: reading the invoice from the database, laying out the PDF.
    state.counters["lecture_p95_ms"] = lecture.p95();
    // Each percentile is taken over its own samples, so the two halves need not add up to p95_ms.
    state.counters["pdf_p95_ms"] = document.p95();
    // A target of 0 means none. It is only reported next to the result; exceeding it does not fail
    // the run.
    if (cible > 0) state.counters["cible_ms"] = cible;
    state.counters["octets"] = double(pdf.size());
    // ZOLT_BENCH_PDF=folder keeps the last document, to look at it.
    if (const QString dossier = qEnvironmentVariable("ZOLT_BENCH_PDF"); !dossier.isEmpty()) {
        // The target also picks the file name, so giving the A4 benchmark one would make it write
        // to recu.pdf. The folder must exist, since QFile does not create it; if the file cannot
        // be opened, nothing is saved.
        QFile f(dossier + QStringLiteral("/%1.pdf").arg(cible > 0 ? QStringLiteral("recu") : QStringLiteral("a4")));
        if (f.open(QIODevice::WriteOnly)) f.write(pdf);
    }
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The generator and the target are passed on as the last two arguments of Document.
    benchmark::RegisterBenchmark("reçu rouleau, facture de 20 lignes (cible p95 < 50 ms)", Document, genererRecuRouleau, 50.0)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(40);
    benchmark::RegisterBenchmark("facture A4, facture de 20 lignes", Document, genererFactureA4, 0.0)->Unit(benchmark::kMillisecond)->Iterations(40);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
