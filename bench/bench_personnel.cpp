// The staff of a merchant with 5,000 workers over five branches: the register opened on the
// signed-in branch (1,000 of them) and searched at each keystroke (target p95 under 50 ms); a
// month of attendance of the 500 workers of one branch listed and printed as the period's report;
// the payroll statement of a branch's 1,000 workers over 30,000 expenses beside the one grouped
// query that reads the same payments (and the one read per worker it replaced); and the import of
// 10,000 attendance rows held by the demo server, run in process on loopback as the tests run it.
#include "mesures.h"
#include "personnel/gestion_personnel.h"
#include "personnel/personnel_service.h"
#include "personnel/presences_service.h"
#include "personnel/presences_travailleur_screen.h"
#include "personnel/rapport_presences.h"
#include "personnel/rapports_paie.h"
#include "plateforme/horloge.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

using namespace zolt;
using namespace zolt::personnel;
using zolt::bench::Chrono;

namespace {

// Fills one temporary database and one in-process server with generated staff, attendance and
// payments, then times the personnel screens, reports and import over them. Each benchmark reaches
// entreprise(), directly or through ecranPresences(), before its timed loop, so the one-time fill
// stays out of the measures. Rows are computed from their index, and the benchmarks use the same
// arithmetic to find them again: matricule(), succursale() and the loops that step by succursales
// must agree. The signed-in branch is a shared preference, which Succursales changes for the
// length of one benchmark.
const int travailleurs = bench::taille("ZOLT_BENCH_TRAVAILLEURS", 5'000);
// Attendance goes to workers 0, 5, 10 and so on, so presents × succursales must not pass
// travailleurs: 500 × 5 = 2,500 of 5,000 by default. Beyond that, rows would name matricules that
// have no worker.
const int presents = bench::taille("ZOLT_BENCH_PRESENTS", 500);
const int depensesPaie = bench::taille("ZOLT_BENCH_DEPENSES_PAIE", 30'000);
const int presencesServeur = bench::taille("ZOLT_BENCH_PRESENCES_SERVEUR", 10'000);
constexpr int succursales = 5;
// 1 November 2026 is a Sunday, which leaves 25 working days: the default fill writes 500 × 25 =
// 12,500 rows.
const QDate debutMois(2026, 11, 1), finMois(2026, 11, 30);
// Must stay apart from the month above. Imported rows land in the same table under the same
// branch, and an overlap would lengthen the list and the report measured on November.
const QDate debutImport(2026, 9, 1), finImport(2026, 10, 31);

// Pads to five digits: 42 gives TR00042. A longer number is kept whole, not cut.
QByteArray matricule(int i) { return "TR" + QByteArray::number(i).rightJustified(5, '0'); }
// Worker 7 gives 1 + 7 % 5 = 3, so S3; multiples of 5 fall in S1.
QByteArray succursale(int i) { return "S" + QByteArray::number(1 + i % succursales); }

// The days of the month a branch works: Monday to Saturday.
QList<QDate> joursOuvres(const QDate& debut, const QDate& fin)
{
    QList<QDate> j;
    // Both bounds are included, and Qt numbers Sunday as day 7. An end before the start gives an
    // empty list.
    for (QDate d = debut; d <= fin; d = d.addDays(1))
        if (d.dayOfWeek() != 7) j << d;
    return j;
}

// The data set shared by the benchmarks. The services are opened first, then the server is started
// and its address published, and the local tables are filled last. A server that cannot start ends
// the process, since the import would have nothing to read.
struct Entreprise {
    QTemporaryDir dossier;
    // Left running to the end of the process: the benchmarks' statics outlive the application.
    demo::ServeurDemo& serveur = *new demo::ServeurDemo;
    Entreprise()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"role", "Admin"}, {"entreprise", "Atelier"},
                                      {"nomsuccursale", "Principale"}, {"devise", "USD"}, {"internet_only", "non"}});
        // The services' reset frees the clock: the fixed day is set again.
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        QString erreur;
        if (!serveur.demarrer(0, dossier.path() + "/serveur", &erreur)) qFatal("serveur de démonstration : %s", qPrintable(erreur));
        // Read from the server once it runs, and set before remplirServeur() makes the first
        // export call.
        qputenv("ZOLT_SERVEUR", serveur.url().toUtf8());
        assurerTableTravailleurs();
        // One transaction spans the three fills up to COMMIT; left to itself, SQLite commits each
        // statement separately, which is far slower over tens of thousands of rows.
        bdd().db().exec(QStringLiteral("BEGIN"));
        // Workers i, i + 5, i + 10… share a branch: S1 holds 1,000 of the 5,000.
        bench::insererBrut("INSERT INTO travailleurs (nom, fonction, telephone, salaire, prime, devise, iu, photo, idm, id_suc, status, etat) "
                    "VALUES (?, ?, ?, ?, 50, ?, ?, 'no', 'M1', ?, '0', 'ok')",
                    travailleurs, [](sqlite3_stmt* st, int i) {
                        // Bound positions start at 1 and skip the values written in the SQL, such
                        // as the bonus of 50. Worker 1000 is named Nom1000 Prenom67, as 1000 % 311
                        // = 67.
                        bench::lierTexte(st, 1, "Nom" + QByteArray::number(i) + " Prenom" + QByteArray::number(i % 311));
                        bench::lierTexte(st, 2, i % 3 == 0 ? QByteArray("Caissier") : QByteArray("Magasinier"));
                        bench::lierTexte(st, 3, "08" + QByteArray::number(i).rightJustified(8, '0'));
                        sqlite3_bind_double(st, 4, 300 + i % 500);
                        bench::lierTexte(st, 5, i % 7 == 0 ? QByteArray("FC") : QByteArray("USD"));
                        bench::lierTexte(st, 6, matricule(i));
                        bench::lierTexte(st, 7, succursale(i));
                    });
        // A month of the 500 first workers of branch S1: an arrival and a departure each working day.
        const QList<QDate> jours = joursOuvres(debutMois, finMois);
        bench::insererBrut("INSERT INTO presences_travailleur (iu_travailleur, nom_travailleur, telephone, date_presence, jour_semaine, heure_arrivee, heure_retour, "
                    "heure_debut_prevue, heure_fin_prevue, minutes_tolere, statut_arrivee, minutes_ecart_arrivee, statut_depart, minutes_ecart_depart, source, "
                    "idm, id_suc, status, iu, etat, date_creation) VALUES (?, ?, '0810000000', ?, 'lundi', ?, '17:00', '08:00', '17:00', 10, ?, ?, 'a_l_heure', "
                    "0, 'manuel', 'M1', 'S1', '0', ?, 'ok', '2026-11-01 08:00:00')",
                    presents * int(jours.size()), [&](sqlite3_stmt* st, int k) {
                        // The remainder picks the worker and the quotient the day, so a whole day
                        // is written before the next. Row 504 is worker 4 × 5 = 20, TR00020 of S1,
                        // on the second working day, 3 November; 504 is a multiple of 9, so the
                        // arrival is late.
                        const int t = (k % presents) * succursales;
                        const QDate d = jours.at(k / presents);
                        const bool retard = k % 9 == 0;
                        bench::lierTexte(st, 1, matricule(t));
                        bench::lierTexte(st, 2, "Nom" + QByteArray::number(t));
                        bench::lierTexte(st, 3, d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
                        // 08:25 is 25 minutes after the planned 08:00 and past the tolerance of
                        // 10. The time, the status and the gap are bound from the same flag so
                        // that a row does not contradict itself.
                        bench::lierTexte(st, 4, retard ? QByteArray("08:25") : QByteArray("07:55"));
                        bench::lierTexte(st, 5, retard ? QByteArray("en_retard") : QByteArray("a_l_heure"));
                        sqlite3_bind_int(st, 6, retard ? 25 : 0);
                        // The PL prefix keeps these rows apart from the server's PS rows, which
                        // the import benchmark deletes by prefix.
                        bench::lierTexte(st, 7, "PL" + QByteArray::number(k));
                    });
        // Staff payments of December and of the months before, across the branches, for the
        // 5,000 workers; some without a currency, some in another one.
        const auto& cats = categoriesPaie();
        bench::insererBrut("INSERT INTO depenses (montant, devise, date_operation, categorie, id_user, idm, id_suc, status) VALUES (?, ?, ?, ?, ?, 'M1', ?, '0')",
                    depensesPaie, [&](sqlite3_stmt* st, int i) {
                        sqlite3_bind_double(st, 1, 10 + i % 40);
                        // The test on 11 comes first: row 143, a multiple of both 11 and 13, has
                        // no currency rather than FC.
                        bench::lierTexte(st, 2, i % 11 == 0 ? QByteArray() : i % 13 == 0 ? QByteArray("FC") : QByteArray("USD"));
                        // Days stop at 28 so that the date exists in every month. December takes
                        // the rows where i % 12 is 11, 2,500 of the default 30,000.
                        bench::lierTexte(st, 3, QDate(2026, 1 + i % 12, 1 + i % 28).toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
                        bench::lierTexte(st, 4, cats.at(i % cats.size()).toUtf8());
                        bench::lierTexte(st, 5, matricule(i % travailleurs));
                        // The branch of a payment is independent of the worker's own: row 11 pays
                        // TR00011, who belongs to S2, from S4, as 11 / 3 = 3. A payroll read
                        // limited to the branch's expenses would miss such payments.
                        bench::lierTexte(st, 6, succursale(i / 3));
                    });
        bdd().db().exec(QStringLiteral("COMMIT"));
    }
};

Entreprise& entreprise()
{
    // Built at the first call, which must come after main has created the QApplication; later
    // calls return the same filled data.
    static Entreprise e;
    return e;
}

// The register on the signed-in branch (1,000 workers), or on every branch (the 5,000) as an
// administrator lists them.
struct Succursales {
    // An empty branch stands for all of them. The object must be created after entreprise(), which
    // sets the preference itself, and before the screen that loads.
    explicit Succursales(bool toutes) { PreferencesService::instance().setString(QStringLiteral("idsuc"), toutes ? QString() : QStringLiteral("S1")); }
    // Puts S1 back when the benchmark returns, so the next one does not inherit the wide view.
    ~Succursales() { PreferencesService::instance().setString(QStringLiteral("idsuc"), QStringLiteral("S1")); }
};

void OuvertureRegistre(benchmark::State& state, bool toutes)
{
    entreprise();
    const Succursales choix(toutes);
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Built and destroyed inside the measured lambda, so each run pays for a new screen,
            // its load and its teardown.
            GestionPersonnel ecran;
            ecran.resize(1366, 800);
            ecran.show();
            bench::executer(ecran._loadTravailleurs());
            QCoreApplication::processEvents();
            // Counts the row widgets that exist after the load. It is reported beside the number
            // of workers, to tell rows built from rows held.
            n = ecran.findChildren<QWidget*>(QStringLiteral("salaireTravailleur")).size();
        });
    bench::rapporterP95(state, c, 0, toutes ? travailleurs : travailleurs / succursales);
    state.counters["lignes_construites"] = double(n);
}

