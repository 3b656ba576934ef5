// The program's long works met by a writer of another process (a backup, a second device's server,
// any tool on the same file), at the sizes a shop meets and with each batch ending at the program's
// own time: the other process asks for the write lock every 2 ms. For each work: its length, the
// other process's longest wait for the lock, in how many of the work's pauses it got it, and the
// longest stall of the window's thread (a timer due every 5 ms). The tests show by counts that a
// long work lets the other writer in; these are the times, to set beside the previous release's
// (a figure past 1.2 times it is a regression to report).
#include "branche_a_reparer.h"
#include "caisse_du_banc.h"
#include "lignes_recues.h"
#include "mesures.h"
#include "serveur_enfant.h"
#include "sonde_journal.h"
#include "sonde_verrou.h"
#include "abonnes/abonnes_import_export_service.h"
#include "catalogue/import_produits_service.h"
#include "demarrage/application.h"
#include "ecole/apprenants_excel_service.h"
#include "inventaire/inventaire_service.h"
#include "plateforme/horloge.h"
#include "profil/marge_commerciale.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/auto_sync_service.h"
#include "services/dashboard_import_service.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_par_lots.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/travail_en_fond.h"
#include "ventes/ventes_serveur_donnees.h"
#include <QApplication>
#include <QJsonObject>
#include <QSet>
#include <QMainWindow>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

using namespace zolt;

