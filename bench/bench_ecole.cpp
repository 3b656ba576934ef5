// A school branch of 20,000 learners, 20,000 enrolments and 200,000 payments: the register's
// first page and a search at each keystroke (target p95 under 30 ms) beside the same reads on raw
// sqlite3, a learner's fee details over five school years, the collection list of a 60-learner
// class and the branch's learners list (rows and time, before the PDF), a 10,000-row import
// (rows per second) and the 20,000-learner fetch of the mass card printing.
#include "mesures.h"
#include "ecole/apprenants_excel_service.h"
#include "ecole/apprenants_screen.h"
#include "ecole/detail_frais.h"
#include "ecole/ecole_data_service.h"
#include "ecole/rapport_ecole.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

// Payments are dealt to learners with p % apprenants, so 200,000 over 20,000 gives each learner
// ten.
constexpr int apprenants = 20'000;
constexpr int paiements = 200'000;
// The seeding picks the year with p % 5. As 20,000 is a multiple of 5, a learner's ten payments
// share one year: learner 42 has payments 42, 20042, 40042 and so on, all at index 2, "2023-2024".
const char* const annees[] = {"2021-2022", "2022-2023", "2023-2024", "2024-2025", "2025-2026"};

struct Ecole {
    // QTemporaryDir removes its directory when destroyed, so it is a member here and lives as long
    // as the benchmarks that read the database.
    QTemporaryDir dossier;
    Ecole()
    {
        // The seeded rows and the raw statements repeat M1 and S1 as literals, so a change of
        // either value here has to be made there too.
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"devise", "USD"}, {"annee", "2025-2026"}, {"internet_only", "non"}});
        // One transaction covers the 240,000 inserts. SQLite would otherwise commit after each
        // one, and the set-up would take far longer.
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            // Sixty learners to a class: a / 60 gives C0 to C333, the last with only 20. The
            // number is padded to six digits, so learner 7 is MAT000007, the form by which the
            // benchmarks below name a learner.
            for (int a = 0; a < apprenants; ++a)
                db.execute(QStringLiteral("INSERT INTO apprenants (nom, postnom, prenom, sexe, classe, section, optiona, code, iu, idm, id_suc, tot_frais, "
                                          "tel_tutaire, status) VALUES (?, ?, ?, ?, ?, 'SC', 'BIO', ?, ?, 'M1', 'S1', 500, ?, '0')"),
                           {QStringLiteral("Nom%1").arg(a), QStringLiteral("Post%1").arg(a % 311), QStringLiteral("Prenom%1").arg(a % 977),
                            a % 2 ? QStringLiteral("M") : QStringLiteral("F"), QStringLiteral("C%1").arg(a / 60), QStringLiteral("MAT%1").arg(a, 6, 10, QLatin1Char('0')),
                            QStringLiteral("MAT%1").arg(a, 6, 10, QLatin1Char('0')), QStringLiteral("08%1").arg(a, 8, 10, QLatin1Char('0'))});
            // One enrolment per learner, tied to it by the same padded matricule and the same
            // class. Its JSON fee of 500 repeats the learner's tot_frais.
            for (int a = 0; a < apprenants; ++a)
                db.execute(QStringLiteral("INSERT INTO inscriptions_ecole (iu, matricule, annee_scolaire, classe, section, optiona, type_inscription, "
                                          "frais_detail, idm, id_suc, status) VALUES (?, ?, '2025-2026', ?, 'SC', 'BIO', 'reinscription', ?, 'M1', 'S1', '0')"),
                           {QStringLiteral("INS%1").arg(a), QStringLiteral("MAT%1").arg(a, 6, 10, QLatin1Char('0')), QStringLiteral("C%1").arg(a / 60),
                            QStringLiteral(R"([{"code":"FRSC","libelle":"Frais scolaire","montant":500}])")});
            // Multiples of 3 pay TRANS, the others FRSC. For learner 42, payments 42, 60042,
            // 120042 and 180042 are TRANS and the other six FRSC.
            for (int p = 0; p < paiements; ++p)
                db.execute(QStringLiteral("INSERT INTO ventes (iu, facture, barcode, id_categorie, operation, pv, tot_pv, devise, nature, date_operation, "
                                          "idm, id_suc, status) VALUES (?, ?, ?, ?, ?, 10, 10, 'USD', 'PAIEMENT FRAIS', '2025-10-01', 'M1', 'S1', 0)"),
                           {QStringLiteral("V%1").arg(p), QStringLiteral("FS%1").arg(p), QStringLiteral("MAT%1").arg(p % apprenants, 6, 10, QLatin1Char('0')),
                            p % 3 ? QStringLiteral("FRSC") : QStringLiteral("TRANS"), QString::fromLatin1(annees[p % 5])});
        });
        bench::tracerRequetesSi("BENCH_ECOLE_TRACE");
    }
};

