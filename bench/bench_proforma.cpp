// Pro-formas and purchase orders: the history over 50,000 pro-formas of 4 lines in the branch
// (two other branches, open and deleted lines beside them; load p95 under 500 ms, a search
// keystroke under 30 ms, beside raw sqlite3), the builder on 50,000 products with 20 open
// lines (first load, a tap with its reload, a search keystroke under 30 ms), the table check of
// 250,000 lines and the order history of 20,000 orders.
#include "mesures.h"
#include "proforma/historique_bon.h"
#include "proforma/historique_documents.h"
#include "proforma/proforma_service.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

constexpr int proformas = 50'000;
constexpr int produits = 50'000;
constexpr int bons = 20'000;

struct Magasin {
    QTemporaryDir dossier;
    Magasin()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"id", "7"}, {"nom", "Agent"}, {"email", "a@x.cd"}});
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            // The branch's pro-formas, then the same count spread over two other branches, with
            // deleted ones among them.
            for (int i = 0; i < proformas * 4 * 2; ++i) {
                const int f = i / 4;
                const bool ici = f < proformas;
                db.execute(QStringLiteral("INSERT INTO proforma (produit, id_produit, qte, pv, tot_pv, remise, tva, facture, client, date_operation, status,"
                                          " idm, id_suc, iu, etat) VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, 'M1', ?, ?, 'ok')"),
                           {QStringLiteral("Produit %1").arg(i % 900), i % 900 + 1, 1 + i % 4, 100.0 + i % 50, (100.0 + i % 50) * (1 + i % 4),
                            QStringLiteral("PF%1").arg(f), QStringLiteral("Client %1").arg(f % 700),
                            QStringLiteral("2026-%1-%2").arg(1 + f % 12, 2, 10, QLatin1Char('0')).arg(1 + f % 28, 2, 10, QLatin1Char('0')),
                            f % 10 == 0 ? QStringLiteral("1") : QStringLiteral("0"), ici ? QStringLiteral("S1") : QStringLiteral("S%1").arg(2 + f % 2),
                            QStringLiteral("K%1").arg(i)});
            }
            for (int i = 0; i < produits; ++i)
                db.execute(QStringLiteral("INSERT INTO produits (produit, barcode, pa, pv, tva, qte, idm, id_suc, status, etat) "
                                          "VALUES (?, ?, 60, 100, 16, 10, 'M1', 'S1', '0', 'ok')"),
                           {QStringLiteral("Article %1").arg(i), QStringLiteral("BC%1").arg(i)});
            for (int i = 0; i < 20; ++i)
                db.execute(QStringLiteral("INSERT INTO proforma (produit, id_produit, qte, pv, tot_pv, facture, status, idm, id_suc, iu) "
                                          "VALUES ('Article', ?, 1, 100, 100, '7', '3', 'M1', 'S1', ?)"),
                           {i + 1, QStringLiteral("O%1").arg(i)});
            for (int i = 0; i < bons * 3; ++i)
                db.execute(QStringLiteral("INSERT INTO bons_commandes (produit, qte, pa, num, fournisseur, date_operation, status, idm, id_suc, iu) "
                                          "VALUES (?, ?, 12.5, ?, ?, '2026-03-04', '0', 'M1', 'S1', ?)"),
                           {QStringLiteral("Produit %1").arg(i % 500), 1 + i % 6, QStringLiteral("2026%1").arg(i / 3, 10, 10, QLatin1Char('0')),
                            QStringLiteral("Fournisseur %1").arg((i / 3) % 80), QStringLiteral("B%1").arg(i)});
        });
        proforma::checkAnddproforma();
    }
};

Magasin& magasin()
{
    static Magasin m;
    return m;
}

