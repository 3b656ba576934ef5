// Long works beside the till, on the program's own paths with the event loop running and a till
// add (the quick add of the sales screen) every 20 ms:
// - a products import of 200,000 rows (BENCH_CAISSE_IMPORT) in a worker, alone and with the till:
//   the import's length, the log's file at its largest (looked at every 2 ms from a thread of its
//   own), the till's slowest add during the import, the first add after its end and the slowest
//   of the second after it (a log cut at the end holds the lock for it), the window's longest gap;
// - the start's stock repair on 80,000 products of 8 movements each with stale caches, 300 old
//   carts and 400 negative opening balances (BENCH_CAISSE_REPARATION, BENCH_CAISSE_MOUVEMENTS),
//   with a writer of another process asking for the lock every 2 ms, alone and with the till:
//   the other writer's longest wait, the till's slowest add, the window's longest gap, the log's
//   largest size;
// - an upload of 50,000 marked rows (BENCH_CAISSE_ENVOI) to the demo server with the till;
// - a journal reception on the window's thread beside a products import in a worker: when its
//   first page of 500 sales is written, its length and the window's longest gap. Run it on one
//   CPU (`taskset -c 0`): the workers' pool then has one thread, which the import must not hold
//   from the reception's reading of its answers.
// Times to set beside the previous release's; the tests show the same properties by counts.
#include "branche_a_reparer.h"
#include "caisse_du_banc.h"
#include "mesures.h"
#include "serveur_enfant.h"
#include "sonde_verrou.h"
#include "catalogue/import_produits_service.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/journal_pull_service.h"
#include "services/preferences_service.h"
#include "services/spreadsheet_reader.h"
#include "services/stock_service.h"
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace zolt;