Ecole& ecole()
{
    // Built at the first call, then shared. Each benchmark calls ecole() before its timed loop,
    // which keeps the seeding out of the measures; rows written by one benchmark stay for those
    // that run after it.
    static Ecole e;
    return e;
}

// Chrono times only the lambda, so creating the service is not counted. n keeps the row count of
// the last round. The 30 is the target in milliseconds; benchmarks without a target pass 0.
void PremierePage(benchmark::State& state)
{
    ecole();
    EcoleDataService d;
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = bench::executer(d.getApprenants({}, {}, {}, {}, ApprenantsScreen::taillePage, 0)).size(); });
    bench::rapporterP95(state, c, 30, n);
}

void PremierePageBrute(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The page size is a literal here while PremierePage takes
            // ApprenantsScreen::taillePage: the two must stay equal for the comparison to hold.
            n = bench::lignesBrutes("SELECT * FROM apprenants WHERE idm=? AND id_suc=? AND status=0 ORDER BY nom COLLATE NOCASE, postnom COLLATE NOCASE "
                                    "LIMIT 30 OFFSET 0",
                                    {"M1", "S1"});
        });
    bench::rapporterP95(state, c, 0, n);
}

void Frappe(benchmark::State& state)
{
    ecole();
    EcoleDataService d;
    // Sixty rounds over six texts run each text ten times. The longest is still common: nom123 is
    // found in 111 names (Nom123, Nom1230 to Nom1239, Nom12300 to Nom12399) and in the first name
    // Prenom123 of 20 more learners.
    const QStringList frappes{"n", "no", "nom", "nom1", "nom12", "nom123"};
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] { n = bench::executer(d.getApprenants({}, {}, {}, frappes.at(i++ % frappes.size()), ApprenantsScreen::taillePage, 0)).size(); });
    bench::rapporterP95(state, c, 30, n);
}

void FrappeBrute(benchmark::State& state)
{
    ecole();
    // The patterns carry their wildcards already. A leading % keeps SQLite from using an ordinary
    // index for the LIKE, and its LIKE ignores ASCII case, so "nom" finds "Nom".
    const QList<QByteArray> frappes{"%n%", "%no%", "%nom%", "%nom1%", "%nom12%", "%nom123%"};
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The statement uses plain ? marks, so the one pattern is bound seven times, once per
            // searched column. Another column needs another m in the list.
            const QByteArray m = frappes.at(i++ % frappes.size());
            n = bench::lignesBrutes("SELECT * FROM apprenants WHERE idm=? AND id_suc=? AND status=0 AND (nom LIKE ? OR postnom LIKE ? OR prenom LIKE ? "
                                    "OR code LIKE ? OR tel_tutaire LIKE ? OR tel_pere LIKE ? OR tel_mere LIKE ?) ORDER BY nom COLLATE NOCASE, postnom "
                                    "COLLATE NOCASE LIMIT 30 OFFSET 0",
                                    {"M1", "S1", m, m, m, m, m, m, m});
        });
    bench::rapporterP95(state, c, 0, n);
}

void DetailCinqAns(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Reset in each round, so that n reports the lines of one pass over the five years and
            // not a sum over the rounds.
            n = 0;
            for (const char* a : annees) n += bench::executer(_getFraisDetails(QString::fromLatin1(a), QStringLiteral("MAT000042"))).size();
        });
    bench::rapporterP95(state, c, 0, n);
}

