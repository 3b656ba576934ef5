// The gym over 10,000 members, 60,000 subscription payments among 400,000 receipts rows and
// 400,000 check-ins: the home's figures (target p95 under 120 ms) and the register with its due
// dates (under 80 ms), each beside the same statements run straight on the sqlite3 handle; the
// register's search at each keystroke (under 10 ms) and one payment written (under 15 ms).
#include "mesures.h"
#include "plateforme/horloge.h"
#include "salle_sport/abonnes_salle_service.h"
#include "salle_sport/accueil_salle_sport.h"
#include "salle_sport/paiements_salle.h"
#include "services/database_service.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace zolt;
using zolt::bench::Chrono;
using zolt::bench::lignesBrutes;
using zolt::bench::rapporterP95;

namespace {

// Times a gym's home figures, register, register search and payment entry on a large seeded
// database, and runs the reads again as bare SQL for comparison. The first benchmark to run builds
// the data through salle(), and the later ones share that one database through DatabaseService.
// Each body prepares its input, then hands the work to a Chrono, whose result is reported with a
// row count. Payments add rows to the shared data, so that benchmark is registered last. The clock
// must be fixed before the benchmarks run, which main does.
constexpr int membres = 10'000;
constexpr int paiements = 60'000;
constexpr int ventes = 400'000;
constexpr int presences = 400'000;
// Seeded dates are offsets from this day and main fixes the clock on the same constant, so
// changing it moves the data and the clock together.
const QDate aujourdhui(2026, 12, 17);

// Year-month-day text sorts as the dates do, which lets the SQL compare columns as plain strings.
// Negative offsets go back in time: jour(-29) gives 2026-11-18.
QString jour(int decalage) { return aujourdhui.addDays(decalage).toString(QStringLiteral("yyyy-MM-dd")); }

struct Salle {
    QTemporaryDir dossier;
    Salle()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"devise", "FC"}, {"internet_only", "non"}});
        // One transaction holds the whole seed: committing each of the 870,000 inserts on its own
        // would make the set-up far longer than the measures.
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            // Every fourth member has coaching, so 2,500 in all. The phone is padded to a fixed
            // width: member 42 gets 0900000042, with A42 as both iu and qr_token.
            for (int m = 0; m < membres; ++m)
                db.execute(QStringLiteral("INSERT INTO abonnes_salle (nom, telephone, coaching, idm, id_suc, iu, qr_token, status) VALUES (?, ?, ?, 'M1', 'S1', ?, ?, '0')"),
                           {QStringLiteral("Membre %1").arg(m), QStringLiteral("09%1").arg(m, 8, 10, QLatin1Char('0')),
                            m % 4 == 0 ? QStringLiteral("oui") : QStringLiteral("non"), QStringLiteral("A%1").arg(m), QStringLiteral("A%1").arg(m)});
            // Six payments fall to each member, since p wraps at 10,000. The due date is 30 days
            // after the payment: p = 45 is paid on 2026-11-02 and due on 2026-12-02.
            for (int p = 0; p < paiements; ++p) {
                // 10,000 is a multiple of 5, so a member's six payments share one category: member
                // 5 has COACHING only. Grouping by member and category therefore gives 10,000
                // groups of six rows.
                const QString cat = p % 5 == 0 ? QStringLiteral("COACHING") : QStringLiteral("ACCES");
                db.execute(QStringLiteral("INSERT INTO abonnements_salle (iu_abonne, categorie, montant, devise, date_paiement, date_echeance, idm, id_suc, iu, status) "
                                          "VALUES (?, ?, 30000, 'FC', ?, ?, 'M1', 'S1', ?, '0')"),
                           {QStringLiteral("A%1").arg(p % membres), cat, jour(-(p % 360)), jour(30 - (p % 360)), QStringLiteral("P%1").arg(p)});
            }
            for (int v = 0; v < ventes; ++v) {
                // The first 60,000 sales follow the payments, with the same category and date
                // pattern for the same number. The other 340,000 are AUTRE, rows that the revenue
                // query has to leave out.
                const bool salle = v < paiements;
                db.execute(QStringLiteral("INSERT INTO ventes (produit, tot_pv, pv, qte, devise, categorie_resto, date_operation, idm, id_suc, iu, status) "
                                          "VALUES ('Article', 30000, 30000, 1, 'FC', ?, ?, 'M1', 'S1', ?, '0')"),
                           {salle ? (v % 5 == 0 ? QStringLiteral("SALLE_COACHING") : QStringLiteral("SALLE_ACCES")) : QStringLiteral("AUTRE"),
                            jour(-(v % 360)), QStringLiteral("V%1").arg(v)});
            }
            // Each member gets 40 check-ins spread over a year, at hours from 06:15 to 19:15 (p =
            // 13 gives 19:15). Today, where p % 365 is 0, receives 1,096 of them.
            for (int p = 0; p < presences; ++p)
                db.execute(QStringLiteral("INSERT INTO presences_gym (iu_abonne, nom_abonne, date_presence, heure, jour_semaine, source, idm, id_suc, iu, status) "
                                          "VALUES (?, ?, ?, ?, 'Lundi', 'manuel', 'M1', 'S1', ?, '0')"),
                           {QStringLiteral("A%1").arg(p % membres), QStringLiteral("Membre %1").arg(p % membres), jour(-(p % 365)),
                            QStringLiteral("%1:15").arg(6 + p % 14, 2, 10, QLatin1Char('0')), QStringLiteral("G%1").arg(p)});
        });
    }
};