namespace {

const int lignesEnFond = bench::taille("BENCH_VERROU_LIGNES", 150'000);
const int produitsImport = bench::taille("BENCH_VERROU_PRODUITS", 40'000);
const int apprenantsImport = bench::taille("BENCH_VERROU_APPRENANTS", 8'000);
const int abonnesImport = bench::taille("BENCH_VERROU_ABONNES", 6'000);
const int comptesInventaire = bench::taille("BENCH_VERROU_COMPTES", 400);
const int mouvementsInventaire = bench::taille("BENCH_VERROU_MOUVEMENTS", 300'000);
const int produitsMarge = bench::taille("BENCH_VERROU_MARGE", 30'000);
const int produitsReparation = bench::taille("BENCH_VERROU_REPARATION", 200'000);
const int lignesRecues = bench::taille("BENCH_VERROU_RECUES", 100'000);
const int produitsDemarrage = bench::taille("BENCH_VERROU_DEMARRAGE", 80'000);
const int produitsJournal = 500;
const int mouvementsParProduit = bench::taille("BENCH_VERROU_JOURNAL", 1'000);
// Six pages of the server's journal, each touching every product.
const int lignesJournal = 6 * 500;

const QList<QPair<QString, QString>>& reglages()
{
    static const QList<QPair<QString, QString>> r = {{"idm", "M1"},     {"idsuc", "S1"},       {"nom", "Amani"},         {"email", "a@ex.cd"},
                                                     {"id", "U7"},      {"devise", "USD"},     {"internet_only", "non"}, {"annee", "2025-2026"},
                                                     {"role", "Admin"}};
    return r;
}

void executer(const QString& sql, const QVariantList& args = {}) { bdd().db().execute(sql, args); }

// The demo server of the home being measured, for the seeding.
demo::ServeurDemo* serveurCourant = nullptr;

// A fresh home, and the demo server in this process with a folder of its own.
struct Maison {
    QTemporaryDir dossier;
    std::unique_ptr<demo::ServeurDemo> serveur = std::make_unique<demo::ServeurDemo>();
    Maison()
    {
        bench::ouvrirMaison(dossier, reglages());
        QString erreur;
        if (!serveur->demarrer(0, dossier.path() + QStringLiteral("/serveur"), &erreur)) qFatal("serveur de démonstration : %s", qPrintable(erreur));
        qputenv("ZOLT_SERVEUR", serveur->url().toUtf8());
        serveurCourant = serveur.get();
    }
    ~Maison()
    {
        serveurCourant = nullptr;
        poolTravauxCourts()->waitForDone();
        bdd().db().attendreCopieJournal();
        enfant.reset();
        serveur->arreter();
    }
    // Once seeded, the server answers from a process of its own, over the same store: in this
    // process its work (the pages it makes) ran on the window's thread, and counted in its gaps.
    void serveurAPart()
    {
        serveurCourant = nullptr;
        serveur->arreter();
        enfant = std::make_unique<bench::ServeurEnfant>(QList<QPair<QString, QString>>{}, QByteArray{}, dossier.path() + QStringLiteral("/serveur"));
    }
    std::unique_ptr<bench::ServeurEnfant> enfant;
};

// How long after a work the log's size is read again (BENCH_VERROU_APRES_S, 30 s by default):
// what the log's copies and its cuts left of it once the work is over.
const int apresTravailS = bench::taille("BENCH_VERROU_APRES_S", 30);

// The log's largest size through the work and the wait after it, and its size at that wait's
// end, in MB.
void relevesJournal(benchmark::State& state, bench::SondeJournal& sonde)
{
    bench::attendreMs(apresTravailS * 1000);
    state.counters["journal_pic_mo"] = sonde.arreter();
    state.counters["journal_apres_mo"] = bench::tailleJournal(bdd().chemin()) / 1048576.0;
}

// The log the seeding grew is laid back into the file first: it is the work's own hold on the
// lock that is measured.
void auCalme()
{
    poolTravauxCourts()->waitForDone();
    bdd().db().attendreCopieJournal();
    bench::executer([]() -> QCoro::Task<> { co_await SqliteDb::copierJournal(bdd().chemin()); }());
}

// One long work, `travail`, after `semer`, with the other writer beside it and the window watched.
// A download's server answers from a process of its own (`serveurAPart`).
void mesurer(benchmark::State& state, const std::function<void()>& semer, const std::function<int()>& travail, int attendu,
             bool serveurAPart = false)
{
    for (auto _ : state) {
        Maison maison;
        semer();
        if (serveurAPart) maison.serveurAPart();
        auCalme();
        int fait = -1;
        double arretMs = 0;
        bench::SondeJournal journal(bdd().chemin());
        const test::SondeVerrou::Bilan b = test::SondeVerrou::pendant(bdd().chemin(), [&] {
            bench::Veilleur v;
            fait = travail();
            arretMs = v.relever();
        });
        relevesJournal(state, journal);
        if (!b.lu) state.SkipWithError("l'autre processus n'a rien dit");
        if (fait != attendu) state.SkipWithError("le travail n'a pas tout écrit");
        // The work's own time: the seeding is not counted.
        state.SetIterationTime(b.travailMs / 1000);
        state.counters["attente_max_ms"] = b.attenteMaxMs;
        state.counters["pauses_prises"] = b.pausesPrises;
        state.counters["arret_fenetre_ms"] = arretMs;
    }
}

// ---- A worker's writes

int ecrireLignes(Transaction& t, int n)
{
    for (int i = 0; i < n; ++i) {
        t.execute(QStringLiteral("INSERT OR IGNORE INTO essai_verrou (iu, valeur) VALUES (?, hex(randomblob(200)))"), {QStringLiteral("K%1").arg(i)});
        t.pointDeLot();
    }
    return n;
}

void EcritureEnFond(benchmark::State& state)
{
    mesurer(
        state, [] { executer(QStringLiteral("CREATE TABLE essai_verrou (iu TEXT PRIMARY KEY, valeur TEXT)")); },
        [] {
            return bench::executer(ecrireEnFond(bdd().chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, lignesEnFond); }));
        },
        lignesEnFond);
}

// A sheet of `n` products, their barcodes led by `prefixe`.
QList<LigneImport> feuilleProduits(int n, const char* prefixe)
{
    QList<LigneImport> l;
    for (int i = 0; i < n; ++i)
        l << ProduitsExcelService::parser({{QStringLiteral("Article %1").arg(i), "10", "12", "3", QStringLiteral("Rayon %1").arg(i % 9), "1", "", "Produit",
                                            QLatin1String(prefixe) + QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), "USD"}})
                 .value(0);
    return l;
}

void ImportProduits(benchmark::State& state)
{
    // The sheet's rows are made before the watch, as the program reads them in a worker: made on
    // the window's thread inside it, they were its longest gap.
    QList<LigneImport> feuille;
    mesurer(
        state, [&feuille] { feuille = feuilleProduits(produitsImport, "62"); },
        [&feuille] {
            ProduitsExcelService s(bdd());
            return bench::executer(s.importer(std::move(feuille), {})).imported;
        },
        produitsImport);
}

QList<ApprenantsExcelService::Ligne> lignesApprenants()
{
    QList<ApprenantsExcelService::Ligne> l;
    for (int i = 0; i < apprenantsImport; ++i)
        l << ApprenantsExcelService::Ligne{{"nom", QStringLiteral("Nom%1").arg(i)}, {"postnom", "P"}, {"prenom", QStringLiteral("Pre%1").arg(i)}, {"sexe", "M"}};
    return l;
}

void ImportApprenants(benchmark::State& state)
{
    mesurer(
        state, [] {},
        [] {
            ApprenantsExcelService s;
            return bench::executer(s.importer(lignesApprenants(), "6e", {}, "", "")).value("imported");
        },
        apprenantsImport);
}

QList<QVariantMap> lignesAbonnes()
{
    QList<QVariantMap> l;
    for (int i = 0; i < abonnesImport; ++i)
        l << QVariantMap{{"nom", QStringLiteral("Abonné %1").arg(i)}, {"telephone", QStringLiteral("08%1").arg(i)}, {"nombre_prestation", "1"},
                         {"cout_unit_prestation", "5"}, {"devise", "USD"}};
    return l;
}

void ImportAbonnes(benchmark::State& state)
{
    mesurer(
        state, [] {}, [] { return bench::executer(AbonnesService::insertAbonnesBulk(lignesAbonnes(), "S1")).abonnes; }, abonnesImport);
}

// A subscribers import started while a learners import writes (once its first rows are in): the
// window's longest gap through both, which the subscribers import's start held most of a second.
int deuxImports()
{
    ApprenantsExcelService apprenants;
    bool enRoute = false;
    auto eleves = apprenants.importer(lignesApprenants(), "6e", [&enRoute](int, int) { enRoute = true; }, "", "");
    while (!enRoute) bench::attendreEvenement();
    const int abonnes = bench::executer(AbonnesService::insertAbonnesBulk(lignesAbonnes(), "S1")).abonnes;
    return abonnes + bench::executer(std::move(eleves)).value("imported");
}

void DeuxImports(benchmark::State& state) { mesurer(state, [] {}, deuxImports, apprenantsImport + abonnesImport); }

// The counted products, each with its share of a shop's journal.
QString inventaire;
void semerInventaire(int comptes, int mouvements)
{
    bdd().db().exec("BEGIN");
    executer("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
             "INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature, etat, iu) "
             "SELECT 'Compté ' || i, 'INV' || i, 2, 3, 10, 'M1', 'S1', '0', 'Produit', 'ok', 'PI' || i FROM n",
             {comptes});
    executer("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
             "INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc, date_operation, iu, num, etat) "
             "SELECT 'INV' || (i % ?), CASE WHEN i % 3 = 0 THEN 'Sortie' ELSE 'Entree' END, 1, '0', 'M1', 'S1', '2026-01-01', "
             "'MV' || i, 'MV' || i, 'ok' FROM n",
             {mouvements, comptes});
    bdd().db().exec("COMMIT");
    InventaireService s;
    inventaire = bench::executer(s.creer("2026-12-18", "S1", ""));
    for (int i = 0; i < comptes; ++i)
        bench::executer(s.sauverLigne(inventaire, QStringLiteral("INV%1").arg(i), "S1", QStringLiteral("Compté %1").arg(i), 1000 + i, 2, 10));
}
int validerInventaire() { return bench::executer(InventaireService().valider(inventaire, "S1")).value("nb_ecarts").toInt(); }
void ValidationInventaire(benchmark::State& state)
{
    mesurer(state, [] { semerInventaire(comptesInventaire, mouvementsInventaire); }, validerInventaire, comptesInventaire);
}

// The validation as a shop meets it the first time after the program starts: the file in no
// memory of the system's (laid out to disk, then dropped from its cache by `dd` in a process of
// its own, which leaves this process's descriptors alone), so that each counted product's
// journal comes from the disk in the batch that reads it.
const int comptesFroids = bench::taille("BENCH_VERROU_COMPTES_FROIDS", 500);
const int mouvementsFroids = bench::taille("BENCH_VERROU_MOUVEMENTS_FROIDS", 500'000);
void sortirDuCache(const QString& fichier)
{
    QProcess dd;
    dd.start(QStringLiteral("dd"), {QStringLiteral("if=") + fichier, QStringLiteral("iflag=nocache"), QStringLiteral("count=0"),
                                    QStringLiteral("status=none")});
    if (!dd.waitForFinished(60'000) || dd.exitCode() != 0) qWarning("dd : le fichier reste dans le cache du système");
}
void ValidationInventaireFichierFroid(benchmark::State& state)
{
    mesurer(
        state,
        [] {
            semerInventaire(comptesFroids, mouvementsFroids);
            // The upload pass the counts asked is not the validation's: it would read the cold
            // file on the window's thread meanwhile.
            AutoSyncService::instance().reinitialiser();
            auCalme();
            sortirDuCache(bdd().chemin());
        },
        validerInventaire, comptesFroids);
}

void MargeCommercialeTravail(benchmark::State& state)
{
    mesurer(
        state,
        [] {
            executer("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                     "INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature, etat, iu) "
                     "SELECT 'Marge ' || i, 'MG' || i, 100, 100, 2, 'M2', 'S2', '0', 'Produit', 'ok', 'PM' || i FROM n",
                     {produitsMarge});
        },
        [] { return bench::executer(MargeCommerciale::appliquer(&bdd(), "M2", "S2", 20)).misAJour; }, produitsMarge);
}

// Products whose cached quantity their journal (an entry of 5, a sale of 2) contradicts.
void ReparationStock(benchmark::State& state)
{
    mesurer(
        state,
        [] {
            bdd().db().exec("BEGIN");
            executer("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1) "
                     "INSERT INTO produits (produit, barcode, qte, pa, pv, nature, idm, id_suc, status) "
                     "SELECT 'Article ' || i, printf('BC%07d', i), 99, 1, 2, 'Produit', 'M1', 'S1', '0' FROM k",
                     {produitsReparation});
            executer("INSERT INTO entre_sorties (produit, barcode, qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
                     "SELECT produit, barcode, 5, 'Entree', '0', idm, id_suc, 'E' || barcode, 'E' || barcode, '2026-01-02', 'ok' FROM produits");
            executer("INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, status, nature, idm, id_suc, iu, date_operation, etat) "
                     "SELECT produit, barcode, 2, 2, 4, '0', 'Produit', idm, id_suc, 'V' || barcode, '2026-01-03', 'ok' FROM produits");
            bdd().db().exec("COMMIT");
        },
        [] {
            const auto b = bench::executer(ecrireEnFond(bdd().chemin(), [](Transaction& t, const RapportEcriture&) {
                return StockService::autoGuerison(t.db(), QStringLiteral("M1"), QStringLiteral("S1"), [&t] { t.pointDeLot(); });
            }));
            return b.execute ? bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM produits WHERE qte = 3")).toInt() : -1;
        },
        produitsReparation);
}

// ---- Downloads written on the window's thread

QString aujourdhui() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }
int ventesRecuesIci() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE idm = 'M1' AND iu LIKE 'VR%'")).toInt(); }

// The whole copy of the online mode merges a download of the day's sales.
void FusionVentesRecues(benchmark::State& state)
{
    mesurer(
        state,
        [] {
            demo::stockerLignes(*serveurCourant, "ventes", "M1", test::ventesDUnAutreAppareil(lignesRecues, aujourdhui()));
            test::produitsAvecJournal(bdd().db(), 50, 1, 1000);
        },
        [] {
            auto& p = PreferencesService::instance().init();
            p.setString("internet_only", "oui");
            p.remove("mirror_last_ms");
            bench::executer(MirrorService::instance().importSilencieux());
            p.setString("internet_only", "non");
            return ventesRecuesIci();
        },
        lignesRecues, true);
}

// Six pages of the journal's delta, each touching every product of a branch whose journal is long.
void ReceptionJournal(benchmark::State& state)
{
    mesurer(
        state,
        [] {
            test::produitsAvecJournal(bdd().db(), produitsJournal, mouvementsParProduit, 1);
            demo::stockerLignes(*serveurCourant, "ventes", "M1", test::ventesDUnAutreAppareil(lignesJournal, aujourdhui()));
        },
        [] {
            PreferencesService::instance().init().remove(JournalPullService::cleDelta("M1", "S1"));
            bench::executer(JournalPullService::instance().pullDelta(true));
            return ventesRecuesIci();
        },
        lignesJournal, true);
}

// The same reception on the window's thread while a products import runs in a worker, and a till
// add every 100 ms beside both: the window's longest stall and the slowest add, over the reception.
const int produitsPendantReception = bench::taille("BENCH_VERROU_IMPORT_RECEPTION", 200'000);

void ReceptionPendantImport(benchmark::State& state)
{
    for (auto _ : state) {
        Maison maison;
        test::produitsAvecJournal(bdd().db(), produitsJournal, mouvementsParProduit, 1);
        demo::stockerLignes(*serveurCourant, "ventes", "M1", test::ventesDUnAutreAppareil(lignesJournal, aujourdhui()));
        const QVariantMap produitCaisse = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE idm = 'M1' ORDER BY id LIMIT 1")).value(0);
        auCalme();
        QList<LigneImport> l = feuilleProduits(produitsPendantReception, "63");
        ProduitsExcelService s(bdd());
        bool enRoute = false, importFini = false;
        auto import = [](ProduitsExcelService& s, QList<LigneImport> l, bool& enRoute, bool& fini) -> QCoro::Task<> {
            co_await s.importer(std::move(l), [&enRoute](int, int) { enRoute = true; });
            fini = true;
        }(s, std::move(l), enRoute, importFini);
        while (!enRoute) bench::attendreEvenement();
        bench::SondeJournal journal(bdd().chemin());
        bench::Veilleur v;
        double caisseMaxMs = 0;
        int ajouts = 0;
        QTimer caisse;
        QObject::connect(&caisse, &QTimer::timeout, [&] {
            QElapsedTimer t;
            t.start();
            VentesServeurDonnees::ajouterRapide(produitCaisse);
            caisseMaxMs = std::max(caisseMaxMs, t.nsecsElapsed() / 1e6);
            ++ajouts;
        });
        caisse.start(100);
        QElapsedTimer reception;
        reception.start();
        PreferencesService::instance().init().remove(JournalPullService::cleDelta("M1", "S1"));
        bench::executer(JournalPullService::instance().pullDelta(true));
        const double receptionMs = reception.nsecsElapsed() / 1e6;
        const double arretMs = v.relever();
        caisse.stop();
        const bool importPendantToute = !importFini;
        bench::executer(std::move(import));
        state.counters["journal_pic_mo"] = journal.arreter();
        if (ventesRecuesIci() != lignesJournal) state.SkipWithError("la réception n'a pas tout écrit");
        state.SetIterationTime(receptionMs / 1000);
        state.counters["arret_fenetre_ms"] = arretMs;
        state.counters["ajout_caisse_max_ms"] = caisseMaxMs;
        state.counters["ajouts_caisse"] = ajouts;
        state.counters["import_pendant_toute"] = importPendantToute ? 1 : 0;
    }
}

// Products of branch S1, each of its own barcode, with a stock the server counts.
void produitsServeur() { demo::stockerLignes(*serveurCourant, "produits", "M1", test::produitsDuServeur(lignesRecues)); }
// The till's own product is not one of them.
int produitsIci()
{
    return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM produits WHERE idm = 'M1' AND id_suc = 'S1' AND barcode <> 'CAISSE1'")).toInt();
}

int copieProduitsEnLigne()
{
    auto& p = PreferencesService::instance().init();
    p.setString("internet_only", "oui");
    p.remove(MirrorService::cleMaj("M1", "S1"));
    MirrorService::instance().reinitialiser();
    // As a sale screen asks it, for the barcodes of its first page.
    QSet<QString> page;
    for (int i = 0; i < 20; ++i) page << QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
    bench::executer(MirrorService::instance().importProduitsDelta(true, page));
    p.setString("internet_only", "non");
    return produitsIci();
}

void CopieProduitsEnLigne(benchmark::State& state) { mesurer(state, produitsServeur, copieProduitsEnLigne, lignesRecues, true); }

bool etapeImport(const char* libelle)
{
    for (const auto& e : DashboardImportService::_buildSteps({}))
        if (e.libelle == QLatin1String(libelle))
            return bench::executer(DashboardImportService::executer(e, DashboardImportService::contexte(QDate(2026, 1, 1), QDate(2026, 12, 31)))).ok;
    return false;
}

void EtapeProduitsImport(benchmark::State& state)
{
    mesurer(state, produitsServeur, [] { return etapeImport("Produits") ? produitsIci() : -1; }, lignesRecues, true);
}

void EtapeVentesImport(benchmark::State& state)
{
    mesurer(
        state, [] { demo::stockerLignes(*serveurCourant, "ventes", "M1", test::ventesDUnAutreAppareil(lignesRecues, QStringLiteral("2026-06-01"))); },
        [] { return etapeImport("Ventes") ? ventesRecuesIci() : -1; }, lignesRecues, true);
}

// ---- Beside the till

// The long works above and those of a shop's day, each with a till add (the sales screen's quick
// add, on the window's thread) every 20 ms from its start to a second after its end, where the
// work's end (its rows freed, its last hand-over) falls: the window's longest gap and the till's
// slowest add during the work and in that second, and the other process's longest wait through
// both.
constexpr int caisseApresMs = 1'000;

// The till's product: one of branch S1 of its own barcode, with stock for every add.
QVariantMap produitDeCaisse()
{
    executer(QStringLiteral("INSERT INTO produits (produit, barcode, pa, pv, qte, tot_pa, tot_pv, idm, id_suc, status, nature, etat, iu) "
                            "VALUES ('Caisse', 'CAISSE1', 2, 3, 1000000, 2000000, 3000000, 'M1', 'S1', '0', 'Produit', 'ok', 'PCAISSE1')"));
    return bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE barcode = 'CAISSE1'")).value(0);
}

void mesurerAvecCaisse(benchmark::State& state, const std::function<void()>& semer, const std::function<int()>& travail, int attendu,
                       bool serveurAPart = false)
{
    for (auto _ : state) {
        Maison maison;
        AutoSyncService::instance().reinitialiser();
        const QVariantMap produit = produitDeCaisse();
        semer();
        if (serveurAPart) maison.serveurAPart();
        auCalme();
        int fait = -1, echecs = 0;
        double travailMs = 0, arretMs = 0, arretApresMs = 0, caisseMs = 0, caisseApresMs_ = 0;
        bench::SondeJournal journal(bdd().chemin());
        const test::SondeVerrou::Bilan b = test::SondeVerrou::pendant(bdd().chemin(), [&] {
            bench::Veilleur v;
            bench::Caisse caisse(produit);
            QElapsedTimer t;
            t.start();
            fait = travail();
            travailMs = t.nsecsElapsed() / 1e6;
            arretMs = v.relever();
            const double fin = caisse.maintenant();
            bench::attendreMs(caisseApresMs);
            arretApresMs = v.relever();
            caisse.arreter();
            caisseMs = caisse.pire(0, fin);
            caisseApresMs_ = caisse.pire(fin, 1e12);
            echecs = caisse.echecs();
        });
        AutoSyncService::instance().reinitialiser();
        relevesJournal(state, journal);
        if (!b.lu) state.SkipWithError("l'autre processus n'a rien dit");
        if (fait != attendu) state.SkipWithError("le travail n'a pas tout écrit");
        if (echecs > 0) state.SkipWithError("des ajouts de la caisse ont échoué");
        state.SetIterationTime(travailMs / 1000);
        state.counters["attente_max_ms"] = b.attenteMaxMs;
        state.counters["pauses_prises"] = b.pausesPrises;
        state.counters["arret_fenetre_ms"] = arretMs;
        state.counters["arret_apres_ms"] = arretApresMs;
        state.counters["caisse_max_ms"] = caisseMs;
        state.counters["caisse_apres_max_ms"] = caisseApresMs_;
    }
}

// A shop's data on the server for the dashboard's import: 20,000 products, 50,000 of their
// movements and 100,000 sale lines of the year (BENCH_VERROU_TB_PRODUITS, _MOUVEMENTS, _VENTES).
const int produitsTableau = bench::taille("BENCH_VERROU_TB_PRODUITS", 20'000);
const int mouvementsTableau = bench::taille("BENCH_VERROU_TB_MOUVEMENTS", 50'000);
const int ventesTableau = bench::taille("BENCH_VERROU_TB_VENTES", 100'000);

void donneesDuTableau()
{
    demo::stockerLignes(*serveurCourant, "produits", "M1", test::produitsDuServeur(produitsTableau));
    QList<QJsonObject> mouvements;
    mouvements.reserve(mouvementsTableau);
    for (int i = 0; i < mouvementsTableau; ++i)
        mouvements << QJsonObject{{"iu", QStringLiteral("MR%1").arg(i, 6, 10, QLatin1Char('0'))},
                                  {"barcode", QStringLiteral("P%1").arg(i % produitsTableau, 6, 10, QLatin1Char('0'))},
                                  {"produit", QStringLiteral("Article %1").arg(i % produitsTableau)},
                                  {"qte", 2},
                                  {"pa", 1},
                                  {"pv", 2},
                                  {"operation", "Entree"},
                                  {"status", "0"},
                                  {"num", QStringLiteral("MR%1").arg(i)},
                                  {"date_operation", "2026-05-01"},
                                  {"idm", "M1"},
                                  {"id_suc", "S1"}};
    demo::stockerLignes(*serveurCourant, "entre_sorties", "M1", mouvements);
    QList<QJsonObject> ventes = test::ventesDUnAutreAppareil(ventesTableau, QStringLiteral("2026-06-01"));
    for (int i = 0; i < ventes.size(); ++i) {
        ventes[i].insert(QStringLiteral("barcode"), QStringLiteral("P%1").arg(i % produitsTableau, 6, 10, QLatin1Char('0')));
        ventes[i].insert(QStringLiteral("produit"), QStringLiteral("Article %1").arg(i % produitsTableau));
    }
    demo::stockerLignes(*serveurCourant, "ventes", "M1", ventes);
}

void ImportTableauDeBordAvecCaisse(benchmark::State& state)
{
    mesurerAvecCaisse(
        state, donneesDuTableau,
        [] {
            const bool ok = bench::executer(DashboardImportService().importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, QString()));
            return ok ? ventesRecuesIci() : -1;
        },
        ventesTableau, true);
}

// The products import of a large sheet, its rows made in a thread of their own as the program
// reads and prepares a sheet in a worker (BENCH_VERROU_IMPORT_CAISSE).
const int produitsImportCaisse = bench::taille("BENCH_VERROU_IMPORT_CAISSE", 200'000);

QList<LigneImport> feuillePrete;

void ImportProduitsAvecCaisse(benchmark::State& state)
{
    mesurerAvecCaisse(
        state, [] { std::thread([] { feuillePrete = feuilleProduits(produitsImportCaisse, "64"); }).join(); },
        [] {
            ProduitsExcelService s(bdd());
            return bench::executer(s.importer(std::exchange(feuillePrete, {}), {})).imported;
        },
        produitsImportCaisse);
}

// The journal reception of 100,000 sale lines of another device, pass after pass (each brings
// eight pages at most) until all are in.
void ReceptionCentMilleAvecCaisse(benchmark::State& state)
{
    mesurerAvecCaisse(
        state,
        [] {
            test::produitsAvecJournal(bdd().db(), 500, 1, 1000);
            demo::stockerLignes(*serveurCourant, "ventes", "M1", test::ventesDUnAutreAppareil(lignesRecues, aujourdhui()));
        },
        [] {
            PreferencesService::instance().init().remove(JournalPullService::cleDelta("M1", "S1"));
            for (int passe = 0; passe < 1000 && ventesRecuesIci() < lignesRecues; ++passe)
                if (bench::executer(JournalPullService::instance().pullDelta(true)).isEmpty() &&
                    !JournalPullService::instance().dernierResume().contains(QStringLiteral("· 8 pages")))
                    break;
            return ventesRecuesIci();
        },
        lignesRecues, true);
}

void CopieProduitsEnLigneAvecCaisse(benchmark::State& state) { mesurerAvecCaisse(state, produitsServeur, copieProduitsEnLigne, lignesRecues, true); }

void EtapeProduitsImportAvecCaisse(benchmark::State& state)
{
    mesurerAvecCaisse(state, produitsServeur, [] { return etapeImport("Produits") ? produitsIci() : -1; }, lignesRecues, true);
}

void ImportAbonnesAvecCaisse(benchmark::State& state)
{
    mesurerAvecCaisse(
        state, [] {}, [] { return bench::executer(AbonnesService::insertAbonnesBulk(lignesAbonnes(), "S1")).abonnes; }, abonnesImport);
}

void DeuxImportsAvecCaisse(benchmark::State& state) { mesurerAvecCaisse(state, [] {}, deuxImports, apprenantsImport + abonnesImport); }

// The background upload of 50,000 sale lines waiting to go up (BENCH_VERROU_ENVOI), pass after
// pass until none waits.
const int lignesEnvoi = bench::taille("BENCH_VERROU_ENVOI", 50'000);
int envoyees() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE iu LIKE 'ENV%' AND etat = 'ok'")).toInt(); }

void EnvoiAvecCaisse(benchmark::State& state)
{
    mesurerAvecCaisse(
        state,
        [] {
            bdd().db().exec("BEGIN");
            bench::insererBrut("INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, pa, tot_pa, idm, id_suc, status, nature, etat, iu, facture, devise, "
                               "date_operation) VALUES ('P', ?, 1, 3, 3, 2, 2, 'M1', 'S1', '0', 'Produit', 'no', ?, ?, 'USD', '2026-06-01')",
                               lignesEnvoi, [](sqlite3_stmt* st, int i) {
                                   bench::lierTexte(st, 1, "ENVBC" + QByteArray::number(i % 10'000));
                                   bench::lierTexte(st, 2, "ENV" + QByteArray::number(i));
                                   bench::lierTexte(st, 3, "FE" + QByteArray::number(i / 4));
                               });
            bdd().db().exec("COMMIT");
        },
        [] {
            for (int passe = 0; passe < 50 && envoyees() < lignesEnvoi; ++passe) bench::executer(AutoSyncService::instance().syncNow(true, true));
            return envoyees();
        },
        lignesEnvoi, true);
}

// ---- The whole start

// The program started as the host starts it on a shop's profile, signed in, whose branch holds
// 80,000 products of 8 movements each with stale caches, 300 old carts and 400 negative opening
// balances (BENCH_VERROU_DEMARRAGE): the database opened, the root screen and the dashboard, the
// first synchronisation pass 10 s in (against the demo server in a process of its own) and the
// stock repair 14 s in, until the repair's workers are done. The other process's longest wait
// through the whole of it, and the window's longest gap once the first screen is up.
void DemarrageComplet(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dossier;
        bench::ServeurEnfant serveur;
        QList<QPair<QString, QString>> profil = reglages();
        profil << qMakePair(QStringLiteral("onboarding"), QStringLiteral("oui")) << qMakePair(QStringLiteral("secteur"), QStringLiteral("BOUTIQUE"));
        bench::ouvrirMaison(dossier, profil);
        PreferencesService::instance().init().setBool(QStringLiteral("email_verifie"), true);
        bench::semerBrancheAReparer(bdd().db(), produitsDemarrage, 8);
        executer(QStringLiteral("INSERT INTO categories (categorie, idm, status, etat, iu) VALUES ('Divers', 'M1', '0', 'ok', 'CAT1')"));
        auCalme();
        const QString base = bdd().chemin();
        // The program starts afresh: nothing of the seeding left open or in memory.
        reinitialiserServices();
        AutoSyncService::instance().reinitialiser();
        const qint64 lotsAvant = EcritureParLots::lotsCommisDesTravaux();
        double arretMs = 0;
        bool repare = false;
        const test::SondeVerrou::Bilan b = test::SondeVerrou::pendant(base, [&] {
            QMainWindow fenetre;
            fenetre.resize(1280, 800);
            auto ouverture = DatabaseService::instance().init();
            Application::demarrer(fenetre, {QStringLiteral("zolt")});
            fenetre.show();
            bench::executer(std::move(ouverture));
            bench::Veilleur v;
            QElapsedTimer depuis;
            depuis.start();
            QTimer reveil;
            reveil.start(50);
            // The repair begins 14 s in; its workers are done once the pool of the long works
            // holds none after it committed.
            while (depuis.elapsed() < AutoSyncService::secondJobMs + 60'000) {
                bench::attendreEvenement();
                if (depuis.elapsed() > AutoSyncService::secondJobMs && EcritureParLots::lotsCommisDesTravaux() > lotsAvant &&
                    poolTravauxLongs()->activeThreadCount() == 0) {
                    repare = true;
                    break;
                }
            }
            arretMs = v.relever();
            AutoSyncService::instance().reinitialiser();
            fenetre.close();
        });
        attendreLesTravaux();
        poolTravauxCourts()->waitForDone();
        reinitialiserServices();
        if (!b.lu) state.SkipWithError("l'autre processus n'a rien dit");
        if (!repare) state.SkipWithError("la réparation du démarrage n'a pas eu lieu");
        state.SetIterationTime(b.travailMs / 1000);
        state.counters["attente_max_ms"] = b.attenteMaxMs;
        state.counters["pauses_prises"] = b.pausesPrises;
        state.counters["arret_fenetre_ms"] = arretMs;
    }
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QList<QPair<QString, void (*)(benchmark::State&)>> travaux = {
        {QStringLiteral("écriture en fond de %1 lignes").arg(lignesEnFond), EcritureEnFond},
        {QStringLiteral("import de %1 produits").arg(produitsImport), ImportProduits},
        {QStringLiteral("import de %1 apprenants").arg(apprenantsImport), ImportApprenants},
        {QStringLiteral("import de %1 abonnés").arg(abonnesImport), ImportAbonnes},
        {QStringLiteral("import de %1 abonnés pendant un import de %2 apprenants").arg(abonnesImport).arg(apprenantsImport), DeuxImports},
        {QStringLiteral("validation d'inventaire, %1 comptes sur %2 mouvements").arg(comptesInventaire).arg(mouvementsInventaire), ValidationInventaire},
        {QStringLiteral("validation d'inventaire, %1 comptes sur %2 mouvements, fichier hors du cache").arg(comptesFroids).arg(mouvementsFroids),
         ValidationInventaireFichierFroid},
        {QStringLiteral("marge commerciale sur %1 produits").arg(produitsMarge), MargeCommercialeTravail},
        {QStringLiteral("réparation du stock de %1 produits").arg(produitsReparation), ReparationStock},
        {QStringLiteral("fusion de %1 ventes reçues").arg(lignesRecues), FusionVentesRecues},
        {QStringLiteral("réception du journal, %1 ventes sur %2 produits de %3 mouvements").arg(lignesJournal).arg(produitsJournal).arg(mouvementsParProduit),
         ReceptionJournal},
        {QStringLiteral("réception du journal pendant un import de %1 produits").arg(produitsPendantReception), ReceptionPendantImport},
        {QStringLiteral("copie en ligne de %1 produits").arg(lignesRecues), CopieProduitsEnLigne},
        {QStringLiteral("étape Produits de l'import, %1 produits").arg(lignesRecues), EtapeProduitsImport},
        {QStringLiteral("étape Ventes de l'import, %1 ventes").arg(lignesRecues), EtapeVentesImport},
        {QStringLiteral("démarrage complet sur %1 produits de 8 mouvements").arg(produitsDemarrage), DemarrageComplet},
        {QStringLiteral("import du tableau de bord, %1 produits, %2 mouvements, %3 ventes, avec la caisse").arg(produitsTableau).arg(mouvementsTableau).arg(ventesTableau),
         ImportTableauDeBordAvecCaisse},
        {QStringLiteral("import de %1 produits avec la caisse").arg(produitsImportCaisse), ImportProduitsAvecCaisse},
        {QStringLiteral("réception du journal de %1 ventes avec la caisse").arg(lignesRecues), ReceptionCentMilleAvecCaisse},
        {QStringLiteral("copie en ligne de %1 produits avec la caisse").arg(lignesRecues), CopieProduitsEnLigneAvecCaisse},
        {QStringLiteral("étape Produits de l'import, %1 produits, avec la caisse").arg(lignesRecues), EtapeProduitsImportAvecCaisse},
        {QStringLiteral("import de %1 abonnés avec la caisse").arg(abonnesImport), ImportAbonnesAvecCaisse},
        {QStringLiteral("import de %1 abonnés pendant un import de %2 apprenants, avec la caisse").arg(abonnesImport).arg(apprenantsImport),
         DeuxImportsAvecCaisse},
        {QStringLiteral("envoi de %1 lignes de vente avec la caisse").arg(lignesEnvoi), EnvoiAvecCaisse},
    };
    for (const auto& [nom, f] : travaux)
        benchmark::RegisterBenchmark(("verrou d'un autre processus, " + nom).toUtf8().constData(), f)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
