// The salon over 100,000 sales and 40 hairdressers: the revenue figures and the hairdressers'
// situation of a year (target p95 under 150 ms each), beside one grouped query that sums the
// same shares in SQLite.
#include "mesures.h"
#include "plateforme/horloge.h"
#include "salon/revenus_salon.h"
#include "services/database_service.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

// Times a salon's revenue figures and its hairdressers' situation over a full year, then two plain
// SQL reads of the same sales to compare them with. All four benchmarks share one database, seeded
// by salonBench() at the first call, and none of them writes to it after that beyond what the
// salon functions do themselves. Each passes its Chrono and a row count to rapporter, which turns
// them into counters. The period is passed explicitly, so it does not follow the clock fixed in
// main.
constexpr int ventes = 100'000;
constexpr int coiffeurs = 40;
constexpr int services = 60;
const QDate debut(2026, 1, 1), fin(2026, 12, 31);

struct Salon {
    QTemporaryDir dossier;
    QList<QVariantMap> listeCoiffeurs;
    Salon()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Caisse"}, {"devise", "USD"}});
        auto& db = DatabaseService::instance();
        // Runs ahead of the seed, whose last insert fills the status column of paiementcoiffeurs.
        salon::assurerStatutPaiements(db);
        db.transaction([](Transaction& t) {
            auto& d = t.db();
            for (int c = 0; c < coiffeurs; ++c)
                d.execute(QStringLiteral("INSERT INTO coiffeurs (nom, telephone, idm, id_suc, iu, status) VALUES (?, '081', 'M1', 'S1', ?, '0')"),
                          {QStringLiteral("Coiffeur %1").arg(c), QStringLiteral("C%1").arg(c)});
            // The two shares add up to 100 for every service: service 25 gives 35 to the
            // hairdresser and 65 to the owner.
            for (int s = 0; s < services; ++s)
                d.execute(QStringLiteral("INSERT INTO services_salon (nom_service, prix, devise, pourcentage_coiffeur, pourcentage_proprietaire, idm, id_suc, iu, status) "
                                         "VALUES (?, 10, 'USD', ?, ?, 'M1', 'S1', ?, '0')"),
                          {QStringLiteral("Service %1").arg(s), 30 + s % 20, 70 - s % 20, QStringLiteral("SV%1").arg(s)});
            // Service and hairdresser both follow v, so hairdresser 7 sells only services 7, 27
            // and 47, all at 37 percent: 3.70 on each sale of 10. Services whose number is a
            // multiple of 3 are sold in FC, here 27. Days stop at 28 so that every month is valid:
            // v = 100 is dated 2026-05-17.
            for (int v = 0; v < ventes; ++v)
                d.execute(QStringLiteral("INSERT INTO ventes (produit, id_produit, tableid, qte, pv, tot_pv, remise, devise, status, idm, id_suc, date_operation, iu, facture, nature) "
                                         "VALUES ('Coupe', ?, ?, 1, 10, 10, 0, ?, '0', 'M1', 'S1', ?, ?, ?, 'Service')"),
                          {QStringLiteral("SV%1").arg(v % services), QStringLiteral("C%1").arg(v % coiffeurs), v % 3 ? QStringLiteral("USD") : QStringLiteral("FC"),
                           QStringLiteral("2026-%1-%2").arg(1 + v % 12, 2, 10, QLatin1Char('0')).arg(1 + v % 28, 2, 10, QLatin1Char('0')),
                           QStringLiteral("F%1").arg(v), QStringLiteral("F%1").arg(v)});
            // Fifty payments of 50 USD for each hairdresser, so 2,500 USD each over the year.
            for (int p = 0; p < 2'000; ++p)
                d.execute(QStringLiteral("INSERT INTO paiementcoiffeurs (id_coiffeur, montant, devise, date_paiement, idm, id_suc, status) VALUES (?, 50, 'USD', ?, 'M1', 'S1', '0')"),
                          {QStringLiteral("C%1").arg(p % coiffeurs), QStringLiteral("2026-%1-10").arg(1 + p % 12, 2, 10, QLatin1Char('0'))});
        });
        // Read back after the commit, because the row ids are given by SQLite. Situation takes
        // this list ready made, so loading it is not part of its time.
        for (const auto& c : db.rawQuery(QStringLiteral("SELECT id, iu, nom FROM coiffeurs"))) listeCoiffeurs.append(c);
    }
};