Salle& salle()
{
    // Built at the first call and kept until the program exits, so a run filtered to one benchmark
    // still gets its data, and the seed is paid once.
    static Salle s;
    return s;
}


// Both ends count, so the offset of -29 makes a period of 30 days, from 2026-11-18 to 2026-12-17.
// AccueilBrut binds the same two dates.
salle::FiltreAccueil filtre() { return {QStringLiteral("M1"), QStringLiteral("S1"), aujourdhui.addDays(-29), aujourdhui, aujourdhui}; }

void Accueil(benchmark::State& state)
{
    salle();
    // The first load after an upgrade builds the home's indexes once; it is not what a merchant
    // waits for each time.
    salle::chiffresLocaux(DatabaseService::instance(), filtre());
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The filter is rebuilt inside the timing, but its cost is a few small strings beside
            // the queries.
            const salle::ChiffresAccueil f = salle::chiffresLocaux(DatabaseService::instance(), filtre());
            n = f.abonnes + f.dormants.size();
        });
    rapporterP95(state, c, 120, n);
}

void AccueilBrut(benchmark::State& state)
{
    salle();
    // Bound values are made once, outside the timing. They must be listed in the order of the
    // question marks of each statement, as nothing names them.
    const QByteArray m = "M1", s = "S1", j = jour(0).toUtf8(), d = jour(-29).toUtf8(), j7 = jour(7).toUtf8(), dormant = jour(-14).toUtf8();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = lignesBrutes("SELECT COUNT(*) AS t FROM abonnes_salle WHERE idm = ? AND id_suc = ? AND status = '0'", {m, s});
            lignesBrutes("SELECT COUNT(*) AS t FROM abonnes_salle WHERE idm = ? AND id_suc = ? AND status = '0' AND coaching = 'oui'", {m, s});
            lignesBrutes("SELECT COUNT(*) AS t FROM presences_gym WHERE idm = ? AND id_suc = ? AND status = '0' AND date_presence = ?", {m, s, j});
            // The upper bound is excluded: with j7 at 2026-12-24, this counts due dates from the
            // 17th to the 23rd.
            lignesBrutes("SELECT COUNT(*) AS t FROM abonnements_salle WHERE idm = ? AND id_suc = ? AND status = '0' AND date_echeance >= ? AND date_echeance < ?", {m, s, j, j7});
            lignesBrutes("SELECT COUNT(*) AS t FROM presences_coach WHERE idm = ? AND id_suc = ? AND status = '0' AND date_presence = ?", {m, s, j});
            // The spaces at both ends matter: this piece is glued between WHERE and GROUP BY in
            // the two statements below.
            const char* periode = " idm = ? AND id_suc = ? AND status = '0' AND date(date_presence) BETWEEN date(?) AND date(?) ";
            lignesBrutes(QByteArray("SELECT substr(heure, 1, 2) AS h, COUNT(*) AS n FROM presences_gym WHERE").append(periode).append("GROUP BY h ORDER BY h ASC"), {m, s, d, j});
            lignesBrutes(QByteArray("SELECT iu_abonne, nom_abonne, COUNT(*) AS visites FROM presences_gym WHERE").append(periode)
                     .append("GROUP BY iu_abonne, nom_abonne ORDER BY visites DESC LIMIT 10"),
                 {m, s, d, j});
            // The left join keeps members who never checked in, with a NULL last visit, which
            // HAVING accepts explicitly because a comparison with NULL would drop them. With
            // dormant at 2026-12-03, a last visit on the 2nd qualifies and one on the 3rd does
            // not.
            n += lignesBrutes("SELECT a.iu AS iu_abonne, a.nom AS nom_abonne, a.telephone, MAX(p.date_presence) AS derniere_visite "
                      "FROM abonnes_salle a LEFT JOIN presences_gym p ON p.iu_abonne = a.iu AND p.idm = a.idm AND p.status = '0' "
                      "WHERE a.idm = ? AND a.id_suc = ? AND a.status = '0' GROUP BY a.iu, a.nom, a.telephone "
                      "HAVING derniere_visite IS NULL OR derniere_visite = '' OR date(derniere_visite) < date(?) ORDER BY derniere_visite ASC LIMIT 50",
                      {m, s, dormant});
            lignesBrutes("SELECT categorie_resto AS categorie, devise, SUM(tot_pv) AS total FROM ventes WHERE idm = ? AND id_suc = ? AND status = '0' "
                 "AND categorie_resto IN ('SALLE_ACCES', 'SALLE_COACHING') AND date(date_operation) BETWEEN date(?) AND date(?) GROUP BY categorie_resto, devise",
                 {m, s, d, j});
        });
    rapporterP95(state, c, 0, n);
}

