// Pro-formas and purchase orders, each target beside the same query run on raw sqlite3:
// - the history over 50,000 pro-formas of 4 lines in the branch (two other branches, open and
//   deleted lines beside them): load p95 under 500 ms, a search keystroke on the screen under 30 ms;
// - the builder on 50,000 products with 20 open lines: first load of the screen, a tap with its
//   reload, a search keystroke on the screen under 30 ms;
// - the table check's rebuild of 250,000 lines; the order history of 20,000 orders.
// Every case reports its p95 in wall time (p95_ms) and in CPU time of the thread (cpu_p95_ms), so
// that a machine loaded by other programs still shows what the code itself costs.
#include "mesures.h"
#include "proforma/historique_bon.h"
#include "proforma/historique_documents.h"
#include "proforma/historique_proforma.h"
#include "proforma/proforma.h"
#include "proforma/proforma_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <ctime>
#include <functional>
#include <sqlite3.h>
#include <vector>

using namespace zolt;

namespace {

constexpr int proformas = 50'000;
constexpr int produits = 50'000;
constexpr int bons = 20'000;
constexpr int lignesVerification = 250'000;

const char* const requeteHistorique =
    "SELECT facture, client, date_operation, TOTAL(pv * qte) - TOTAL(remise) + TOTAL(tva) FROM proforma "
    "WHERE idm = 'M1' AND id_suc = 'S1' AND status = '0' GROUP BY facture, client, date_operation ORDER BY facture, client, date_operation";
const char* const requeteProduits =
    "SELECT id, produit, barcode, pa, pv, qte, tva, nature, id_categorie FROM produits NOT INDEXED WHERE status = '0' AND idm = 'M1' AND id_suc = 'S1' ORDER BY id";
const char* const requeteBons =
    "SELECT num, fournisseur, date_operation, TOTAL(pa * qte) FROM bons_commandes WHERE idm = 'M1' AND id_suc = 'S1' "
    "AND fournisseur IS NOT NULL AND status <> '1' GROUP BY num, fournisseur, date_operation ORDER BY num, fournisseur, date_operation";

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The 95th percentile of timed runs, wall and CPU time of this thread, in milliseconds.
class Chrono {
public:
    template <class F> void mesurer(F&& f)
    {
        QElapsedTimer t;
        const double c0 = cpuMs();
        t.start();
        f();
        _mur.push_back(double(t.nsecsElapsed()) / 1e6);
        _cpu.push_back(cpuMs() - c0);
    }
    static double p95(std::vector<double> v)
    {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
    }
    void rapporter(benchmark::State& state, double cible, qsizetype lignes) const
    {
        state.counters["p95_ms"] = p95(_mur);
        state.counters["cpu_p95_ms"] = p95(_cpu);
        if (cible > 0) state.counters["cible_ms"] = cible;
        state.counters["lignes"] = double(lignes);
    }

private:
    std::vector<double> _mur, _cpu;
};

// Runs the event loop until the condition holds (a screen's load or recording is asynchronous).
bool attendre(const std::function<bool()>& condition)
{
    QDeadlineTimer limite(120'000);
    while (!condition()) {
        if (limite.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Magasin {
    QTemporaryDir dossier;
    Magasin()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"id", "7"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"internet_only", "non"}});
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            // The branch's pro-formas, then the same count spread over two other branches, with
            // deleted ones among them.
            for (int i = 0; i < proformas * 4 * 2; ++i) {
                const int f = i / 4;
                const bool ici = f < proformas;
                db.execute(QStringLiteral("INSERT INTO proforma (produit, id_produit, qte, pv, tot_pv, remise, tva, facture, client, date_operation, status,"
                                          " idm, id_suc, iu, etat) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'M1', ?, ?, 'ok')"),
                           {QStringLiteral("Produit %1").arg(i % 900), i % 900 + 1, 1 + i % 4, 100.0 + i % 50, (100.0 + i % 50) * (1 + i % 4), i % 3 * 5.0,
                            i % 5 * 1.6, QStringLiteral("PF%1").arg(f), QStringLiteral("Client %1").arg(f % 700),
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
        // The screens make their indexes at first use: made here, before any timing.
        proforma::local::historique(proforma::Portee::courante());
        HistoriqueBonScreen::entrees(QStringLiteral("M1"), QStringLiteral("S1"));
    }
};

Magasin& magasin()
{
    static Magasin m;
    return m;
}

sqlite3* connexionBrute(bool ecriture = false)
{
    sqlite3* c = nullptr;
    sqlite3_open_v2(DatabaseService::instance().chemin().toUtf8().constData(), &c, ecriture ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                    nullptr);
    return c;
}

// The same query on raw sqlite3: every value of every row read as text, nothing kept.
int lireBrut(const char* sql)
{
    static sqlite3* db = connexionBrute();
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

void brut(benchmark::State& state, const char* sql)
{
    magasin();
    Chrono c;
    int n = 0;
    for (auto _ : state) c.mesurer([&] { n = lireBrut(sql); });
    c.rapporter(state, 0, n);
}

void Historique(benchmark::State& state)
{
    magasin();
    const auto p = proforma::Portee::courante();
    Chrono c;
    qsizetype n = 0;
    for (auto _ : state) c.mesurer([&] { n = proforma::local::historique(p).size(); });
    c.rapporter(state, 500, n);
}

void HistoriqueBrut(benchmark::State& state) { brut(state, requeteHistorique); }

// Typing into a screen's search field, with the list laid out again before the next key.
void taper(benchmark::State& state, QWidget* ecran, const QAbstractItemModel* modele, const QStringList& mots, double cible)
{
    auto* champ = ecran->findChild<QLineEdit*>(QStringLiteral("champRecherche"));
    Chrono c;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            champ->setText(mots[i++ % mots.size()]);
            QCoreApplication::processEvents();
        });
    c.rapporter(state, cible, modele->rowCount());
}

void RechercheHistorique(benchmark::State& state)
{
    magasin();
    HistoriqueProformaScreen e;
    e.resize(1366, 800);
    e.show();
    attendre([&] { return e.modele()->toutes().size() > 0; });
    // Each text as typed key by key, then cleared.
    taper(state, &e, e.modele(), {"c", "cl", "cli", "client 1", "client 12", "", "p", "pf", "pf10", "", "2", "2026-03", "", "x", ""}, 30);
}

ProformaScreen* ouvrirConstructeur()
{
    auto* e = new ProformaScreen;
    e->resize(1366, 800);
    e->show();
    attendre([&] { return e->charge(); });
    return e;
}

void ConstructeurChargement(benchmark::State& state)
{
    magasin();
    Chrono c;
    qsizetype n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            ProformaScreen* e = ouvrirConstructeur();
            n = e->affiches()->rowCount();
            delete e;
        });
    c.rapporter(state, 0, n);
}

void ConstructeurChargementBrut(benchmark::State& state) { brut(state, requeteProduits); }

void ConstructeurTouche(benchmark::State& state)
{
    magasin();
    ProformaScreen* e = ouvrirConstructeur();
    const QVariantMap produit = e->affiches()->index(4, 0).data(ProformaScreen::RoleProduit).toMap();
    Chrono c;
    for (auto _ : state)
        c.mesurer([&] {
            e->_enregistrerVente(produit);
            attendre([&] { return !e->occupe(); });
        });
    c.rapporter(state, 0, e->nombre());
    delete e;
}

void ConstructeurRecherche(benchmark::State& state)
{
    magasin();
    ProformaScreen* e = ouvrirConstructeur();
    taper(state, e, e->affiches(), {"a", "ar", "art", "article 1", "article 12", "", "b", "bc", "bc4", "", "9", "99", "", "z", "zz", ""}, 30);
    delete e;
}

// The rebuild of an older table of 250,000 lines (its quantities as integers), made afresh
// before each run.
void preparerAncienneTable()
{
    SqliteDb& db = DatabaseService::instance().db();
    db.exec(QStringLiteral("DROP TABLE IF EXISTS proforma_ancienne"));
    db.exec(QStringLiteral("CREATE TABLE proforma_ancienne (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, id_produit TEXT, qte INTEGER, pv REAL, "
                           "tot_pv REAL, remise REAL, tva REAL, facture TEXT, client TEXT, date_operation TEXT, status TEXT, idm TEXT, id_suc TEXT, iu TEXT, etat TEXT)"));
    db.exec(QStringLiteral("INSERT INTO proforma_ancienne SELECT id, produit, id_produit, qte, pv, tot_pv, remise, tva, facture, client, date_operation, "
                           "status, idm, id_suc, iu, etat FROM proforma_reference"));
    db.exec(QStringLiteral("DROP TABLE IF EXISTS proforma; ALTER TABLE proforma_ancienne RENAME TO proforma;"
                           "CREATE INDEX idx_proforma_sync ON proforma (idm, etat)"));
    PreferencesService::instance().init().remove(QStringLiteral("proforma_real"));
}

void garderReference()
{
    static const bool fait = [] {
        SqliteDb& db = DatabaseService::instance().db();
        db.exec(QStringLiteral("DROP TABLE IF EXISTS proforma_reference"));
        db.exec(QStringLiteral("CREATE TABLE proforma_reference AS SELECT * FROM proforma WHERE id <= %1").arg(lignesVerification));
        return true;
    }();
    (void)fait;
}

void VerificationTable(benchmark::State& state)
{
    magasin();
    garderReference();
    Chrono c;
    for (auto _ : state) {
        state.PauseTiming();
        preparerAncienneTable();
        state.ResumeTiming();
        c.mesurer([&] { proforma::checkAnddproforma(); });
    }
    c.rapporter(state, 0, lignesVerification);
}

// The same rebuild on raw sqlite3: copy into a new table, swap, make the indexes, in one
// transaction (rolled back, so each run starts from the same older table).
void VerificationTableBrut(benchmark::State& state)
{
    magasin();
    garderReference();
    preparerAncienneTable();
    sqlite3* db = connexionBrute(true);
    const char* sql =
        "BEGIN; CREATE TABLE proforma_new AS SELECT * FROM proforma WHERE 0; "
        "INSERT INTO proforma_new (id, produit, id_produit, qte, pv, tot_pv, remise, tva, facture, client, date_operation, status, idm, id_suc, iu, etat) "
        "SELECT id, produit, id_produit, qte, pv, tot_pv, remise, tva, facture, client, date_operation, status, idm, id_suc, iu, etat FROM proforma; "
        "DROP TABLE proforma; ALTER TABLE proforma_new RENAME TO proforma; CREATE INDEX idx_proforma_sync ON proforma (idm, etat); "
        "CREATE INDEX idx_proforma_historique ON proforma (idm, id_suc, status, facture, client, date_operation, pv, qte, remise, tva); ROLLBACK;";
    Chrono c;
    for (auto _ : state) c.mesurer([&] { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); });
    sqlite3_close(db);
    c.rapporter(state, 0, lignesVerification);
}