int lireBrut(const char* sql)
{
    static sqlite3* db = [] {
        sqlite3* c = nullptr;
        sqlite3_open_v2(DatabaseService::instance().chemin().toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
        return c;
    }();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

void rapporter(benchmark::State& state, const Chrono& c, double cible, int lignes)
{
    state.counters["p95_ms"] = c.p95();
    if (cible > 0) state.counters["cible_ms"] = cible;
    state.counters["lignes"] = lignes;
}

void Historique(benchmark::State& state)
{
    magasin();
    const auto p = proforma::Portee::courante();
    Chrono c;
    int n = 0;
    for (auto _ : state) c.mesurer([&] { n = int(proforma::local::historique(p).size()); });
    rapporter(state, c, 500, n);
}

void HistoriqueBrut(benchmark::State& state)
{
    magasin();
    Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = lireBrut("SELECT facture, client, date_operation, SUM(pv * qte) - SUM(remise) + SUM(tva) FROM proforma "
                         "WHERE status = '0' AND idm = 'M1' AND id_suc = 'S1' GROUP BY facture, client, date_operation");
        });
    rapporter(state, c, 0, n);
}

void RechercheHistorique(benchmark::State& state)
{
    magasin();
    ModeleDocuments m;
    m.definir(proforma::local::historique(proforma::Portee::courante()));
    const QStringList mots{QStringLiteral("client 12"), QStringLiteral("pf10"), QStringLiteral("2026-03"), QStringLiteral("x")};
    Chrono c;
    int i = 0;
    for (auto _ : state) c.mesurer([&] { m.filtrer(mots[i++ % mots.size()]); });
    rapporter(state, c, 30, m.rowCount());
}

void ConstructeurChargement(benchmark::State& state)
{
    magasin();
    const auto p = proforma::Portee::courante();
    Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = proforma::local::compter(p);
            n += int(proforma::local::produits(p).size());
            benchmark::DoNotOptimize(proforma::local::figures(p));
            benchmark::DoNotOptimize(proforma::local::total(p));
        });
    rapporter(state, c, 0, n);
}

void ConstructeurTouche(benchmark::State& state)
{
    magasin();
    const auto p = proforma::Portee::courante();
    const QVariantMap produit = DatabaseService::instance().rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = 5")).value(0);
    Chrono c;
    for (auto _ : state)
        c.mesurer([&] {
            proforma::local::ajouter(p, produit);
            benchmark::DoNotOptimize(proforma::local::figures(p));
            benchmark::DoNotOptimize(proforma::local::total(p));
            benchmark::DoNotOptimize(proforma::local::compter(p));
        });
    rapporter(state, c, 0, 1);
}

void ConstructeurRecherche(benchmark::State& state)
{
    magasin();
    QStandardItemModel modele;
    for (const auto& l : proforma::local::produits(proforma::Portee::courante())) {
        auto* it = new QStandardItem(l.value(QStringLiteral("produit")).toString());
        it->setData(l.value(QStringLiteral("barcode")), Qt::UserRole);
        modele.appendRow(it);
    }
    QSortFilterProxyModel filtre;
    filtre.setSourceModel(&modele);
    filtre.setFilterCaseSensitivity(Qt::CaseInsensitive);
    const QStringList mots{QStringLiteral("article 12"), QStringLiteral("bc4"), QStringLiteral("99"), QStringLiteral("zz")};
    Chrono c;
    int i = 0;
    for (auto _ : state) c.mesurer([&] { filtre.setFilterFixedString(mots[i++ % mots.size()]); });
    rapporter(state, c, 30, filtre.rowCount());
}

void VerificationTable(benchmark::State& state)
{
    magasin();
    Chrono c;
    for (auto _ : state) {
        PreferencesService::instance().init().remove(QStringLiteral("proforma_real"));
        c.mesurer([&] { proforma::checkAnddproforma(); });
    }
    rapporter(state, c, 0, proformas * 8 + 20);
}

void HistoriqueBons(benchmark::State& state)
{
    magasin();
    Chrono c;
    int n = 0;
    for (auto _ : state) c.mesurer([&] { n = int(HistoriqueBonScreen::entrees(QStringLiteral("M1"), QStringLiteral("S1")).size()); });
    rapporter(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("Historique", Historique)->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HistoriqueBrut", HistoriqueBrut)->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RechercheHistorique", RechercheHistorique)->Iterations(40)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConstructeurChargement", ConstructeurChargement)->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConstructeurTouche", ConstructeurTouche)->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConstructeurRecherche", ConstructeurRecherche)->Iterations(40)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("VerificationTable", VerificationTable)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HistoriqueBons", HistoriqueBons)->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