// These two identifiers must match the ones written by the seed, or the register would come back
// empty.
salle::ContexteSalle contexte() { return {QStringLiteral("M1"), QStringLiteral("S1"), false}; }

void Registre(benchmark::State& state)
{
    salle();
    // The first load after an upgrade builds the register's and the due dates' indexes once.
    bench::executer(salle::chargerRegistre(contexte()));
    bench::executer(salle::chargerEcheances(contexte()));
    // Here membres is a stopwatch and hides the member count of the same name. The two inner
    // stopwatches run within c, so each half has its own percentile; the halves' percentiles need
    // not add up to that of the whole.
    Chrono c, membres, echeances;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            QList<salle::AbonneSalle> l;
            salle::EcheancesResume e;
            membres.mesurer([&] { l = bench::executer(salle::chargerRegistre(contexte())); });
            echeances.mesurer([&] { e = bench::executer(salle::chargerEcheances(contexte())); });
            n = l.size() + e.size();
        });
    rapporterP95(state, c, 80, n);
    state.counters["abonnes_p95_ms"] = membres.p95();
    state.counters["echeances_p95_ms"] = echeances.p95();
}

// The register's two statements as the screen runs them, walked on the raw handle.
void RegistreBrut(benchmark::State& state)
{
    salle();
    Chrono c, membres, echeances;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            membres.mesurer([&] {
                n = lignesBrutes("SELECT iu, nom, telephone, sexe, adresse, profession, qr_token, coaching, devise, montant_acces, montant_coaching "
                                 "FROM abonnes_salle WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY nom COLLATE NOCASE",
                                 {"M1", "S1"});
            });
            echeances.mesurer([&] {
                // Sorting by date within member and category puts the latest due date last in each
                // group, so a reader can find it in one pass without GROUP BY. The price is
                // walking all 60,000 rows.
                n += lignesBrutes("SELECT iu_abonne, categorie, date_echeance FROM abonnements_salle WHERE idm = ? AND id_suc = ? AND status = '0' "
                                  "ORDER BY iu_abonne, categorie, date_echeance",
                                  {"M1", "S1"});
            });
        });
    rapporterP95(state, c, 0, n);
    state.counters["abonnes_p95_ms"] = membres.p95();
    state.counters["echeances_p95_ms"] = echeances.p95();
}