namespace {

const int lignesImport = bench::taille("BENCH_CAISSE_IMPORT", 200'000);
const int produitsReparation = bench::taille("BENCH_CAISSE_REPARATION", 80'000);
const int mouvementsParProduit = bench::taille("BENCH_CAISSE_MOUVEMENTS", 8);
const int lignesEnvoi = bench::taille("BENCH_CAISSE_ENVOI", 50'000);
// Six pages of the server's journal of sales.
const int ventesRecues = 6 * 500;
constexpr int periodeCaisseMs = 20;
// How long the till goes on after the long work's end.
constexpr int caisseApresMs = 1'000;

const QList<QPair<QString, QString>>& reglages()
{
    static const QList<QPair<QString, QString>> r = {
        {"idm", "M1"},       {"idsuc", "S1"},   {"id", "U7"},              {"nom", "Agent"},          {"email", "agent@exemple.cd"},
        {"role", "Admin"},   {"devise", "FC"},  {"internet_only", "non"}, {"entreprise", "Boutique"}, {"quantite_vente", "one"}};
    return r;
}

void brut(const char* sql)
{
    char* erreur = nullptr;
    if (sqlite3_exec(bdd().db().handle(), sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
        fprintf(stderr, "%s\n", erreur);
        sqlite3_free(erreur);
        std::abort();
    }
}

// No worker nor copy of the log left running, the seeding's log laid back into the file.
void auCalme()
{
    poolTravauxCourts()->waitForDone();
    bdd().db().attendreCopieJournal();
    brut("PRAGMA wal_checkpoint(TRUNCATE)");
}

// A fresh home with a branch of 10,000 products (50 each, no journal); the till sells the first.
struct Boutique {
    QTemporaryDir dossier;
    QVariantMap produitCaisse;
    Boutique()
    {
        bench::ouvrirMaison(dossier, reglages());
        AutoSyncService::instance().reinitialiser();
        brut("BEGIN");
        bench::insererBrut("INSERT INTO produits (produit, barcode, pa, pv, qte, tot_pa, tot_pv, idm, id_suc, status, nature, etat, devise) "
                           "VALUES (?, ?, 2, 3, 50, 100, 150, 'M1', 'S1', '0', 'Produit', 'ok', 'FC')",
                           10'000, [](sqlite3_stmt* st, int i) {
                               bench::lierTexte(st, 1, "Produit " + QByteArray::number(i));
                               bench::lierTexte(st, 2, "6001" + QByteArray::number(i).rightJustified(9, '0'));
                           });
        brut("COMMIT");
        produitCaisse = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = 1")).value(0);
        auCalme();
    }
    ~Boutique()
    {
        AutoSyncService::instance().reinitialiser();
        poolTravauxCourts()->waitForDone();
        reinitialiserServices();
    }
};

// The log's file, looked at every 2 ms from a thread of its own (the window's may be held).
class GuetteurJournal {
public:
    explicit GuetteurJournal(const QString& base) : _chemin(QFile::encodeName(base + QStringLiteral("-wal")))
    {
        _fil = std::thread([this] {
            while (!_arret.load()) {
                struct stat s;
                if (::stat(_chemin.constData(), &s) == 0) _max = std::max<qint64>(_max, s.st_size);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~GuetteurJournal() { arreter(); }
    double arreter()
    {
        _arret = true;
        if (_fil.joinable()) _fil.join();
        return double(_max) / 1048576.0;
    }

private:
    QByteArray _chemin;
    std::atomic<bool> _arret{false};
    qint64 _max = 0;
    std::thread _fil;
};

// The till: a quick add of one product every 20 ms, each timed, from when it is due.
class Caisse : public bench::Caisse {
public:
    explicit Caisse(QVariantMap produit) : bench::Caisse(std::move(produit), periodeCaisseMs) {}
};

// ---- The products import

QList<LigneImport> lignesFeuille(int n, const char* prefixe)
{
    static const char* categories[] = {"Hygiène", "Alimentation", "Boissons", "Fournitures", "Divers"};
    SpreadsheetReader::Table t = ProduitsExcelService::modeleRows().mid(0, 1);
    t.reserve(n + 1);
    for (int i = 0; i < n; ++i)
        t << QStringList{QStringLiteral("Article importé %1").arg(i), QString::number(500 + i % 300), QString::number(700 + i % 400),
                         QString::number(1 + i % 60), QString::fromUtf8(categories[i % 5]), QString::number(i % 20), QString(), QStringLiteral("Produit"),
                         QLatin1String(prefixe) + QStringLiteral("%1").arg(i, 11, 10, QLatin1Char('0')), i % 7 == 0 ? QStringLiteral("USD") : QStringLiteral("FC")};
    return ProduitsExcelService::parser(t);
}

// The sheet's rows made in a thread of their own, as the program reads and prepares a sheet in a
// worker: made on the window's thread, they would be freed into its heap by the import's worker,
// and its next large allocation would gather them all.
QList<LigneImport> feuille(int n, const char* prefixe)
{
    QList<LigneImport> l;
    std::thread([&] { l = lignesFeuille(n, prefixe); }).join();
    return l;
}

struct Import {
    bool enRoute = false, fini = false;
    int importes = 0;
    QString erreur;
};

QCoro::Task<> importer(ProduitsExcelService* s, QList<LigneImport> l, Import* etat)
{
    try {
        const ResultatImport r = co_await s->importer(std::move(l), [etat](int, int) { etat->enRoute = true; });
        etat->importes = r.imported;
    } catch (const std::exception& e) {
        etat->erreur = QString::fromUtf8(e.what());
    }
    etat->fini = true;
}

void ImportProduits(benchmark::State& state)
{
    const bool avecCaisse = state.range(0) == 1;
    for (auto _ : state) {
        Boutique b;
        QList<LigneImport> l = feuille(lignesImport, "8");
        GuetteurJournal journal(bdd().chemin());
        bench::Veilleur v;
        std::unique_ptr<Caisse> caisse;
        if (avecCaisse) caisse = std::make_unique<Caisse>(b.produitCaisse);
        ProduitsExcelService s(bdd());
        Import etat;
        QElapsedTimer t;
        t.start();
        auto tache = importer(&s, std::move(l), &etat);
        while (!etat.fini) bench::attendreEvenement();
        const double ms = t.nsecsElapsed() / 1e6;
        const double arret = v.relever();
        if (!etat.erreur.isEmpty() || etat.importes != lignesImport)
            state.SkipWithError(("l'import n'a pas tout écrit : " + etat.erreur).toStdString().c_str());
        state.SetIterationTime(ms / 1e3);
        state.counters["arret_fenetre_ms"] = arret;
        if (caisse) {
            const double fin = caisse->maintenant();
            bench::attendreMs(caisseApresMs);
            caisse->arreter();
            state.counters["caisse_max_ms"] = caisse->pire(0, fin);
            state.counters["caisse_apres_premier_ms"] = caisse->premier(fin);
            state.counters["caisse_apres_max_ms"] = caisse->pire(fin, 1e12);
            state.counters["ajouts"] = caisse->ajouts();
            if (caisse->echecs() > 0) state.SkipWithError("des ajouts de la caisse ont échoué");
        }
        state.counters["journal_max_mo"] = journal.arreter();
    }
    state.counters["lignes"] = lignesImport;
}

// ---- The start's stock repair

void Reparation(benchmark::State& state)
{
    const bool avecCaisse = state.range(0) == 1;
    for (auto _ : state) {
        Boutique b;
        const int attendu = bench::semerBrancheAReparer(bdd().db(), produitsReparation, mouvementsParProduit);
        auCalme();
        GuetteurJournal journal(bdd().chemin());
        double ms = 0, arret = 0;
        std::unique_ptr<Caisse> caisse;
        double fin = 0;
        bool fait = false;
        const test::SondeVerrou::Bilan sonde = test::SondeVerrou::pendant(bdd().chemin(), [&] {
            bench::Veilleur v;
            if (avecCaisse) caisse = std::make_unique<Caisse>(b.produitCaisse);
            QElapsedTimer t;
            t.start();
            const auto bilan = bench::executer(ecrireEnFond(bdd().chemin(), [](Transaction& tr, const RapportEcriture&) {
                return StockService::autoGuerison(tr.db(), QStringLiteral("M1"), QStringLiteral("S1"), [&tr] { tr.pointDeLot(); });
            }));
            ms = t.nsecsElapsed() / 1e6;
            arret = v.relever();
            fait = bilan.execute;
            if (caisse) {
                fin = caisse->maintenant();
                bench::attendreMs(caisseApresMs);
                caisse->arreter();
            }
        });
        const int justes =
            bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM produits WHERE id_suc = 'S1' AND produit LIKE 'Article %' AND qte = ?"), {attendu})
                .toInt();
        if (!sonde.lu) state.SkipWithError("l'autre processus n'a rien dit");
        if (!fait || justes != produitsReparation + 400) state.SkipWithError("la réparation n'a pas remis chaque stock à son journal");
        state.SetIterationTime(ms / 1e3);
        state.counters["autre_processus_attente_max_ms"] = sonde.attenteMaxMs;
        state.counters["arret_fenetre_ms"] = arret;
        if (caisse) {
            state.counters["caisse_max_ms"] = caisse->pire(0, fin);
            state.counters["caisse_apres_max_ms"] = caisse->pire(fin, 1e12);
        }
        state.counters["journal_max_mo"] = journal.arreter();
    }
    state.counters["produits"] = produitsReparation;
}

// ---- An upload of marked rows

int enAttente() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE iu LIKE 'ENV%' AND etat = 'no'")).toInt(); }

void EnvoiAvecCaisse(benchmark::State& state)
{
    for (auto _ : state) {
        Boutique b;
        bench::ServeurEnfant serveur;
        brut("BEGIN");
        bench::insererBrut("INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, pa, tot_pa, idm, id_suc, status, nature, etat, iu, facture, devise, "
                           "date_operation) VALUES ('P', ?, 1, 3, 3, 2, 2, 'M1', 'S1', '0', 'Produit', 'no', ?, ?, 'FC', '2026-06-01')",
                           lignesEnvoi, [](sqlite3_stmt* st, int i) {
                               bench::lierTexte(st, 1, "6001" + QByteArray::number(i % 10'000).rightJustified(9, '0'));
                               bench::lierTexte(st, 2, "ENV" + QByteArray::number(i));
                               bench::lierTexte(st, 3, "FE" + QByteArray::number(i / 4));
                           });
        brut("COMMIT");
        auCalme();
        GuetteurJournal journal(bdd().chemin());
        bench::Veilleur v;
        Caisse caisse(b.produitCaisse);
        QElapsedTimer t;
        t.start();
        for (int passe = 0; passe < 50 && enAttente() > 0; ++passe) bench::executer(AutoSyncService::instance().syncNow(true, true));
        const double ms = t.nsecsElapsed() / 1e6;
        const double arret = v.relever();
        const double fin = caisse.maintenant();
        caisse.arreter();
        if (enAttente() > 0) state.SkipWithError("l'envoi n'a pas tout envoyé");
        state.SetIterationTime(ms / 1e3);
        state.counters["arret_fenetre_ms"] = arret;
        state.counters["caisse_max_ms"] = caisse.pire(0, fin);
        state.counters["journal_max_mo"] = journal.arreter();
    }
    state.counters["lignes"] = lignesEnvoi;
}

// ---- A journal reception beside a products import

// Sales of another device, stored on the demo server through the background upload's script.
void ventesDUnAutreAppareil(int n)
{
    for (int debut = 0; debut < n; debut += 500) {
        QJsonArray lignes;
        for (int i = debut; i < std::min(n, debut + 500); ++i)
            lignes.append(QJsonObject{{"iu", QStringLiteral("VR%1").arg(i, 6, 10, QLatin1Char('0'))},
                                      {"produit", QStringLiteral("Produit %1").arg(i % 500)},
                                      {"barcode", QStringLiteral("6001%1").arg(i % 500, 9, 10, QLatin1Char('0'))},
                                      {"qte", 1},
                                      {"pv", 3},
                                      {"pa", 2},
                                      {"tot_pv", 3},
                                      {"devise", "FC"},
                                      {"status", "0"},
                                      {"nature", "Produit"},
                                      {"facture", QStringLiteral("F%1").arg(i / 4)},
                                      {"idm", "M1"},
                                      {"id_suc", "S1"},
                                      {"date_operation", "2026-06-01"},
                                      {"_lid", i + 1}});
        const ReponseApi r = bench::executer(ApiHttp::instance().postLecture(
            QStringLiteral("/zolt/mob/api_auto_sync.php"),
            champsDe("action", QStringLiteral("sync_ventes"), "idm", QStringLiteral("M1"), "data",
                     QString::fromUtf8(QJsonDocument(lignes).toJson(QJsonDocument::Compact))),
            std::chrono::seconds(60)));
        if (!r.succes()) qFatal("le serveur de démonstration a refusé les ventes de l'autre appareil");
    }
}

bool recue(const QString& iu) { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE iu = ?"), {iu}).toInt() > 0; }

void ReceptionPendantImport(benchmark::State& state)
{
    for (auto _ : state) {
        Boutique b;
        bench::ServeurEnfant serveur;
        ventesDUnAutreAppareil(ventesRecues);
        auCalme();
        ProduitsExcelService s(bdd());
        Import etat;
        auto import = importer(&s, feuille(lignesImport, "9"), &etat);
        while (!etat.enRoute && !etat.fini) bench::attendreEvenement();
        bench::Veilleur v;
        // The first page's last sale, looked for every 5 ms.
        QElapsedTimer t;
        t.start();
        double premierePage = -1;
        QTimer regard;
        QObject::connect(&regard, &QTimer::timeout, [&] {
            if (premierePage < 0 && recue(QStringLiteral("VR000499"))) premierePage = t.nsecsElapsed() / 1e6;
        });
        regard.start(5);
        PreferencesService::instance().init().remove(JournalPullService::cleDelta("M1", "S1"));
        bench::executer(JournalPullService::instance().pullDelta(true));
        const double ms = t.nsecsElapsed() / 1e6;
        regard.stop();
        if (premierePage < 0) premierePage = ms;
        const double arret = v.relever();
        const bool importPendantToute = !etat.fini;
        while (!etat.fini) bench::attendreEvenement();
        if (bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE iu LIKE 'VR%'")).toInt() != ventesRecues)
            state.SkipWithError(("la réception n'a pas tout écrit : " + JournalPullService::instance().dernierResume()).toStdString().c_str());
        state.SetIterationTime(ms / 1e3);
        state.counters["premiere_page_ms"] = premierePage;
        state.counters["arret_fenetre_ms"] = arret;
        state.counters["import_pendant_toute"] = importPendantToute ? 1 : 0;
        state.counters["fils_du_pool"] = poolTravauxCourts()->maxThreadCount();
    }
}

const bool enregistres = [] {
    auto manuel = [](const char* nom, void (*f)(benchmark::State&)) {
        return benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
    };
    manuel("ImportProduits", ImportProduits)->ArgName("caisse")->Arg(0)->Arg(1);
    manuel("Reparation", Reparation)->ArgName("caisse")->Arg(0)->Arg(1);
    manuel("EnvoiAvecCaisse", EnvoiAvecCaisse);
    manuel("ReceptionPendantImport", ReceptionPendantImport);
    return true;
}();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
