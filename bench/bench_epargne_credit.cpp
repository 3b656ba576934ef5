// The savings-and-credit office over 20,000 members, 500,000 operations and 10,000 expenses:
// a page of the members register (p95 under 20 ms) and a search keystroke (under 50 ms), each
// from the read to the painted list, beside the same reads straight on sqlite3; the cash report
// of a month (about 15,000 rows) with its PDF and of a year (its data); the members situation
// of every member beside the raw LEFT JOIN; and the process's peak memory.
#include "epargne_credit/membres_epargne_screen.h"
#include "epargne_credit/rapport_caisse_epargne.h"
#include "epargne_credit/situation_membres.h"
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

const int membres = bench::taille("ZOLT_BENCH_MEMBRES_EPARGNE", 20'000);
const int operations = bench::taille("ZOLT_BENCH_OPERATIONS_EPARGNE", 500'000);
const int depenses = bench::taille("ZOLT_BENCH_DEPENSES_EPARGNE", 10'000);
// The operations are spread over the 900 days up to the end of 2026, about 16,700 a month (15,000
// of them live cash rows of the branch).
constexpr int jours = 900;
// Subtracting 899 days makes both ends count: offset 0 is 2024-07-15 and offset 899 is 2026-12-31,
// the day the clock is set to.
const QDate premierJour = QDate(2026, 12, 31).addDays(1 - jours);

const char* const noms[] = {"Kabeya", "Mukendi", "Tshibanda", "Ilunga", "Kasongo", "Mbuyi", "Ngoy", "Kalala", "Banza", "Lukusa",
                            "Mutombo", "Kazadi", "Nkulu", "Mwamba", "Kabila", "Tshimanga", "Lumbala", "Mulumba", "Kanku", "Bakajika"};
const char* const postnoms[] = {"Wa Ilunga", "Mbayo", "Kayembe", "Nsenga", "Mpoyi", "Kitenge", "Mujinga", "Kapinga", "Ngalula", "Kalonji"};
const char* const prenoms[] = {"Jean", "Marie", "Pierre", "Esther", "Joseph", "Grace", "Patrick", "Ruth", "Daniel", "Sarah", "Emmanuel", "Rachel"};
// Indexed by i % 8, so a kind's weight is the number of slots it holds: three for depot, two for
// retrait, one for each of the others. Slots 4 and 5 must stay the two loan kinds, because the
// seeding picks credit accounts by those positions and not by the text.
const char* const genres[] = {"depot", "depot", "retrait", "depot", "octroi", "rembours", "retrait", "frais"};

// Seeds the whole data set in its constructor from row numbers alone, without random values, so
// two runs with the same sizes read the same rows. The temporary directory is a member, so it
// lasts as long as the object.
struct Bureau {
    QTemporaryDir dossier;
    Bureau()
    {
        // M1 and S1 are the keys the seeded rows carry and the raw queries bind. Changing one here
        // without the others would leave the screens and their raw twins reading different rows.
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"role", "Admin"}, {"secteur", "EPARGNE ET CREDIT"},
                                      {"internet_only", "non"}, {"entreprise", "Epargne Bench"}});
        Horloge::fixer(QDateTime(QDate(2026, 12, 31), QTime(9, 30)));
        // One transaction covers all the seeding up to the COMMIT. SQLite would otherwise commit
        // each insert on its own, which is very slow over half a million rows.
        bdd().db().exec(QStringLiteral("BEGIN"));
        bench::insererBrut("INSERT INTO membres_epargne (nom, postnom, prenom, civilite, telephone, type_membre, numero_piece, date_entree, idm, id_suc, iu, status) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, '2024-01-01', 'M1', ?, ?, ?)",
                           membres, [](sqlite3_stmt* st, int i) {
                               // The suffix i / 20 keeps names distinct while the lists repeat.
                               // Member 21 becomes "Mukendi1 Mbayo Sarah", with telephone
                               // 0811000777, card CI90021 and key MEM21.
                               bench::lierTexte(st, 1, QByteArray(noms[i % 20]) + QByteArray::number(i / 20));
                               bench::lierTexte(st, 2, postnoms[i % 10]);
                               bench::lierTexte(st, 3, prenoms[i % 12]);
                               bench::lierTexte(st, 4, i % 2 ? "Mr." : "Mme");
                               // With 20,000 members the added number runs from 1,000,000 to
                               // 1,739,963, so it keeps seven digits and each telephone has ten.
                               bench::lierTexte(st, 5, "081" + QByteArray::number(1'000'000 + i * 37));
                               bench::lierTexte(st, 6, i % 3 ? "Effectif" : "Auxiliaire");
                               bench::lierTexte(st, 7, "CI" + QByteArray::number(90'000 + i));
                               // One member in twenty goes to S2. Every i with i % 100 == 99 also
                               // has i % 20 == 19, so the rows marked deleted below all fall in
                               // S2, and S1 holds 19,000 live members out of 20,000.
                               bench::lierTexte(st, 8, i % 20 == 19 ? "S2" : "S1");
                               bench::lierTexte(st, 9, "MEM" + QByteArray::number(i));
                               bench::lierTexte(st, 10, i % 100 == 99 ? "1" : "0");
                           });
        bench::insererBrut("INSERT INTO operations (iu_membre, iu_produit, nom_produit, numero_compte, type, montant, devise, operation, sys, id_user, date_operation, "
                           "telephone, depose_par, idm, id_suc, iu, mode_paiement, status) VALUES (?, ?, 'Produit', ?, ?, ?, ?, ?, '2026-01-01 08:00:00', ?, ?, "
                           "'0810000000', ?, 'M1', ?, ?, 'Cash', ?)",
                           operations, [](sqlite3_stmt* st, int i) {
                               const char* genre = genres[i % 8];
                               // Must agree with the slots of octroi and rembours in genres: it
                               // decides the product, the account prefix and the account type
                               // together.
                               const bool credit = i % 8 == 4 || i % 8 == 5;
                               // 7 shares no factor with 20,000, so the walk reaches every member
                               // before it repeats, and 500,000 operations give 25 to each. A
                               // member count divisible by 7 would leave some members without any.
                               const int m = (i * 7) % membres;
                               bench::lierTexte(st, 1, "MEM" + QByteArray::number(m));
                               bench::lierTexte(st, 2, credit ? "PC1" : "PE1");
                               bench::lierTexte(st, 3, (credit ? "CR" : "EP") + QByteArray::number(m));
                               bench::lierTexte(st, 4, credit ? "Credit" : "Epargne");
                               sqlite3_bind_double(st, 5, 10 + i % 90);
                               bench::lierTexte(st, 6, i % 3 == 0 ? "FC" : "USD");
                               bench::lierTexte(st, 7, genre);
                               bench::lierTexte(st, 8, i % 4 == 0 ? "a@x.cd" : "b@x.cd");
                               // Consecutive operations fall on consecutive days and start again
                               // at the first day after 900, so insertion order is not date order
                               // and a month's rows are scattered through the table.
                               bench::lierTexte(st, 9, premierJour.addDays(i % jours).toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
                               bench::lierTexte(st, 10, QByteArray(noms[m % 20]) + " " + prenoms[m % 12]);
                               // The same test on m as the members' insert makes on i, so an
                               // operation is in the branch of its member.
                               bench::lierTexte(st, 11, m % 20 == 19 ? "S2" : "S1");
                               // Padding to nine digits gives keys of one length, such as
                               // OP000000042 for row 42.
                               bench::lierTexte(st, 12, "OP" + QByteArray::number(i).rightJustified(9, '0'));
                               bench::lierTexte(st, 13, i % 50 == 49 ? "1" : "0");
                           });
        bench::insererBrut("INSERT INTO depenses (motif, categorie, montant, devise, date_operation, beneficiaire, mode_paiement, idm, id_suc, status, user) "
                           "VALUES ('Fournitures', 'Divers', 25, ?, ?, 'Papeterie', 'Cash', 'M1', 'S1', '0', 'Agent')",
                           depenses, [](sqlite3_stmt* st, int i) {
                               bench::lierTexte(st, 1, i % 2 ? "USD" : "FC");
                               // 13 and 900 share no factor, so the expenses touch every day
                               // before one repeats: 10,000 of them put 11 or 12 on each day.
                               bench::lierTexte(st, 2, premierJour.addDays((i * 13) % jours).toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
                           });
        // One row of 500 for each currency, dated on the first day of the month that the monthly
        // report covers.
        bench::insererBrut("INSERT INTO solde_caisse (montant, devise, caisse, date_operation, idm, id_suc, status) VALUES (500, ?, 'a@x.cd', '2026-03-01', 'M1', "
                           "'S1', '0')",
                           2, [](sqlite3_stmt* st, int i) { bench::lierTexte(st, 1, i ? "USD" : "FC"); });
        bdd().db().exec(QStringLiteral("COMMIT"));
        // Run once the tables are full, so that SQLite's planner has statistics on the real sizes
        // when it chooses indexes, for the screens and the raw queries alike.
        bdd().execute(QStringLiteral("ANALYZE"));
    }
};

// The local static seeds on the first call and hands the same database to every later one. The
// first benchmark to need it therefore pays outside its timed loop, and the QApplication made in
// main already exists.
Bureau& bureau()
{
    static Bureau b;
    return b;
}

// The register as the home opens it, shown at 1366 x 800, its first page loaded.
MembresEpargneScreen& registre()
{
    // The database has to be filled before the screen is built, since its first page is read from
    // it.
    bureau();
    // Built once and shared by the register and search benchmarks, so a state left by one is what
    // the next one finds. The screen is never deleted, so no widget is destroyed after main's
    // QApplication has gone.
    static MembresEpargneScreen* e = [] {
        auto* r = new MembresEpargneScreen;
        r->resize(1366, 800);
        r->show();
        while (r->occupe()) bench::attendreEvenement();
        // The wait ends when the screen is no longer busy; this pass handles events still queued,
        // so the first timed round does not pay for them.
        QCoreApplication::processEvents();
        return r;
    }();
    return *e;
}

void PageRegistre(benchmark::State& state)
{
    auto& e = registre();
    Chrono c;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Steps of 37 jump about the register instead of reading neighbouring pages. With 950
            // pages the rounds show 1, 38, 75 and so on, and the 27th wraps round to page 13. The
            // modulo needs at least one page.
            e._currentPage = 1 + (i++ * 37) % e._totalPages;
            bench::executer(e.refreshMembres());
            QCoreApplication::processEvents();
        });
    bench::rapporterP95(state, c, 20, e.nombreCartes());
    state.counters["membres"] = e._totalMembres;
}

// Calls registre() without using the screen, so that the database is seeded and the first page
// loaded even when this benchmark is run alone. Each round makes two reads, the count and the
// page, and n keeps the rows of the second.
void PageRegistreBrute(benchmark::State& state)
{
    registre();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    const int pages = (membres + 19) / 20;
    for (auto _ : state)
        c.mesurer([&] {
            n = bench::lignesBrutes("SELECT COUNT(*) FROM membres_epargne WHERE idm = ? AND id_suc = ? AND status = '0'", {"M1", "S1"});
            // The offset is a whole number of pages of 20: the second round skips 37 pages, which
            // is 740 rows.
            n = bench::lignesBrutes("SELECT * FROM membres_epargne WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY id DESC LIMIT 20 OFFSET ?",
                                    {"M1", "S1", QByteArray::number(((i++ * 37) % pages) * 20)});
        });
    bench::rapporterP95(state, c, 0, n);
}

// What a cashier types in the search field, a keystroke at a time: a name, then a telephone.
const QStringList frappes{"k", "ka", "kab", "kabe", "kabey", "kabeya", "kabeya1", "kabeya12", "m", "mu", "mut", "muto", "0", "08", "081", "0811", "08110",
                          "081100", "c", "ci9"};

void RechercheFrappe(benchmark::State& state)
{
    auto& e = registre();
    // The first keystroke after the search opens (or after a change) reads the branch's members
    // once; the keystrokes after it filter them in memory.
    bench::executer(e.refreshMembres());
    // Timed apart from the rounds and reported under its own counter, because the one read of the
    // members would otherwise weigh on the p95 of the keystrokes that follow.
    QElapsedTimer premiere;
    premiere.start();
    bench::executer(e.searchMembres(frappes.first()));
    QCoreApplication::processEvents();
    state.counters["premiere_frappe_ms"] = premiere.nsecsElapsed() / 1e6;
    Chrono c;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The list holds 20 keystrokes, so 40 rounds type it twice and end on "ci9". The card
            // count reported after the loop belongs to that last keystroke.
            bench::executer(e.searchMembres(frappes.at(i++ % frappes.size())));
            QCoreApplication::processEvents();
        });
    bench::rapporterP95(state, c, 50, e.nombreCartes());
    // The screen is shared, so the last keystroke's filter is not left in place for whatever uses
    // it next.
    bench::executer(e.searchMembres(QString()));
}