void RecouvrementClasse(benchmark::State& state)
{
    ecole();
    EcoleDataService d;
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Class C7 holds learners 420 to 479, since a / 60 is 7 for them.
            Lignes l = bench::executer(d.getApprenants(QStringLiteral("C7"), QStringLiteral("BIO"), QStringLiteral("SC")));
            const QHash<QString, double> payes = bench::executer(d.getPayeResume(QStringLiteral("FRSC"), QStringLiteral("2025-2026")));
            // The totals paid are joined in memory by the learner's code. A code absent from the
            // hash yields 0, so a learner without payments still gets a "paye" value.
            for (auto& a : l) a.insert(QStringLiteral("paye"), payes.value(a.value(QStringLiteral("code")).toString()));
            const auto lignes = ApprenantsScreen::lignesRecouvrement(l, QStringLiteral("0"), QStringLiteral("FRSC"), {}, QStringLiteral("USD"));
            DocumentPdf doc = documentRapportEcole();
            _pdfTable(doc, lignes, QStringList(11, QStringLiteral("x")), 8);
            // Building the PDF belongs to the measure. An empty document reports 0 rows, which
            // makes a failed build visible in the result.
            n = doc.construire().size() > 0 ? lignes.size() : 0;
        });
    bench::rapporterP95(state, c, 0, n);
}

void ListeBranche(benchmark::State& state)
{
    ecole();
    EcoleDataService d;
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Called without a page size or offset, unlike the register's first page, to read the
            // whole branch.
            const Lignes l = bench::executer(d.getApprenants({}, {}, {}));
            QList<QStringList> lignes;
            for (const auto& a : l) lignes << QStringList{a.value(QStringLiteral("code")).toString(), a.value(QStringLiteral("nom")).toString()};
            DocumentPdf doc = documentRapportEcole();
            _pdfTable(doc, lignes, {QStringLiteral("Matricule"), QStringLiteral("Nom")}, 7);
            const QByteArray pdf = doc.construire();
            n = lignes.size();
            // Size in units of 1024 x 1024 bytes; each round overwrites it, so the last PDF is the
            // one reported.
            state.counters["pdf_Mo"] = double(pdf.size()) / (1024.0 * 1024.0);
        });
    bench::rapporterP95(state, c, 0, n);
}

// 10,000 learners unless set: at another size, the cost per learner shows whether it stays flat.
const int lignesImport = bench::taille("BENCH_ECOLE_IMPORT_LIGNES", 10'000);

void Import(benchmark::State& state)
{
    ecole();
    // The round number goes into the names (Import0_0, then Import1_0), so that a round does not
    // repeat the names left in the database by the one before.
    int tour = 0;
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) {
        QList<ApprenantsExcelService::Ligne> lignes;
        for (int i = 0; i < lignesImport; ++i) {
            ApprenantsExcelService::Ligne l;
            // Every key the service lists is present, empty by default; only the name and first
            // name are then filled in.
            for (const QString& k : ApprenantsExcelService::cles()) l.insert(k, QString());
            l.insert(QStringLiteral("nom"), QStringLiteral("Import%1_%2").arg(tour).arg(i));
            l.insert(QStringLiteral("prenom"), QStringLiteral("P"));
            lignes << l;
        }
        ++tour;
        ApprenantsExcelService s;
        // The rows are built before this point, so the p95 covers the import alone, whereas Google
        // Benchmark's own loop time includes building them.
        c.mesurer([&] { n = bench::executer(s.importer(lignes, QStringLiteral("C1"), {}, QStringLiteral("BIO"), QStringLiteral("SC"))).value("imported"); });
    }
    bench::rapporterP95(state, c, 0, n);
    // The p95 is in milliseconds, hence the division by 1000: 10,000 rows at a p95 of 2,000 ms
    // give 5,000 rows per second. A p95 of zero gives 0 instead of a division by zero.
    state.counters["lignes_par_s"] = c.p95() > 0 ? double(n) / (c.p95() / 1000.0) : 0;
}