void RechercheRegistre(benchmark::State& state, bool toutes)
{
    entreprise();
    const Succursales choix(toutes);
    GestionPersonnel ecran;
    ecran.resize(1366, 800);
    ecran.show();
    bench::executer(ecran._loadTravailleurs());
    QLineEdit* recherche = nullptr;
    // The field is recognised by its placeholder, so rewording that text in the screen stops the
    // program at the check below rather than timing nothing.
    for (auto* l : ecran.findChildren<QLineEdit*>())
        if (l->placeholderText().startsWith(QStringLiteral("Rechercher"))) recherche = l;
    if (!recherche) qFatal("champ de recherche introuvable");
    // Neighbouring texts differ, including the last and the first when the list starts again. That
    // matters because QLineEdit does not signal a text equal to the one it holds. Matricules run
    // from TR00000 to TR04999 by default, so tr049 is the start of a hundred of them.
    const QStringList frappes{"n", "no", "nom", "nom1", "nom12", "nom123", "", "t", "tr", "tr0", "tr04", "tr049", ""};
    Chrono c;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            recherche->setText(frappes.at(i++ % frappes.size()));
            // Runs the events already posted by the change, so the work they carry counts in the
            // keystroke's time.
            QCoreApplication::processEvents();
        });
    // 50 is the target in milliseconds; the benchmarks that have none pass 0.
    bench::rapporterP95(state, c, 50, ecran.findChildren<QWidget*>(QStringLiteral("salaireTravailleur")).size());
}