// Unlike the screen, which filters in memory after its first read, this goes back to the table at
// every keystroke.
void RechercheFrappeBrute(benchmark::State& state)
{
    registre();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The leading % rules out an index search on the text, so the branch's rows have to be
            // tested one by one. LIKE ignores ASCII case: "m" matches every member, since each iu
            // starts with MEM.
            const QByteArray motif = "%" + frappes.at(i++ % frappes.size()).toUtf8() + "%";
            // The numbered parameter ?3 is bound once and serves six columns; plain question marks
            // would need the pattern six times.
            n = bench::lignesBrutes("SELECT * FROM membres_epargne WHERE idm = ?1 AND id_suc = ?2 AND status = '0' AND (nom LIKE ?3 OR postnom LIKE ?3 "
                                    "OR prenom LIKE ?3 OR telephone LIKE ?3 OR numero_piece LIKE ?3 OR iu LIKE ?3) ORDER BY id DESC",
                                    {"M1", "S1", motif});
        });
    // If the last keystroke is "ci9", the default data gives 9,500 rows: cards CI90000 to CI99999
    // belong to the first 10,000 members, of whom 95 in 100 are in S1.
    bench::rapporterP95(state, c, 0, n);
}

// Shared by the month and year reports, so that they differ by their period alone. The dates are
// ISO text, like the seeded date_operation.
caisse_epargne::Filtres filtresCaisse(const QString& debut, const QString& fin)
{
    caisse_epargne::Filtres f;
    f.idm = QStringLiteral("M1");
    f.idsuc = QStringLiteral("S1");
    f.debut = debut;
    f.fin = fin;
    f.utilisateur = QStringLiteral("Tous");
    f.deviseDefaut = QStringLiteral("FC");
    f.secteur = QStringLiteral("EPARGNE ET CREDIT");
    return f;
}

