// The write-ahead log under a stream of commits: till sales of five statements each (two sale
// lines, two stock moves, the day's cash line), committed back to back on the window's thread as
// fast as the machine runs them. Each case reports the log file's peak size while the sales run,
// its size once the burst is over and its copy done, and its size after one more sale (the first
// commit of a log started again cuts an oversized file back towards its limit, a few megabytes
// at a time), in megabytes; and each sale's commit time (mean, p95, worst), which the copies of
// the log must leave alone.
// The raw twin runs the same sales on a plain sqlite3 connection that copies its log in the
// commit, as SQLite does by itself.
#include "mesures.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/sqlite_db.h"
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <numeric>
#include <sqlite3.h>
#include <vector>

using namespace zolt;

namespace {

constexpr int produits = 2000;

struct Maison {
    QTemporaryDir dossier;
    Maison()
    {
        bench::effacerEnSortant(dossier);
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"id", "U7"}, {"nom", "Kasa"}, {"email", "k@r.cd"}, {"devise", "FC"}});
        bdd().transaction([](Transaction& t) {
            for (int p = 1; p <= produits; ++p)
                t.db().execute(QStringLiteral("INSERT INTO produits (id, produit, barcode, nature, pa, pv, tva, devise, id_categorie, idm, id_suc, status, qte) "
                                              "VALUES (?, ?, ?, 'Article', 500, 1000, 0, 'FC', 'DIVERS', 'M1', 'S1', '0', 1000000)"),
                               {p, QStringLiteral("Article %1").arg(p), QStringLiteral("B%1").arg(p)});
        });
        bdd().db().attendreCopieJournal();
    }
};

Maison& maison()
{
    static Maison* m = new Maison;
    return *m;
}

QString cheminJournal() { return bdd().db().chemin() + QStringLiteral("-wal"); }
double tailleJournalMo() { return double(QFileInfo(cheminJournal()).size()) / (1024.0 * 1024.0); }

const QString venteLigne = QStringLiteral(
    "INSERT INTO ventes (produit, id_produit, barcode, nature, qte, qte_par_gros, pv, pa, tot_pv, tot_pa, tva, remise, devise, status, facture, "
    "mode_paiement, idm, id_suc, iu, date_operation) VALUES (?, ?, ?, 'Article', ?, ?, 1000, 500, ?, ?, 0, 0, 'FC', '0', ?, 'Cash', 'M1', 'S1', ?, "
    "'2026-03-18')");
const QString mouvement = QStringLiteral("UPDATE produits SET qte = qte - ?, etat = 'no' WHERE id = ?");
const QString caisse = QStringLiteral(
    "INSERT INTO journaliers (client, facture, mode_paiement, iduser, user, idm, id_suc, montant, etat, status, iu, devise, date_operation) "
    "VALUES ('', ?, 'Cash', 'k@r.cd', 'Kasa', 'M1', 'S1', ?, 'no', '0', ?, 'FC', '2026-03-18')");

int numeroVente = 0;

// One sale through the gateway, in one transaction.
void vendre()
{
    const int n = numeroVente++;
    const int a = 1 + n % produits, b = 1 + (n * 7 + 3) % produits;
    const QString facture = QStringLiteral("FJ%1").arg(n);
    bdd().transaction([&](Transaction& t) {
        SqliteDb& db = t.db();
        db.execute(venteLigne, {QStringLiteral("Article %1").arg(a), a, QStringLiteral("B%1").arg(a), 2, 2, 2000, 1000, facture, QStringLiteral("LA%1").arg(n)});
        db.execute(venteLigne, {QStringLiteral("Article %1").arg(b), b, QStringLiteral("B%1").arg(b), 1, 1, 1000, 500, facture, QStringLiteral("LB%1").arg(n)});
        db.execute(mouvement, {2, a});
        db.execute(mouvement, {1, b});
        db.execute(caisse, {facture, 3000, QStringLiteral("JJ%1").arg(n)});
    });
}

// The sales' commit times and the log's peak while they ran.
struct Rafale {
    std::vector<double> ms;
    double picMo = 0;
    void vendre(int n, const std::function<void()>& une)
    {
        ms.reserve(ms.size() + size_t(n));
        for (int i = 0; i < n; ++i) {
            QElapsedTimer t;
            t.start();
            une();
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            picMo = std::max(picMo, tailleJournalMo());
        }
    }
    void rapporter(benchmark::State& state) const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        state.counters["pic_journal_mo"] = picMo;
        state.counters["vente_moyenne_ms"] = std::accumulate(v.begin(), v.end(), 0.0) / double(std::max<size_t>(1, v.size()));
        state.counters["vente_p95_ms"] = v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
        state.counters["vente_p999_ms"] = v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * 0.999))];
        state.counters["vente_max_ms"] = v.empty() ? 0 : v.back();
    }
};