PresencesTravailleurScreen& ecranPresences()
{
    entreprise();
    // Held by a pointer and not deleted: a static widget would be destroyed after the
    // QApplication, which Qt does not allow.
    static PresencesTravailleurScreen* e = [] {
        auto* p = new PresencesTravailleurScreen(QStringLiteral("S1"), QStringLiteral("Principale"), true);
        p->resize(1366, 800);
        p->show();
        // The period starts a load of its own. The loop below waits for it, so the first measured
        // load does not overlap it.
        p->setPeriode(debutMois, finMois);
        while (p->occupe() || p->chargement()) QCoreApplication::processEvents();
        return p;
    }();
    return *e;
}

void ListePresences(benchmark::State& state)
{
    auto& e = ecranPresences();
    Chrono c;
    for (auto _ : state)
        c.mesurer([&] {
            bench::executer(e._loadPresences());
            QCoreApplication::processEvents();
        });
    bench::rapporterP95(state, c, 0, e.presences().size());
}

void RapportPresences(benchmark::State& state)
{
    entreprise();
    // The rows the attendance screen lists for the month, as it reads them.
    QVariantList presences;
    // Dates are stored as yyyy-MM-dd text, so BETWEEN and the sort follow the calendar. The rows
    // are read before the timed loop: only the making of the report is measured.
    for (const auto& l : requeteSuccursale(QStringLiteral("SELECT * FROM presences_travailleur WHERE idm=?"), QStringLiteral("M1"), QStringLiteral("S1"),
                                           QStringLiteral(" AND status='0' AND date_presence BETWEEN ? AND ? ORDER BY date_presence DESC, heure_arrivee DESC"),
                                           {debutMois.toString(QStringLiteral("yyyy-MM-dd")), finMois.toString(QStringLiteral("yyyy-MM-dd"))}))
        presences << QVariant(l);
    Chrono c;
    qint64 octets = 0;
    for (auto _ : state)
        c.mesurer([&] { octets = rapportPresences({QStringLiteral("Atelier"), QStringLiteral("Principale"), QStringLiteral("Agent"), debutMois, finMois}, presences).size(); });
    bench::rapporterP95(state, c, 0, presences.size());
    state.counters["pdf_Mo"] = double(octets) / (1024.0 * 1024.0);
}