void RapportCaisseMois(benchmark::State& state)
{
    bureau();
    const auto f = filtresCaisse(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"));
    Chrono c;
    qint64 n = 0, octets = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The load and the PDF are timed together. Both results die with the round, so their
            // sizes are copied out for the counters.
            const caisse_epargne::Donnees d = bench::executer(caisse_epargne::charger(f));
            const QByteArray pdf = caisse_epargne::pdf(f, d, QStringLiteral("Epargne Bench"), QStringLiteral("Av. 1"), QStringLiteral("0990"), QStringLiteral("Tous"));
            n = d.lignes.size();
            octets = pdf.size();
        });
    bench::rapporterP95(state, c, 0, n);
    state.counters["pdf_ko"] = double(octets) / 1024;
    // This is the peak of the whole process up to here, so it also covers the seeding and the
    // benchmarks run before this one.
    state.counters["pointe_memoire_mo"] = bench::pointeMemoireMo();
}

void RapportCaisseAnnee(benchmark::State& state)
{
    bureau();
    const auto f = filtresCaisse(QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"));
    Chrono c;
    qint64 n = 0;
    // The data is loaded without a PDF, so this time is to be compared with the raw year and not
    // with the month's report.
    for (auto _ : state)
        c.mesurer([&] { n = bench::executer(caisse_epargne::charger(f)).lignes.size(); });
    bench::rapporterP95(state, c, 0, n);
    state.counters["pointe_memoire_mo"] = bench::pointeMemoireMo();
}

// The report's two reads straight on sqlite3.
void RapportCaisseBrut(benchmark::State& state, const QByteArray& debut, const QByteArray& fin)
{
    bureau();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The seeded dates carry no time, so BETWEEN on text includes the last day;
            // "2026-03-31 08:00:00" would sort after "2026-03-31" and be left out. IFNULL keeps
            // rows whose status is null, and the list of kinds leaves out "frais", one operation
            // in eight.
            n = bench::lignesBrutes("SELECT * FROM operations WHERE idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ? AND IFNULL(status, '') <> '1' "
                                    "AND operation IN ('depot','rembours','remboursement','retrait','octroi') ORDER BY date_operation",
                                    {"M1", "S1", debut, fin});
            n += bench::lignesBrutes("SELECT * FROM depenses WHERE idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ? AND IFNULL(status, '') <> '1' "
                                     "ORDER BY date_operation",
                                     {"M1", "S1", debut, fin});
        });
    bench::rapporterP95(state, c, 0, n);
}
// These periods must stay equal to those of RapportCaisseMois and RapportCaisseAnnee, or the times
// no longer compare.
void RapportCaisseMoisBrut(benchmark::State& state) { RapportCaisseBrut(state, "2026-03-01", "2026-03-31"); }
void RapportCaisseAnneeBrut(benchmark::State& state) { RapportCaisseBrut(state, "2026-01-01", "2026-12-31"); }