// After a burst: the copies under way finished, then one more sale and its copy.
void apresLaRafale(benchmark::State& state, const std::function<void()>& une, const std::function<void()>& attendre)
{
    attendre();
    state.counters["fin_journal_mo"] = tailleJournalMo();
    une();
    attendre();
    state.counters["apres_une_vente_mo"] = tailleJournalMo();
}

void attendreCopies() { bdd().db().attendreCopieJournal(); }

int ventes() { return bench::taille("BENCH_JOURNAL_VENTES", 50'000); }

void RafaleDeVentes(benchmark::State& state)
{
    maison();
    for (auto _ : state) {
        Rafale r;
        r.vendre(ventes(), vendre);
        r.rapporter(state);
        apresLaRafale(state, vendre, attendreCopies);
    }
}

// Half the sales, a long write in a worker (an import's 200,000 lines in one transaction), then
// the other half: the log holds the long write whole, then must come back down.
void RafaleAutourDUneEcritureLongue(benchmark::State& state)
{
    maison();
    for (auto _ : state) {
        Rafale r;
        r.vendre(ventes() / 2, vendre);
        const double avant = r.picMo;
        const int base = numeroVente;
        numeroVente += 200'000;
        bench::executer(ecrireEnFond(bdd().db().chemin(), [base](Transaction& t, const RapportEcriture&) {
            for (int i = 0; i < 200'000; ++i) {
                const int p = 1 + i % produits;
                t.db().execute(venteLigne, {QStringLiteral("Article %1").arg(p), p, QStringLiteral("B%1").arg(p), 1, 1, 1000, 500,
                                            QStringLiteral("FL%1").arg(base + i / 10), QStringLiteral("LL%1").arg(base + i)});
            }
            return 0;
        }));
        const double longue = tailleJournalMo();
        r.picMo = 0;
        r.vendre(ventes() / 2, vendre);
        r.rapporter(state);
        state.counters["pic_avant_mo"] = avant;
        state.counters["ecriture_longue_mo"] = longue;
        apresLaRafale(state, vendre, attendreCopies);
    }
}

// The same sales on a plain connection of SQLite's own, which copies its log in the commit once
// it passes 1,000 pages.
void RafaleDeVentesBrut(benchmark::State& state)
{
    maison();
    attendreCopies();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(bdd().db().chemin().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = ON; PRAGMA temp_store = MEMORY", nullptr, nullptr,
                 nullptr);
    const auto preparer = [db](const QString& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) std::abort();
        return st;
    };
    sqlite3_stmt* ligne = preparer(venteLigne);
    sqlite3_stmt* stock = preparer(mouvement);
    sqlite3_stmt* jour = preparer(caisse);
    const auto pas = [](sqlite3_stmt* st) {
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
    };
    const auto une = [&] {
        const int n = numeroVente++;
        const int a = 1 + n % produits, b = 1 + (n * 7 + 3) % produits;
        const QByteArray facture = "FJ" + QByteArray::number(n);
        const auto lignes = [&](int p, int q, const QByteArray& iu) {
            bench::lierTexte(ligne, 1, "Article " + QByteArray::number(p));
            sqlite3_bind_int(ligne, 2, p);
            bench::lierTexte(ligne, 3, "B" + QByteArray::number(p));
            sqlite3_bind_int(ligne, 4, q);
            sqlite3_bind_int(ligne, 5, q);
            sqlite3_bind_int(ligne, 6, 1000 * q);
            sqlite3_bind_int(ligne, 7, 500 * q);
            bench::lierTexte(ligne, 8, facture);
            bench::lierTexte(ligne, 9, iu);
            pas(ligne);
        };
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        lignes(a, 2, "LA" + QByteArray::number(n));
        lignes(b, 1, "LB" + QByteArray::number(n));
        for (const auto& [q, p] : {std::pair{2, a}, std::pair{1, b}}) {
            sqlite3_bind_int(stock, 1, q);
            sqlite3_bind_int(stock, 2, p);
            pas(stock);
        }
        bench::lierTexte(jour, 1, facture);
        sqlite3_bind_int(jour, 2, 3000);
        bench::lierTexte(jour, 3, "JJ" + QByteArray::number(n));
        pas(jour);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    };
    for (auto _ : state) {
        Rafale r;
        r.vendre(ventes(), une);
        r.rapporter(state);
        apresLaRafale(state, une, [] {});
    }
    for (sqlite3_stmt* st : {ligne, stock, jour}) sqlite3_finalize(st);
    sqlite3_close(db);
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::enregistrerMs("journal, ventes de caisse à la suite", RafaleDeVentes, 1);
    bench::enregistrerMs("journal, ventes de caisse autour d'une écriture longue", RafaleAutourDUneEcritureLongue, 1);
    bench::enregistrerMs("journal, ventes de caisse à la suite, sqlite3 brut (copie dans la validation)", RafaleDeVentesBrut, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