void EtatPaie(benchmark::State& state)
{
    entreprise();
    Chrono c;
    qint64 n = 0;
    // December matches the period written in the two raw benchmarks below; the three must change
    // together to stay comparable.
    for (auto _ : state) c.mesurer([&] { n = lignesPaieLocales(QStringLiteral("M1"), QStringLiteral("S1"), QDate(2026, 12, 1), QDate(2026, 12, 31)).size(); });
    bench::rapporterP95(state, c, 0, n);
}

// The same payments in one grouped read: the branch's workers, then the period's staff
// expenses summed per worker and currency.
void EtatPaieGroupe(benchmark::State& state)
{
    entreprise();
    Chrono c;
    qint64 n = 0;
    const auto& cats = categoriesPaie();
    for (auto _ : state)
        c.mesurer([&] {
            n = bench::lignesBrutes("SELECT * FROM travailleurs WHERE status = '0' AND idm = ? AND id_suc = ?", {"M1", "S1"});
            // Not limited to a branch, as workers may be paid from another one. n therefore adds
            // the groups of the company's other workers to the rows of the branch. The three
            // placeholders need at least three categories.
            n += bench::lignesBrutes("SELECT id_user, devise, SUM(montant) FROM depenses WHERE date_operation BETWEEN ? AND ? AND status = '0' AND idm = ? "
                                     "AND categorie IN (?, ?, ?) GROUP BY id_user, devise",
                                     {"2026-12-01", "2026-12-31", "M1", cats.at(0).toUtf8(), cats.at(1).toUtf8(), cats.at(2).toUtf8()});
        });
    bench::rapporterP95(state, c, 0, n);
}