void SituationMembres(benchmark::State& state)
{
    bureau();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The call returns its result directly, so there is nothing to wait for through
            // bench::executer.
            n = situation_membres::assembler(QStringLiteral("Épargne"), QStringLiteral("USD"), QString(), QStringLiteral("M1"), QStringLiteral("S1"), nullptr)
                    .membres.size();
        });
    bench::rapporterP95(state, c, 0, n);
    state.counters["pointe_memoire_mo"] = bench::pointeMemoireMo();
}

void SituationMembresBrute(benchmark::State& state)
{
    bureau();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The currency and status tests on operations stand in the ON clause: in the WHERE
            // they would drop members without a matching operation. Such members keep a row, and
            // COALESCE turns their null sums into 0. Deposits of 40 and 25 with a withdrawal of 15
            // give a solde of 50.
            n = bench::lignesBrutes("SELECT m.iu, m.nom, m.postnom, m.prenom, m.civilite, m.telephone, 0 AS montant_cotisation, "
                                    "COALESCE(SUM(CASE WHEN o.operation = 'depot' THEN o.montant END), 0) AS total_depot, "
                                    "COALESCE(SUM(CASE WHEN o.operation = 'retrait' THEN o.montant END), 0) AS total_retrait, "
                                    "COALESCE(SUM(CASE WHEN o.operation = 'depot' THEN o.montant WHEN o.operation = 'retrait' THEN -o.montant END), 0) AS solde "
                                    "FROM membres_epargne m LEFT JOIN operations o ON o.iu_membre = m.iu AND o.devise = ? AND IFNULL(o.status, '') <> '1' "
                                    "WHERE m.idm = ? AND m.id_suc = ? AND IFNULL(m.status, '') <> '1' GROUP BY m.iu ORDER BY m.nom",
                                    {"USD", "M1", "S1"});
        });
    bench::rapporterP95(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the QApplication is built, so this has to come first. It
    // replaces a value already set in the environment, and no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Set here as well as in Bureau, so the date is already fixed before the first benchmark asks
    // for the data.
    Horloge::fixer(QDateTime(QDate(2026, 12, 31), QTime(9, 30)));
    const auto enregistrer = bench::enregistrerMs;
    // The labels quote the default sizes and do not follow the environment variables. Each measure
    // is registered next to its raw twin so that their lines can be read together.
    enregistrer("registre des membres, une page de 20 sur 20 000 (cible p95 < 20 ms)", PageRegistre, 40);
    enregistrer("registre des membres, une page, sqlite3 brut", PageRegistreBrute, 40);
    enregistrer("recherche d'un membre, une frappe (cible p95 < 50 ms)", RechercheFrappe, 40);
    enregistrer("recherche d'un membre, une frappe, sqlite3 brut", RechercheFrappeBrute, 40);
    enregistrer("rapport de caisse d'un mois, données et PDF", RapportCaisseMois, 2);
    enregistrer("rapport de caisse d'un mois, sqlite3 brut", RapportCaisseMoisBrut, 5);
    enregistrer("rapport de caisse d'une année, données", RapportCaisseAnnee, 3);
    enregistrer("rapport de caisse d'une année, sqlite3 brut", RapportCaisseAnneeBrut, 3);
    enregistrer("situation de tous les membres (épargne USD)", SituationMembres, 5);
    enregistrer("situation de tous les membres, LEFT JOIN sqlite3 brut", SituationMembresBrute, 5);
    // Runs after QApplication has taken its own options out of argv, and takes out the benchmark
    // library's.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