void HistoriqueBons(benchmark::State& state)
{
    magasin();
    Chrono c;
    qsizetype n = 0;
    for (auto _ : state) c.mesurer([&] { n = HistoriqueBonScreen::entrees(QStringLiteral("M1"), QStringLiteral("S1")).size(); });
    c.rapporter(state, 0, n);
}

void HistoriqueBonsBrut(benchmark::State& state) { brut(state, requeteBons); }
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto ms = [](benchmark::internal::Benchmark* b, int n) { b->Iterations(n)->Unit(benchmark::kMillisecond); };
    ms(benchmark::RegisterBenchmark("Historique", Historique), 20);
    ms(benchmark::RegisterBenchmark("HistoriqueBrut", HistoriqueBrut), 20);
    ms(benchmark::RegisterBenchmark("RechercheHistorique", RechercheHistorique), 60);
    ms(benchmark::RegisterBenchmark("ConstructeurChargement", ConstructeurChargement), 10);
    ms(benchmark::RegisterBenchmark("ConstructeurChargementBrut", ConstructeurChargementBrut), 10);
    ms(benchmark::RegisterBenchmark("ConstructeurTouche", ConstructeurTouche), 20);
    ms(benchmark::RegisterBenchmark("ConstructeurRecherche", ConstructeurRecherche), 64);
    ms(benchmark::RegisterBenchmark("HistoriqueBons", HistoriqueBons), 20);
    ms(benchmark::RegisterBenchmark("HistoriqueBonsBrut", HistoriqueBonsBrut), 20);
    // Last: they replace the pro-forma table by an older one.
    ms(benchmark::RegisterBenchmark("VerificationTable", VerificationTable), 3);
    ms(benchmark::RegisterBenchmark("VerificationTableBrut", VerificationTableBrut), 3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