// The reading the statement made before: one read of the ledger per worker.
void EtatPaieParTravailleur(benchmark::State& state)
{
    entreprise();
    Chrono c;
    qint64 n = 0;
    const auto& cats = categoriesPaie();
    QList<QByteArray> matricules;
    // Steps by 5 to take the workers of S1, the same 1,000 by default that the first query reads.
    // The list is built outside the measured time.
    for (int i = 0; i < travailleurs; i += succursales) matricules << matricule(i);
    for (auto _ : state)
        c.mesurer([&] {
            n = bench::lignesBrutes("SELECT * FROM travailleurs WHERE status = '0' AND idm = ? AND id_suc = ?", {"M1", "S1"});
            // One query per worker, so 1,001 reads for a run at the default size.
            for (const QByteArray& m : matricules)
                n += bench::lignesBrutes("SELECT montant, devise FROM depenses WHERE date_operation BETWEEN ? AND ? AND id_user = ? AND status = '0' AND idm = ? "
                                         "AND categorie IN (?, ?, ?)",
                                         {"2026-12-01", "2026-12-31", m, "M1", cats.at(0).toUtf8(), cats.at(1).toUtf8(), cats.at(2).toUtf8()});
        });
    bench::rapporterP95(state, c, 0, n);
}

// The server's rows: attendance of branch S1 over two months, sent once by the export action.
void remplirServeur()
{
    static bool fait = false;
    if (fait) return;
    // Set before sending, which is harmless as a refused batch ends the process: no later call can
    // find the server half filled.
    fait = true;
    const QList<QDate> jours = joursOuvres(debutImport, finImport);
    QJsonArray tranche;
    const auto envoyer = [&tranche] {
        const QString rows = QString::fromUtf8(QJsonDocument(tranche).toJson(QJsonDocument::Compact));
        const QVariantMap r = bench::executer(appelPresence(QStringLiteral("sync_export"), champsDe("table", "presences_travailleur", "idm", "M1", "rows", rows),
                                                           std::chrono::seconds(90), false));
        if (r.value(QStringLiteral("status")).toString() != QLatin1String("success")) qFatal("export vers le serveur refusé");
        // The next batch starts empty; otherwise the rows already sent would go again.
        tranche = QJsonArray();
    };
    for (int k = 0; k < presencesServeur; ++k) {
        const int t = (k % presents) * succursales;
        // The modulo starts the days again once the 53 working days of the period are used. The
        // default 10,000 rows need only 10,000 / 500 = 20 days, from 1 to 23 September.
        tranche.append(QJsonObject{{"iu_travailleur", QString::fromUtf8(matricule(t))}, {"nom_travailleur", QStringLiteral("Nom%1").arg(t)},
                                   {"telephone", "0810000000"}, {"date_presence", jours.at((k / presents) % jours.size()).toString(QStringLiteral("yyyy-MM-dd"))},
                                   {"jour_semaine", "mardi"}, {"heure_arrivee", "07:58"}, {"heure_retour", "17:02"}, {"heure_debut_prevue", "08:00"},
                                   {"heure_fin_prevue", "17:00"}, {"minutes_tolere", 10}, {"statut_arrivee", "a_l_heure"}, {"minutes_ecart_arrivee", 0},
                                   {"statut_depart", "heures_sup"}, {"minutes_ecart_depart", 2}, {"source", "qr_app"}, {"idm", "M1"}, {"id_suc", "S1"},
                                   {"status", "0"}, {"iu", QStringLiteral("PS%1").arg(k)}, {"etat", "ok"}, {"date_creation", "2026-10-01 08:00:00"}});
        // Batches of 300 rows: 10,000 rows make 33 full ones, and the last 100 are sent after the
        // loop.
        if (tranche.size() == 300) envoyer();
    }
    if (!tranche.isEmpty()) envoyer();
}