// One school fee paid through the payment sheet's save, on a branch holding 200,000 fee lines:
// the learner's FRSC of the current year, in cash.
void PaiementFrais(benchmark::State& state)
{
    ecole();
    const QVariantMap apprenant =
        bdd().rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE code = ?"), {QStringLiteral("MAT000007")}).value(0);
    const auto n = [] { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes")).toLongLong(); };
    // Counted before the loop because the table already holds the seeded payments and those of any
    // earlier benchmark.
    const qint64 avant = n();
    ApprenantsScreen registre;
    Chrono c;
    bool ok = true;
    for (auto _ : state)
        c.mesurer([&] {
            // The call stands to the left of && so that it still runs after a failed round; the
            // other way round, one failure would skip the remaining payments and the timings would
            // be of nothing.
            ok = bench::executer(registre.enregistrerPaiement(apprenant, {QStringLiteral("2025-2026"), QStringLiteral("FRSC"), QStringLiteral("Frais scolaire"),
                                                                         QStringLiteral("10"), QStringLiteral("USD"), QStringLiteral("2026-03-15"),
                                                                         QStringLiteral("Tuteur"), QStringLiteral("0810000000"), QStringLiteral("Cash")}))
                 && ok;
        });
    const qint64 ecrits = n() - avant;
    // One new row per round is required: 40 rounds must add exactly 40. A save that reports
    // success without writing, or that writes twice, turns the result into an error.
    if (!ok || ecrits != qint64(state.iterations())) state.SkipWithError("le paiement n'a pas été écrit à chaque tour");
    bench::rapporterP95(state, c, 0, ecrits);
}

// The same fee line on sqlite3: one prepared insert in its own transaction, under the same triggers.
void PaiementFraisBrut(benchmark::State& state)
{
    ecole();
    // Only iu and facture are parameters. The learner, fee, year and amount are literals that
    // match PaiementFrais; MAT000007 is in C0 because 7 / 60 is 0.
    bench::insertionBruteParTour(state,
                       "INSERT INTO ventes (iu, facture, produit, id_produit, id_categorie, barcode, operation, qte, pa, pv, tot_pa, tot_pv, devise, nature, "
                       "date_operation, tableid, print_resto, idm, id_suc, status) VALUES (?, ?, 'Frais scolaire', 'FRSC', 'FRSC', 'MAT000007', '2025-2026', "
                       "1, 0, 10, 0, 10, 'USD', 'PAIEMENT FRAIS', '2026-03-15', 'SC', 'C0', 'M1', 'S1', 0)",
                                 [](sqlite3_stmt* st, int tour) {
                                     // The round number keeps the two identifiers different from
                                     // one insert to the next.
                                     bench::lierTexte(st, 1, "BRUT" + QByteArray::number(tour));
                                     bench::lierTexte(st, 2, "FSB" + QByteArray::number(tour));
                                 });
}

void CartesEnMasse(benchmark::State& state)
{
    ecole();
    EcoleDataService d;
    Chrono c;
    qint64 n = 0;
    // One page of 20,000 from the start, so the size asked for stays the same even when imports
    // have added learners.
    for (auto _ : state) c.mesurer([&] { n = bench::executer(d.getApprenants({}, {}, {}, {}, 20'000, 0)).size(); });
    bench::rapporterP95(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform when constructed. A value already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A fixed clock makes runs comparable; the date lies in school year 2025-2026 and equals that
    // of the payments written above.
    Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 30)));
    // A fixed iteration count stops Google Benchmark from choosing its own, so the benchmarks that
    // write add a known number of rows.
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    // By default benchmarks run in the order of registration: the register, search and list reads
    // come before the import and the payments, and so meet the seeded rows only.
    enregistrer("registre, première page, 20 000 apprenants (cible p95 < 30 ms)", PremierePage, 60);
    enregistrer("registre, première page, sqlite3 brut", PremierePageBrute, 60);
    enregistrer("registre, recherche à chaque frappe (cible p95 < 30 ms)", Frappe, 60);
    enregistrer("registre, recherche à chaque frappe, sqlite3 brut", FrappeBrute, 60);
    enregistrer("détail des frais d'un apprenant sur 5 années, 200 000 paiements", DetailCinqAns, 10);
    enregistrer("recouvrement d'une classe de 60 apprenants (lignes et PDF)", RecouvrementClasse, 10);
    enregistrer("liste des 20 000 apprenants de la branche (lignes et PDF)", ListeBranche, 3);
    enregistrer("import de 10 000 apprenants", Import, 3);
    enregistrer("paiement d'un frais scolaire par la feuille, 200 000 paiements", PaiementFrais, 40);
    enregistrer("paiement d'un frais scolaire, sqlite3 brut", PaiementFraisBrut, 40);
    enregistrer("cartes en masse : lecture des 20 000 apprenants", CartesEnMasse, 5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