// The statements the register ran before it read into plain members and grouped the due dates
// itself: every column, and SQLite's GROUP BY.
void RegistreBrutAncien(benchmark::State& state)
{
    salle();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = lignesBrutes("SELECT * FROM abonnes_salle WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY nom COLLATE NOCASE", {"M1", "S1"});
            n += lignesBrutes("SELECT iu_abonne, categorie, MAX(date_echeance) AS date_echeance FROM abonnements_salle WHERE idm = ? AND id_suc = ? AND status = '0' "
                      "GROUP BY iu_abonne, categorie",
                      {"M1", "S1"});
        });
    rapporterP95(state, c, 0, n);
}

void Recherche(benchmark::State& state)
{
    salle();
    // The register is loaded once, outside the timing: a keystroke filters the list already in
    // memory.
    const QList<salle::AbonneSalle> tous = bench::executer(salle::chargerRegistre(contexte()));
    const QStringList frappes{"m", "me", "mem", "memb", "membre 9", "membre 99", "0900"};
    Chrono c;
    qint64 n = 0;
    int i = 0;
    // The inputs are taken in turn, the eighth run typing "m" again, so the percentile covers
    // short and long texts. The count reported is that of the last input alone. Every seeded phone
    // begins with 0900.
    for (auto _ : state) c.mesurer([&] { n = salle::filtrerAbonnes(tous, frappes.at(i++ % frappes.size()), false).size(); });
    rapporterP95(state, c, 10, n);
}

void Paiement(benchmark::State& state)
{
    salle();
    Chrono c;
    int i = 0;
    for (auto _ : state) {
        salle::Paiement p;
        p.abonne = {{"iu", QStringLiteral("A%1").arg(i % membres)}, {"nom", QStringLiteral("Membre %1").arg(i % membres)}};
        p.categorie = QStringLiteral("ACCES");
        p.devise = QStringLiteral("FC");
        p.mode = QStringLiteral("Cash");
        p.date = Horloge::maintenant();
        p.montant = 30000;
        // The months paid cycle through 1, 2 and 3: i = 4 gives 2. The payment is filled in before
        // the stopwatch starts, so only its recording is timed.
        p.mois = 1 + i % 3;
        ++i;
        // DoNotOptimize keeps the result in use. Each run leaves its rows in the database, so the
        // tables grow slightly from one run to the next.
        c.mesurer([&] { benchmark::DoNotOptimize(bench::executer(salle::enregistrerPaiement(contexte(), p, jour(5)))); });
    }
    rapporterP95(state, c, 15, i);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The seed and the payments' date depend on the same day, so the figures do not change with
    // the day the program is run.
    Horloge::fixer(QDateTime(aujourdhui, QTime(9, 30)));
    const auto enregistrer = bench::enregistrerMs;
    enregistrer("accueil de la salle, 10 000 abonnés, 400 000 pointages et ventes (cible p95 < 120 ms)", Accueil, 20);
    enregistrer("accueil de la salle, mêmes requêtes sur sqlite3 brut", AccueilBrut, 20);
    enregistrer("registre avec échéances, 10 000 abonnés et 60 000 paiements (cible p95 < 80 ms)", Registre, 60);
    enregistrer("registre avec échéances, mêmes requêtes sur sqlite3 brut", RegistreBrut, 60);
    enregistrer("registre avec échéances, requêtes d'avant (toutes les colonnes, GROUP BY) sur sqlite3 brut", RegistreBrutAncien, 60);
    enregistrer("recherche dans le registre, une frappe (cible p95 < 10 ms)", Recherche, 70);
    enregistrer("paiement d'un abonnement et sa ligne de vente (cible p95 < 15 ms)", Paiement, 60);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
