// The cooperative bank over 10,000 members and 20,000 savings accounts received from the server:
// the first merge into empty tables and a second one of the same rows (all unchanged), each
// under 3 s; and the treasury report of 50,000 operations of a month, rows and PDF.
#include "banque_cooperative/coopec_donnees.h"
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;
using zolt::bench::rapporterP95;

namespace {

constexpr int membres = 10'000;
constexpr int comptes = 20'000;
constexpr int operations = 50'000;
const QByteArray cle(32, 'k');

struct Cooperative {
    QTemporaryDir dossier;
    QJsonArray recusMembres, recusComptes;
    Cooperative()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"entreprise", "Coop"}});
        for (int m = 0; m < membres; ++m)
            recusMembres.append(QJsonObject{{"id", 1000 + m}, {"nom", QStringLiteral("Nom %1").arg(m)}, {"postnom", "Post"}, {"prenom", "Pré"},
                                            {"civilite", m % 2 ? "M" : "F"}, {"telephone", QStringLiteral("09%1").arg(m, 8, 10, QLatin1Char('0'))},
                                            {"idm", "M1"}, {"idsuc", "S1"}, {"compte", QStringLiteral("C%1").arg(m)}, {"mdp", "motdepasse"},
                                            {"nbre_parts", m % 7}, {"montant", "1500.5"}, {"paye", 20}, {"date_entree", "2024-01-01"}});
        for (int c = 0; c < comptes; ++c)
            recusComptes.append(QJsonObject{{"id", 5000 + c}, {"idmemb", 1000 + c % membres}, {"id_produit", 4}, {"idm", "M1"}, {"idsuc", "S1"},
                                            {"devise", c % 2 ? "USD" : "FC"}, {"compta", QStringLiteral("33%1").arg(c)}, {"solde", "250.0"},
                                            {"depot", 300}, {"retrait", 50}, {"categorie", "EPARGNE A VUE"}});
        DatabaseService::instance().transaction([](Transaction& t) {
            for (int o = 0; o < operations; ++o)
                t.db().execute(QStringLiteral("INSERT INTO operationsCoopec (idtrans, montant, devise, date_operation, operation, idmemb, idm, idsuc, delete_status) "
                                              "VALUES (?, ?, ?, ?, 'depot', ?, 'M1', 'S1', 0)"),
                               {QStringLiteral("T%1").arg(o), 10 + o % 90, o % 3 ? "FC" : "USD", QDate(2026, 11, 1 + o % 30).toString(QStringLiteral("yyyy-MM-dd")),
                                QString::number(1000 + o % membres)});
        });
    }
};

Cooperative& coop()
{
    static Cooperative c;
    return c;
}

void viderTables()
{
    bdd().execute(QStringLiteral("DELETE FROM membres"));
    bdd().execute(QStringLiteral("DELETE FROM solde_epargne"));
}

void PremiereFusion(benchmark::State& state)
{
    auto& c = coop();
    Chrono chrono;
    qint64 n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        viderTables();
        state.ResumeTiming();
        chrono.mesurer([&] {
            const auto m = coopec::fusionnerMembres(c.recusMembres, QStringLiteral("M1"), QStringLiteral("S1"), cle);
            const auto s = coopec::fusionnerSoldes(c.recusComptes, QStringLiteral("M1"), QStringLiteral("S1"));
            n = m.nouveaux + s.nouveaux;
        });
    }
    rapporterP95(state, chrono, 3000, n);
}

void SecondeFusion(benchmark::State& state)
{
    auto& c = coop();
    viderTables();
    coopec::fusionnerMembres(c.recusMembres, QStringLiteral("M1"), QStringLiteral("S1"), cle);
    coopec::fusionnerSoldes(c.recusComptes, QStringLiteral("M1"), QStringLiteral("S1"));
    Chrono chrono;
    qint64 n = 0;
    for (auto _ : state)
        chrono.mesurer([&] {
            const auto m = coopec::fusionnerMembres(c.recusMembres, QStringLiteral("M1"), QStringLiteral("S1"), cle);
            const auto s = coopec::fusionnerSoldes(c.recusComptes, QStringLiteral("M1"), QStringLiteral("S1"));
            n = m.inchanges + s.inchanges;
        });
    rapporterP95(state, chrono, 3000, n);
}

void Tresorerie(benchmark::State& state)
{
    coop();
    Chrono chrono;
    qint64 n = 0;
    for (auto _ : state)
        chrono.mesurer([&] {
            const auto t = coopec::donneesTresorerie(QDate(2026, 11, 1), QDate(2026, 11, 30));
            const QByteArray pdf = coopec::pdfTresorerie(t, QDate(2026, 11, 1), QDate(2026, 11, 30), Horloge::maintenant());
            benchmark::DoNotOptimize(pdf.size());
            n = t.lignes.size();
        });
    rapporterP95(state, chrono, 0, n);
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Horloge::fixer(QDateTime(QDate(2026, 12, 1), QTime(9, 30)));
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    enregistrer("réception de 10 000 membres et 20 000 comptes, première fusion (cible < 3 s)", PremiereFusion, 3);
    enregistrer("réception des mêmes lignes, seconde fusion sans changement (cible < 3 s)", SecondeFusion, 3);
    enregistrer("rapport de trésorerie de 50 000 opérations, lignes et PDF", Tresorerie, 2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
