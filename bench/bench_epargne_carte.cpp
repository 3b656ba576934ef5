// Card savings over 10,000 members, 30,000 cards and 600,000 operations: the home's figures
// (p95 under 50 ms), a member search (under 30 ms), a year's archived cards (under 100 ms), and a
// month's deposits report as a PDF (time and peak memory), each beside the same reading done
// straight on sqlite3.
#include "epargne_carte/epargne_carte_service.h"
#include "epargne_carte/rapports_epargne_carte.h"
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;
using zolt::bench::rapporterP95;

namespace {

// Fills a temporary database once, then times service calls on it and compares them with
// hand-written SQL over the same rows. A benchmark reaches the data through service() or
// epargne(), and whichever runs first pays for the fill before its own timing starts. Turns are
// timed one by one into a Chrono, which rapporterP95 reports with a target in milliseconds, or 0
// where there is none. The benchmarks share that single database, so the two that insert deposits
// are registered last. main fixes the clock before any of them runs.
const int membres = bench::taille("ZOLT_BENCH_MEMBRES", 10'000);
// Must stay at 2 or more: the deposit benchmarks write to the second card of member 7, C7_1.
constexpr int cartesParMembre = 3;
// Must stay at 3 or more for a closed card to get its sale, fee and withdrawal; at 2, the last
// operation would be taken as the fee and no withdrawal written.
constexpr int operationsParCarte = 20;

using bench::executer;

// One branch of a merchant: every member holds three cards of 20 operations (the sale, the fee,
// deposits and, on the first card, the withdrawal that closed it), spread over 2026.
struct Epargne {
    // Deletes its directory when destroyed, so it is held by the same static object as the fill
    // and lasts until the program ends.
    QTemporaryDir dossier;
    Epargne()
    {
        // The M1 and S1 of this session are also written into the rows below and bound by the raw
        // queries; changing them in one place only would leave the readings with nothing to find.
        bench::ouvrirMaison(dossier, {{"idm", "M1"},
                                      {"idsuc", "S1"},
                                      {"email", "agent@x.cd"},
                                      {"nom", "Agent"},
                                      {"role", "Admin"},
                                      {"internet_only", "non"},
                                      {"entreprise", "Épargne Bench"}});
        // One transaction for the whole fill: with the default sizes it holds 640,000 inserts,
        // which would otherwise each commit on their own.
        DatabaseService::instance().transaction([](Transaction& t) {
            // Runs on across cards and members so that each operation gets its own iu: the
            // operation o of card c of member m is (m * 3 + c) * 20 + o, hence 440 for the sale of
            // C7_1.
            int op = 0;
            for (int m = 0; m < membres; ++m) {
                const QString iuM = QStringLiteral("M%1").arg(m, 6, 10, QLatin1Char('0'));
                t.db().execute(QStringLiteral("INSERT INTO membres_epargnes_cartes (nom, prenom, telephone, iu, idm, id_suc, status, user) "
                                              "VALUES (?, ?, ?, ?, 'M1', 'S1', '0', 'agent@x.cd')"),
                               {QStringLiteral("Nom%1").arg(m), QStringLiteral("Prénom %1").arg(m % 97), QStringLiteral("09%1").arg(m, 8, 10, QLatin1Char('0')), iuM});
                for (int c = 0; c < cartesParMembre; ++c) {
                    const QString iuC = QStringLiteral("C%1_%2").arg(m).arg(c);
                    // The day stops at 28 so that the date is valid in February too. Member 7's
                    // second card gives month 1 + 8 % 12 = 9 and day 8, so it is sold on
                    // 2026-09-08.
                    const QDate vente(2026, 1 + (m + c) % 12, 1 + m % 28);
                    const bool fermee = c == 0;
                    t.db().execute(QStringLiteral("INSERT INTO cartes_membres (iu_membre, date_operation, mise, devise, numero, iu, idm, id_suc, status, "
                                                  "status_retrait, user) VALUES (?, ?, 500, ?, ?, ?, 'M1', 'S1', '0', ?, 'agent@x.cd')"),
                                   {iuM, vente.toString(QStringLiteral("yyyy-MM-dd")), c % 2 ? "USD" : "FC", QString::number(c + 1), iuC,
                                    fermee ? "fait" : "en cours"});
                    for (int o = 0; o < operationsParCarte; ++o, ++op) {
                        // The order of the tests matters: sale, then fee, then the closing
                        // withdrawal, and deposits for the rest. A closed card ends up with 17
                        // deposits, an open one with 18.
                        const char* genre = o == 0 ? "carte" : o == 1 ? "frais" : (fermee && o == operationsParCarte - 1) ? "retrait" : "depot";
                        // One operation a day from the sale, so a withdrawal falls 19 days after
                        // it. A card sold late in December is closed in the next year: member 23
                        // buys on 2026-12-24 and withdraws on 2027-01-12.
                        const QDate jour = vente.addDays(o);
                        t.db().execute(QStringLiteral("INSERT INTO operations_epargne_carte (date_operation, montant, devise, mise, nombre_case, iu_carte, "
                                                      "iu_membre, membre, operation, iu, status, idm, id_suc, user, nom_user) "
                                                      "VALUES (?, 500, ?, 500, 1, ?, ?, ?, ?, ?, '0', 'M1', 'S1', 'agent@x.cd', 'Agent')"),
                                       {jour.toString(QStringLiteral("yyyy-MM-dd")), c % 2 ? "USD" : "FC", iuC, iuM, QStringLiteral("Nom%1").arg(m),
                                        QString::fromLatin1(genre), QString::number(op)});
                    }
                }
            }
        });
        // Has to follow the inserts, since SQLite's planner statistics are computed from the rows
        // present at that moment.
        bdd().execute(QStringLiteral("ANALYZE"));
    }
};

// The local static delays the fill to the first call, after main has built the application and
// fixed the clock, and keeps later calls from filling again.
Epargne& epargne()
{
    static Epargne e;
    return e;
}

// Makes sure the data exists before handing out the service, so a benchmark run alone through a
// filter still finds its rows.
EpargneCarteService& service()
{
    epargne();
    return EpargneCarteService::instance();
}

void ChiffresAccueil(benchmark::State& state)
{
    auto& s = service();
    Chrono chrono;
    qint64 n = 0;
    // The first reading of a run sums the operations once; the runs after it read the kept sums.
    QElapsedTimer premier;
    // Started after service() has returned, so the fill is not counted in premier_ms.
    premier.start();
    executer(s.getStats());
    // Dividing by a floating-point 1e6 turns nanoseconds into milliseconds without losing the
    // fraction: 1,500,000 ns gives 1.5.
    state.counters["premier_ms"] = premier.nsecsElapsed() / 1e6;
    for (auto _ : state)
        chrono.mesurer([&] {
            const QVariantMap r = executer(s.getStats());
            n = r.value(QStringLiteral("membres")).toLongLong();
        });
    rapporterP95(state, chrono, 50, n);
}

// The direct sum of the branch's live operations per currency, and the two counts, on sqlite3.
void ChiffresAccueilBruts(benchmark::State& state)
{
    epargne();
    Chrono chrono;
    qint64 n = 0;
    for (auto _ : state)
        chrono.mesurer([&] {
            n = bench::lignesBrutes("SELECT COUNT(*) FROM membres_epargnes_cartes WHERE idm = ? AND id_suc = ? AND status = '0'", {"M1", "S1"});
            n += bench::lignesBrutes("SELECT COUNT(*), SUM(status_retrait = 'en cours') FROM cartes_membres WHERE idm = ? AND id_suc = ? AND status = '0'", {"M1", "S1"});
            // The sale counts for 0 and the fee and withdrawal are subtracted. Per seeded member,
            // the closed card leaves 17 * 500 - 500 - 500 = 7,500 FC, the third card 8,500 FC and
            // the second 8,500 USD.
            n += bench::lignesBrutes("SELECT devise, SUM(CASE operation WHEN 'depot' THEN montant WHEN 'retrait' THEN -montant WHEN 'frais' THEN -montant ELSE 0 END) "
                                     "FROM operations_epargne_carte WHERE idm = ? AND id_suc = ? AND status = '0' GROUP BY devise ORDER BY devise",
                                     {"M1", "S1"});
        });
    rapporterP95(state, chrono, 0, n);
}

void RechercheMembre(benchmark::State& state)
{
    auto& s = service();
    Chrono chrono;
    qint64 n = 0;
    int i = 0;
    // The name changes at each turn so that the same search is not repeated: Nom4000, Nom4037,
    // Nom4074. The modulo keeps the number among existing members when the bench is run with fewer
    // of them.
    for (auto _ : state)
        chrono.mesurer([&] { n = executer(s.getMembres(QStringLiteral("Nom%1").arg((4000 + 37 * i++) % membres))).size(); });
    rapporterP95(state, chrono, 30, n);
}

void RechercheMembreBrute(benchmark::State& state)
{
    epargne();
    Chrono chrono;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        chrono.mesurer([&] {
            // Follows the same sequence of names as RechercheMembre, so the two times compare.
            // Only %1 is replaced; the outer percent signs remain as LIKE wildcards, and the
            // leading one prevents an index search on the text.
            const QByteArray motif = QStringLiteral("%Nom%1%").arg((4000 + 37 * i++) % membres).toUtf8();
            n = bench::lignesBrutes("SELECT * FROM membres_epargnes_cartes WHERE idm = ? AND id_suc = ? AND status = '0' AND "
                                    "(nom LIKE ? OR prenom LIKE ? OR telephone LIKE ?) ORDER BY id DESC",
                                    {"M1", "S1", motif, motif, motif});
        });
    rapporterP95(state, chrono, 0, n);
}

void CartesArchiveesAnnee(benchmark::State& state)
{
    auto& s = service();
    Chrono chrono;
    qint64 n = 0;
    // The first reading of a database makes the index of the withdrawals, once.
    QElapsedTimer premier;
    premier.start();
    // Read once outside the loop so that the cost of making the index shows in premier_ms and
    // stays out of the p95.
    executer(s.getCartesArchivees(QString(), QString(), QStringLiteral("aucun")));
    state.counters["premier_ms"] = premier.nsecsElapsed() / 1e6;
    for (auto _ : state) chrono.mesurer([&] { n = executer(s.getCartesArchivees(QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"), QString())).size(); });
    rapporterP95(state, chrono, 100, n);
}

// The same reading straight on sqlite3.
void mesurerBrut(benchmark::State& state, const QByteArray& sql, const QList<QByteArray>& args)
{
    // Fills the database before the first turn, as the callers do not go through service().
    epargne();
    Chrono chrono;
    qint64 n = 0;
    for (auto _ : state) chrono.mesurer([&] { n = bench::lignesBrutes(sql, args); });
    rapporterP95(state, chrono, 0, n);
}

// Selects on the card's sale date, whereas requeteArchives selects on the withdrawal date. All
// seeded sales fall in 2026, so this returns every closed card, including those withdrawn in
// January 2027, and the row counts of the two differ.
void CartesArchiveesBrutes(benchmark::State& state)
{
    mesurerBrut(state,
                "SELECT c.*, m.nom, m.prenom, m.telephone FROM cartes_membres c JOIN membres_epargnes_cartes m ON m.iu = c.iu_membre "
                "AND m.idm = c.idm WHERE c.idm = ? AND c.id_suc = ? AND c.status = '0' AND c.status_retrait = 'fait' AND c.date_operation BETWEEN ? AND ?",
                {"M1", "S1", "2026-01-01", "2026-12-31"});
}

// The service's own statement for the same year, walked straight on sqlite3.
const char* const requeteArchives =
    "SELECT c.iu, c.date_operation, c.mise, c.devise, c.numero, c.mois, c.annee, r.date_retrait, "
    "TRIM(COALESCE(m.nom, '') || ' ' || COALESCE(m.prenom, '')) AS membre, m.telephone AS telephone FROM cartes_membres c "
    "LEFT JOIN (SELECT iu_carte, MAX(date_operation) AS date_retrait FROM operations_epargne_carte WHERE idm = ? AND operation = 'retrait' "
    "AND status = '0' AND date_operation >= ? GROUP BY iu_carte) r ON r.iu_carte = c.iu LEFT JOIN membres_epargnes_cartes m ON m.iu = c.iu_membre AND m.idm = ? "
    "AND m.id_suc = ? WHERE c.idm = ? AND c.id_suc = ? AND c.status = '0' AND c.status_retrait = 'fait' AND r.date_retrait BETWEEN ? AND ? "
    "ORDER BY r.date_retrait DESC, c.id DESC";
// The BETWEEN on r.date_retrait also drops cards with no live withdrawal, despite the LEFT JOIN,
// because a null date fails it. Only the lower bound may go inside the subquery: with the upper
// one there too, a card last withdrawn after the period could come back under an earlier
// withdrawal.
void CartesArchiveesMemeRequete(benchmark::State& state)
{
    // Values follow the order of the question marks: merchant and start date for the withdrawals,
    // merchant and branch for the member, merchant and branch for the card, then the period.
    mesurerBrut(state, requeteArchives, {"M1", "2026-01-01", "M1", "S1", "M1", "S1", "2026-01-01", "2026-12-31"});
}

// The same statement read through the gateway, a map per row.
void CartesArchiveesMemeRequeteEnLignes(benchmark::State& state)
{
    epargne();
    Chrono chrono;
    qint64 n = 0;
    // Same text and values as CartesArchiveesMemeRequete, so the gap between the two times is what
    // the gateway adds, including the conversion of the statement to a QString.
    for (auto _ : state)
        chrono.mesurer([&] { n = bdd().rawQuery(QString::fromLatin1(requeteArchives), {"M1", "2026-01-01", "M1", "S1", "M1", "S1", "2026-01-01", "2026-12-31"}).size(); });
    rapporterP95(state, chrono, 0, n);
}

void RapportDepotsMois(benchmark::State& state)
{
    auto& s = service();
    const epargne_carte::EnteteRapport entete{QStringLiteral("Épargne Bench"), QStringLiteral("S1"), QStringLiteral("Agent"), QStringLiteral("Av. 1"),
                                              QStringLiteral("0990")};
    Chrono chrono;
    qint64 n = 0, octets = 0;
    for (auto _ : state)
        chrono.mesurer([&] {
            // The period is given twice, in ISO form for the query and as day/month/year for the
            // report's heading; the two must be changed together.
            const Lignes l = executer(s.getOperationsPeriode(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"), QStringLiteral("depot")));
            const QByteArray pdf = epargne_carte::pdfRapportOperations(entete, QStringLiteral("RAPPORT DES DÉPÔTS"), QStringLiteral("01/03/2026"),
                                                                        QStringLiteral("31/03/2026"), l);
            n = l.size();
            octets = pdf.size();
        });
    rapporterP95(state, chrono, 0, n);
    state.counters["pdf_ko"] = double(octets) / 1024;
    // Read after the loop, once the PDFs have been built, so that their memory is part of the
    // peak.
    state.counters["pointe_memoire_mo"] = bench::pointeMemoireMo();
}

// Covers only the reading half of RapportDepotsMois; the difference between them is mostly the
// cost of rows and PDF.
void OperationsMoisBrutes(benchmark::State& state)
{
    mesurerBrut(state,
                "SELECT * FROM operations_epargne_carte WHERE idm = ? AND id_suc = ? AND status = '0' AND operation = 'depot' "
                "AND date_operation BETWEEN ? AND ? ORDER BY date_operation DESC",
                {"M1", "S1", "2026-03-01", "2026-03-31"});
}

// Counts the whole table, whatever the branch or status, so a difference between two calls gives
// the rows inserted in between.
qint64 operationsCartes() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM operations_epargne_carte")).toLongLong(); }

// One deposit of a case on an open card, as the card's page records it, over 600,000 operations.
void Depot(benchmark::State& state)
{
    auto& s = service();
    // The home's figures first, as the agent sees them before a deposit: the kept sums exist.
    executer(s.getStats());
    const qint64 avant = operationsCartes();
    Chrono c;
    // These values must match the fill: C7_1 belongs to M000007, is in USD and is open because
    // only card 0 is closed. The bench therefore needs at least 8 members. The date is the day
    // fixed in main.
    for (auto _ : state)
        c.mesurer([&] { executer(s.addDepot(QStringLiteral("2026-12-18"), QStringLiteral("USD"), QStringLiteral("C7_1"), QStringLiteral("M000007"),
                                            QStringLiteral("Nom7"), 500, 1)); });
    // Expects exactly one new row per turn, 40 for 40 turns; otherwise the run is marked as
    // failed, since a deposit that was refused would give a meaningless time.
    if (operationsCartes() - avant != qint64(state.iterations())) state.SkipWithError("le dépôt n'a pas été écrit à chaque tour");
    rapporterP95(state, c, 0, operationsCartes() - avant);
}

// The same deposit on sqlite3: one prepared insert in its own transaction, on the program's
// connection, under the same triggers.
void DepotBrut(benchmark::State& state)
{
    // Brings the kept sums into being first, as Depot does, so that both inserts start from the
    // same state.
    executer(service().getStats());
    bench::insertionBruteParTour(state,
                       "INSERT INTO operations_epargne_carte (date_operation, montant, devise, mise, nombre_case, iu_carte, iu_membre, membre, operation, iu, "
                       "status, idm, id_suc, user, nom_user) VALUES ('2026-12-18', 500, 'USD', 500, 1, 'C7_1', 'M000007', 'Nom7', 'depot', ?, '0', 'M1', "
                       "'S1', 'agent@x.cd', 'Agent')",
                                 [](sqlite3_stmt* st, int tour) {
                                     // Only the iu varies between turns. The BRUT prefix keeps it
                                     // apart from the seeded ones, which are plain numbers.
                                     bench::lierTexte(st, 1, "BRUT" + QByteArray::number(tour));
                                 });
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Comes before the benchmarks run, so that the fill and the service see the same day on every
    // run.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 30)));
    // Wall and process CPU time: the machine may be shared.
    const auto enregistrer = bench::enregistrerMs;
    enregistrer("chiffres de l'accueil, 600 000 opérations (cible p95 < 50 ms)", ChiffresAccueil, 20);
    enregistrer("chiffres de l'accueil, sqlite3 brut", ChiffresAccueilBruts, 5);
    enregistrer("recherche d'un membre parmi 10 000 (cible p95 < 30 ms)", RechercheMembre, 20);
    enregistrer("recherche d'un membre, sqlite3 brut", RechercheMembreBrute, 20);
    enregistrer("cartes archivées d'une année (cible p95 < 100 ms)", CartesArchiveesAnnee, 10);
    enregistrer("cartes archivées d'une année, sqlite3 brut", CartesArchiveesBrutes, 10);
    enregistrer("cartes archivées d'une année, la requête du service sur sqlite3", CartesArchiveesMemeRequete, 10);
    enregistrer("cartes archivées d'une année, la requête du service en lignes", CartesArchiveesMemeRequeteEnLignes, 10);
    enregistrer("rapport PDF des dépôts d'un mois (temps, pointe mémoire)", RapportDepotsMois, 3);
    enregistrer("opérations de dépôt d'un mois, sqlite3 brut", OperationsMoisBrutes, 10);
    // The deposits stay in the database, so these two come after the readings, which thus work on
    // the seeded rows alone.
    enregistrer("dépôt d'une case sur une carte, 600 000 opérations", Depot, 40);
    enregistrer("dépôt d'une case sur une carte, sqlite3 brut", DepotBrut, 40);
    // Takes the library's own options, such as a filter, out of the arguments before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
