// The subscription sector over 20,000 subscribers and 200,000 prestations: the register's
// opening with its pending totals (target p95 under 300 ms) beside one grouped query in raw
// SQLite, a cash payment spread over 500 pending prestations, and a 2,000-row spreadsheet import.
#include "abonnes/abonnes_cles.h"
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/paiements_abonnes.h"
#include "abonnes/registre_abonnes.h"
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

constexpr int abonnesTotal = 20'000;
constexpr int prestationsTotal = 200'000;

struct Secteur {
    QTemporaryDir dossier;
    Secteur()
    {
        // The uploads the import starts find nobody on this loopback port and stop at once.
        qputenv("ZOLT_SERVEUR", "http://127.0.0.1:9");
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Caisse"}, {"devise", "FC"}, {"internet_only", "non"}});
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& d = t.db();
            for (int a = 0; a < abonnesTotal; ++a)
                d.execute(QStringLiteral("INSERT INTO abonnes_service (nom, categorie, telephone, nombre_prestation, cout_unit_prestation, devise, idm, id_suc, iu, status, etat) "
                                         "VALUES (?, 'Société', ?, 4, 10, 'USD', 'M1', 'S1', ?, '0', 'ok')"),
                          {QStringLiteral("Abonné %1").arg(a), QStringLiteral("08%1").arg(a, 8, 10, QLatin1Char('0')), QStringLiteral("A%1").arg(a, 11, 10, QLatin1Char('0'))});
            for (int p = 0; p < prestationsTotal; ++p)
                d.execute(QStringLiteral("INSERT INTO prestation_abonnes (iu_client, nom_client, date_operation, heure_operation, montant, devise, idm, id_suc, status, iu, "
                                         "status_paie, etat) VALUES (?, 'x', '2026-11-02', '09:00', 10, ?, 'M1', 'S1', '0', ?, ?, 'ok')"),
                          {QStringLiteral("A%1").arg(p % abonnesTotal, 11, 10, QLatin1Char('0')), p % 4 ? QStringLiteral("USD") : QStringLiteral("FC"),
                           QStringLiteral("P%1").arg(p, 11, 10, QLatin1Char('0')), p % 3 ? QStringLiteral("pending") : QStringLiteral("paid")});
            // One subscriber with 500 pending prestations, for the payment.
            d.execute(QStringLiteral("INSERT INTO abonnes_service (nom, idm, id_suc, iu, status) VALUES ('Gros client', 'M1', 'S1', 'GROS', '0')"));
        });
    }
};

Secteur& secteur()
{
    static Secteur s;
    return s;
}

void rapporter(benchmark::State& state, const Chrono& c, double cible, qint64 lignes)
{
    state.counters["p95_ms"] = c.p95();
    if (cible > 0) state.counters["cible_ms"] = cible;
    state.counters["lignes"] = double(lignes);
}

void OuvertureRegistre(benchmark::State& state)
{
    secteur();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            RegistreAbonnes r;
            r.lirePreferences();
            QCoro::waitFor(r._fetchData());
            QCoro::waitFor(r._loadPendingTotals());
            n = r.totaux.size();
        });
    rapporter(state, c, 300, n);
}

void TotauxSqliteBrut(benchmark::State& state)
{
    secteur();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = DatabaseService::instance()
                    .rawQuery(QStringLiteral("SELECT iu_client, devise, SUM(montant) AS total FROM prestation_abonnes WHERE idm = ? AND id_suc = ? AND status = '0' "
                                             "AND status_paie = 'pending' GROUP BY iu_client, devise"),
                              {QStringLiteral("M1"), QStringLiteral("S1")})
                    .size();
        });
    rapporter(state, c, 0, n);
}

// Each run pays the whole of 500 fresh pending prestations in one transaction.
void Paiement500(benchmark::State& state)
{
    secteur();
    auto& db = DatabaseService::instance();
    const QVariantMap abonne{{"iu", "GROS"}, {"nom", "Gros client"}};
    abonnes::ContextePaiement ctx;
    ctx.idm = "M1";
    ctx.idSuc = "S1";
    ctx.date = "2026-12-17";
    ctx.heure = "09:30";
    Chrono c;
    qint64 n = 0;
    int tour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.transaction([&](Transaction& t) {
            for (int i = 0; i < 500; ++i)
                t.db().execute(QStringLiteral("INSERT INTO prestation_abonnes (iu_client, nom_client, montant, devise, idm, id_suc, status, iu, status_paie, etat) "
                                              "VALUES ('GROS', 'Gros client', 10, 'USD', 'M1', 'S1', '0', ?, 'pending', 'ok')"),
                               {QStringLiteral("G%1-%2").arg(tour).arg(i)});
        });
        ++tour;
        const QList<QVariantMap> attente = [&] {
            QList<QVariantMap> l;
            for (const auto& r : db.rawQuery(QStringLiteral("SELECT * FROM prestation_abonnes WHERE iu_client = 'GROS' AND status_paie = 'pending' ORDER BY id DESC"))) l.append(r);
            return l;
        }();
        state.ResumeTiming();
        c.mesurer([&] {
            const auto r = db.transaction([&](Transaction& t) {
                return abonnes::PaiementsAbonnes::enregistrer(t, abonne, attente, {{QStringLiteral("USD"), 5000.0}}, ctx, [] { return abonnes::nouvelleCle(); });
            });
            n = r.lignesRecu.size();
        });
    }
    rapporter(state, c, 0, n);
}

void ImportTableur2000(benchmark::State& state)
{
    secteur();
    QList<QVariantMap> lignes;
    for (int i = 0; i < 2'000; ++i)
        lignes.append({{"nom", QStringLiteral("Importé %1").arg(i)}, {"telephone", QStringLiteral("09%1").arg(i, 8, 10, QLatin1Char('0'))},
                       {"nombre_prestation", "1"}, {"cout_unit_prestation", "12,5"}, {"devise", "USD"}, {"password", ""}});
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = QCoro::waitFor(AbonnesService::insertAbonnesBulk(lignes, QStringLiteral("S1"))).abonnes; });
    rapporter(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    enregistrer("ouverture du registre et totaux dus, 20 000 abonnés, 200 000 prestations (cible p95 < 300 ms)", OuvertureRegistre, 10);
    enregistrer("totaux dus en une requête groupée, SQLite brut", TotauxSqliteBrut, 10);
    enregistrer("paiement réparti sur 500 prestations", Paiement500, 5);
    enregistrer("import d'un tableur de 2 000 lignes", ImportTableur2000, 2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