Salon& salonBench()
{
    // The first caller pays for the seed, and calls it before its loop, so the set-up stays out of
    // the timing.
    static Salon s;
    return s;
}

// A target of 0 means there is none, and the counter is then left out, as for the two SQL
// comparisons.
void rapporter(benchmark::State& state, const Chrono& c, double cible, qint64 lignes)
{
    state.counters["p95_ms"] = c.p95();
    if (cible > 0) state.counters["cible_ms"] = cible;
    state.counters["lignes"] = double(lignes);
}

void Revenus(benchmark::State& state)
{
    salonBench();
    // The first figures after an upgrade build the sales index once; it is not what the salon
    // waits for each time.
    salon::calculerRevenus(DatabaseService::instance(), "M1", "S1", debut, fin);
    Chrono c;
    qint64 n = 0;
    // Only the number of revenue entries is kept, but the whole calculation runs inside the
    // stopwatch.
    for (auto _ : state)
        c.mesurer([&] { n = salon::calculerRevenus(DatabaseService::instance(), "M1", "S1", debut, fin).recettes.entrees().size(); });
    rapporter(state, c, 150, n);
}

void Situation(benchmark::State& state)
{
    Salon& s = salonBench();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = salon::calculerSituations(DatabaseService::instance(), "M1", "S1", debut, fin, s.listeCoiffeurs).size(); });
    rapporter(state, c, 150, n);
}

// The same shares summed by SQLite in one grouped query: the floor the figures could reach.
void RequeteGroupee(benchmark::State& state)
{
    salonBench();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Dividing by 100.0 keeps the decimals: 10 * 37 / 100 would give 3 on integers instead
            // of 3.7. Each hairdresser sells in both currencies, so 40 hairdressers give 80
            // groups. The inner join drops a sale whose service is absent or not at status 0.
            n = DatabaseService::instance()
                    .rawQuery(QStringLiteral("SELECT v.tableid, v.devise, SUM(v.tot_pv) AS recettes, SUM(v.tot_pv * s.pourcentage_coiffeur / 100.0) AS coiffeur "
                                             "FROM ventes v JOIN services_salon s ON s.iu = v.id_produit AND s.status = '0' AND s.idm = v.idm AND s.id_suc = v.id_suc "
                                             "WHERE v.idm = ? AND v.id_suc = ? AND v.status = '0' AND v.date_operation BETWEEN ? AND ? GROUP BY v.tableid, v.devise"),
                              {QStringLiteral("M1"), QStringLiteral("S1"), QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31")})
                    .size();
        });
    rapporter(state, c, 0, n);
}

// The period's sales as the figures read them, walked straight on the sqlite3 handle.
void VentesBrutes(benchmark::State& state)
{
    salonBench();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Every seeded sale falls within these dates, so this walks all 100,000 rows.
            n = bench::lignesBrutes("SELECT id_produit, tableid, tot_pv, devise FROM ventes WHERE idm = ? AND id_suc = ? AND status = ? AND date_operation BETWEEN ? AND ?",
                                    {"M1", "S1", "0", "2026-01-01", "2026-12-31"});
        });
    rapporter(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before the first benchmark, so that code reading the clock finds the same moment at each
    // run.
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    const auto enregistrer = bench::enregistrerMs;
    enregistrer("revenus du salon, 100 000 ventes sur un an (cible p95 < 150 ms)", Revenus, 20);
    enregistrer("situation des 40 coiffeurs sur un an (cible p95 < 150 ms)", Situation, 20);
    enregistrer("les mêmes parts en une requête groupée", RequeteGroupee, 20);
    enregistrer("les ventes de l'année lues sur sqlite3 brut", VentesBrutes, 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