void ImportPresencesServeur(benchmark::State& state)
{
    entreprise();
    remplirServeur();
    Chrono c;
    qint64 importees = 0;
    const QString debut = debutImport.toString(QStringLiteral("yyyy-MM-dd")), fin = finImport.toString(QStringLiteral("yyyy-MM-dd"));
    for (auto _ : state) {
        // Each run imports into a database that does not hold the server's rows yet.
        state.PauseTiming();
        // Only the rows of the server go; the November rows carry the PL prefix and stay. The
        // deletion is outside both the library's timing and the Chrono.
        bdd().execute(QStringLiteral("DELETE FROM presences_travailleur WHERE iu LIKE 'PS%'"));
        state.ResumeTiming();
        c.mesurer([&] { importees = bench::executer(importerPresences(QStringLiteral("M1"), QStringLiteral("S1"), debut, fin)).ajouts; });
    }
    bench::rapporterP95(state, c, 0, importees);
}
}

int main(int argc, char** argv)
{
    // Set before the QApplication, which chooses its platform plugin when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    const auto enregistrer = bench::enregistrerMs;
    // The lambdas fix the branch choice, as a registered benchmark receives nothing but its state.
    enregistrer("registre du personnel, ouverture sur la succursale (1 000 travailleurs)", [](benchmark::State& s) { OuvertureRegistre(s, false); }, 3);
    // 39 is three times the 13 texts of frappes.
    enregistrer("registre du personnel, une frappe de recherche sur la succursale (cible p95 < 50 ms)", [](benchmark::State& s) { RechercheRegistre(s, false); },
                39);
    enregistrer("registre du personnel, ouverture sur toutes les succursales (5 000 travailleurs)", [](benchmark::State& s) { OuvertureRegistre(s, true); }, 3);
    enregistrer("registre du personnel, une frappe de recherche sur les 5 000 (cible p95 < 50 ms)", [](benchmark::State& s) { RechercheRegistre(s, true); }, 39);
    enregistrer("présences d'un mois de 500 travailleurs : liste", ListePresences, 2);
    enregistrer("présences d'un mois de 500 travailleurs : rapport PDF", RapportPresences, 3);
    enregistrer("état de paie, 1 000 travailleurs sur 30 000 dépenses", EtatPaie, 5);
    enregistrer("état de paie, une lecture groupée sqlite3 brute", EtatPaieGroupe, 20);
    enregistrer("état de paie, une lecture par travailleur sqlite3 brute (l'ancienne façon)", EtatPaieParTravailleur, 2);
    enregistrer("import de 10 000 présences du serveur de démonstration", ImportPresencesServeur, 3);
    // Comes after QApplication has taken its own options out of argc and argv; the library then
    // reads the ones left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
