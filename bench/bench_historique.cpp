// The sales history over 200,000 sale lines (3 branches, 12 months, two currencies), every
// branch shown: the month's load (target p95 under 200 ms), a search-and-currency filter over
// a year's load (under 50 ms) and the invoice history's month, each beside the same reading
// through raw sqlite3; the peak memory once the year is loaded.
#include "mesures.h"
#include "historique/historique_facture_screen.h"
#include "historique/historique_ventes.h"
#include "historique/suppression_vente.h"
#include "services/database_service.h"
#include "plateforme/horloge.h"
#include "services/sqlite_db.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

const int lignesVentes = bench::taille("BENCH_HISTORIQUE_LIGNES", 200'000);

int annee()
{
    return Horloge::maintenant().date().year();
}

QDate debutMois()
{
    const QDate j = Horloge::maintenant().date();
    return QDate(j.year(), j.month(), 1);
}

QDate finMois()
{
    const QDate d = debutMois();
    return QDate(d.year(), d.month(), d.daysInMonth());
}

// A program home holding a year of sales of three branches, in date order; four lines per
// invoice.
struct Magasin {
    QTemporaryDir dossier;
    Magasin()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", ""}, {"role", "Admin"}, {"nom", "Agent"},
                                                                {"entreprise", "Boutique"}, {"devise", "FC"}, {"taux", "2800"}});
        auto& d = DatabaseService::instance();
        const int an = annee();
        d.transaction([an](Transaction& t) {
            auto& db = t.db();
            for (int s = 1; s <= 3; ++s)
                db.execute(QStringLiteral("INSERT INTO succursal (id_suc, nom_succursal, idm) VALUES (?, ?, 'M1')"),
                           {QStringLiteral("S%1").arg(s), QStringLiteral("Succursale %1").arg(s)});
            for (int i = 0; i < lignesVentes; ++i) {
                // Invoices follow one another day after day through the year, as a till writes them.
                const int facture = i / 4, jourAnnee = int(qint64(facture) * 12 * 28 / (lignesVentes / 4));
                const int mois = 1 + jourAnnee / 28, jour = 1 + jourAnnee % 28;
                db.execute(QStringLiteral("INSERT INTO ventes (produit, qte, pa, pv, remise, tva, tot_pv, devise, date_operation, heure, client,"
                                          " facture, idm, id_suc, status, id_user) VALUES (?,?,?,?,0,0,?,?,?,'10:00',?,?,'M1',?,'0','a@x.cd')"),
                           {QStringLiteral("Produit %1").arg(i % 700), 1 + i % 5, 600.0 + i % 40, 1000.0 + i % 70, (1000.0 + i % 70) * (1 + i % 5),
                            facture % 5 ? QStringLiteral("FC") : QStringLiteral("USD"),
                            QStringLiteral("%1-%2-%3 10:00:00").arg(an).arg(mois, 2, 10, QLatin1Char('0')).arg(jour, 2, 10, QLatin1Char('0')),
                            QStringLiteral("Client %1").arg(facture % 900), QStringLiteral("F%1").arg(facture),
                            QStringLiteral("S%1").arg(1 + facture % 3)});
            }
        });
        // BENCH_HISTORIQUE_GARDER keeps the database for reading its plans after the run.
        if (qEnvironmentVariableIsSet("BENCH_HISTORIQUE_GARDER")) {
            dossier.setAutoRemove(false);
            fprintf(stderr, "GARDE %s\n", qPrintable(DatabaseService::instance().chemin()));
        }
    }
};

Magasin& magasin()
{
    static Magasin m;
    return m;
}

template <class W> W& ecran()
{
    magasin();
    static W* w = [] {
        auto* e = new W;
        e->resize(1366, 800);
        // The screen loads its first period when built.
        for (int i = 0; i < 2000 && e->chargement(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return e;
    }();
    return *w;
}

// Reads every row and column of a query through raw sqlite3, as the baseline.
int lireBrut(const char* sql, const QList<QByteArray>& args)
{
    static sqlite3* db = [] {
        sqlite3* c = nullptr;
        sqlite3_open_v2(DatabaseService::instance().chemin().toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
        return c;
    }();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    for (int i = 0; i < args.size(); ++i) sqlite3_bind_text(st, i + 1, args[i].constData(), int(args[i].size()), SQLITE_TRANSIENT);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

void rapporter(benchmark::State& state, const Chrono& c, double cible, int lignes)
{
    state.counters["p95_ms"] = c.p95();
    if (cible > 0) state.counters["cible_ms"] = cible;
    state.counters["lignes"] = lignes;
}

void Mois(benchmark::State& state)
{
    auto& h = ecran<HistoriqueVentes>();
    Chrono c;
    for (auto _ : state) c.mesurer([&] { bench::executer(h.chargerPeriode(debutMois(), finMois())); });
    rapporter(state, c, 200, int(h.toutes().size()));
}

void MoisBrut(benchmark::State& state)
{
    magasin();
    const QList<QByteArray> args{"M1", debutMois().toString(Qt::ISODate).toUtf8(), finMois().addDays(1).toString(Qt::ISODate).toUtf8(),
                                 debutMois().toString(Qt::ISODate).toUtf8(), finMois().toString(Qt::ISODate).toUtf8()};
    Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = lireBrut("SELECT v.id, v.produit, v.client, v.date_operation, v.heure, v.facture, v.devise, v.barcode, "
                         "COALESCE(NULLIF(v.qte_vente, 0), v.qte) AS qte, v.pv, v.remise, v.tva FROM ventes v WHERE v.idm = ? AND v.status = 0 "
                         "AND v.date_operation >= ? AND v.date_operation < ? AND date(v.date_operation) BETWEEN ? AND ?",
                         args);
        });
    rapporter(state, c, 0, n);
}

void FiltreAnnee(benchmark::State& state)
{
    auto& h = ecran<HistoriqueVentes>();
    // The process's peak so far is its set-up's (200,000 lines written one statement at a time);
    // it is reset to the resident memory before the year is shown, so that the peak read after
    // is the program's with the year on screen.
    const double pointeMiseEnPlace = bench::pointeMemoireMo();
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly)) f.write("5");
    }
    const double avant = bench::pointeMemoireMo();
    bench::executer(h.chargerPeriode(QDate(annee(), 1, 1), QDate(annee(), 12, 31)));
    state.counters["pointe_annee_Mo"] = bench::pointeMemoireMo();
    state.counters["pointe_mise_en_place_Mo"] = pointeMiseEnPlace;
    state.counters["resident_avant_annee_Mo"] = avant;
    h.choisirDevise(QStringLiteral("USD"));
    auto* recherche = h.findChild<QLineEdit*>(QStringLiteral("champRecherche"));
    const QStringList mots{QStringLiteral("client 12"), QStringLiteral("produit 3"), QStringLiteral("f10"), QStringLiteral("-03-1")};
    Chrono c;
    int i = 0;
    for (auto _ : state) {
        recherche->setText(mots[i++ % mots.size()]);
        c.mesurer([&] { h.filtrerMaintenant(); });
    }
    rapporter(state, c, 50, int(h.affichees().size()));
    state.counters["lignes_annee"] = int(h.toutes().size());
    recherche->clear();
    h.choisirDevise(QString());
}

void FiltreAnneeBrut(benchmark::State& state)
{
    magasin();
    const QByteArray an = QByteArray::number(annee());
    Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = lireBrut("SELECT id, produit, client, date_operation, heure, facture, devise, barcode, qte, pv, remise, tva FROM ventes "
                         "WHERE idm = 'M1' AND status = 0 AND date_operation >= ?1 AND date_operation < ?2 AND devise = 'USD' "
                         "AND (lower(produit) LIKE ?3 OR lower(client) LIKE ?3 OR date_operation LIKE ?3 OR lower(facture) LIKE ?3)",
                         {an + "-01-01", QByteArray::number(annee() + 1) + "-01-01", "%client 12%"});
        });
    rapporter(state, c, 0, n);
}

void Factures(benchmark::State& state)
{
    auto& f = ecran<HistoriqueFactureScreen>();
    Chrono c;
    for (auto _ : state) c.mesurer([&] { bench::executer(f.charger(debutMois(), finMois())); });
    rapporter(state, c, 0, int(f.affichees().size()));
}

// The floor for the invoices: the screen's own statement read through raw sqlite3, every column
// of every row (the text bounds and the day check of the period included: a twin without the
// day check read less than the screen must).
void FacturesBrut(benchmark::State& state)
{
    magasin();
    const QList<QByteArray> args{"FC", "M1", debutMois().toString(Qt::ISODate).toUtf8(), finMois().addDays(1).toString(Qt::ISODate).toUtf8(),
                                 debutMois().toString(Qt::ISODate).toUtf8(), finMois().toString(Qt::ISODate).toUtf8()};
    const QByteArray sql = HistoriqueFactureScreen::requeteLocale(false).toUtf8();
    Chrono c;
    int n = 0;
    for (auto _ : state) c.mesurer([&] { n = lireBrut(sql.constData(), args); });
    rapporter(state, c, 0, n);
}

// A shop sale line of one unit of the product "BDEL", written on sqlite3 outside the timing; its id.
qint64 venteASupprimer(int tour)
{
    sqlite3* h = bdd().db().handle();
    static const bool produit = [h] {
        sqlite3_exec(h, "INSERT INTO produits (barcode, produit, qte, pa, pv, idm, id_suc, status) VALUES ('BDEL', 'Savon', 1000, 600, 1000, 'M1', 'S1', '0')",
                     nullptr, nullptr, nullptr);
        return true;
    }();
    (void)produit;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO ventes (produit, barcode, nature, qte, pa, pv, remise, tva, tot_pv, devise, date_operation, heure, client, facture, iu, "
                       "operation, idm, id_suc, status, id_user) VALUES ('Savon', 'BDEL', 'Produit', 1, 600, 1000, 0, 0, 1000, 'FC', ?, '10:00', 'Client', ?, ?, "
                       "'Sortie', 'M1', 'S1', '0', 'a@x.cd')",
                       -1, &st, nullptr);
    bench::lierTexte(st, 1, debutMois().toString(Qt::ISODate).toUtf8() + " 10:00:00");
    bench::lierTexte(st, 2, "FDEL" + QByteArray::number(tour));
    bench::lierTexte(st, 3, "DEL" + QByteArray::number(tour));
    sqlite3_step(st);
    sqlite3_finalize(st);
    return sqlite3_last_insert_rowid(h);
}

// A shop sale line deleted from the history on this device: its row marked deleted and its
// product's stock taken again, in one transaction.
void Suppression(benchmark::State& state)
{
    magasin();
    // The first deletion of a run also compiles its statements and their triggers, which the
    // program then keeps: it is timed apart, and the rounds time the deletions that follow.
    QElapsedTimer premiere;
    const qint64 premierId = venteASupprimer(-1);
    premiere.start();
    SuppressionVente::supprimerLocale(DatabaseService::instance(), premierId, QStringLiteral("M1"), QStringLiteral("S1"), QStringLiteral("Agent"));
    state.counters["premiere_ms"] = double(premiere.nsecsElapsed()) / 1e6;
    Chrono c;
    int tour = 0, supprimees = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 id = venteASupprimer(tour++);
        state.ResumeTiming();
        c.mesurer([&] { SuppressionVente::supprimerLocale(DatabaseService::instance(), id, QStringLiteral("M1"), QStringLiteral("S1"), QStringLiteral("Agent")); });
        supprimees += bdd().db().scalaire(QStringLiteral("SELECT status FROM ventes WHERE id = ?"), {id}).toString() == QStringLiteral("1");
    }
    if (supprimees != tour) state.SkipWithError("une vente n'a pas été supprimée");
    rapporter(state, c, 0, supprimees);
}

// The same deletion on sqlite3: the line marked deleted and the product's stock given back, in
// one transaction, under the same triggers.
void SuppressionBrute(benchmark::State& state)
{
    magasin();
    sqlite3* h = bdd().db().handle();
    Chrono c;
    int tour = 100'000;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 id = venteASupprimer(tour++);
        state.ResumeTiming();
        c.mesurer([&] {
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_exec(h, ("UPDATE ventes SET status = '1', etat = 'no', delete_user = 'Agent', delete_time = '2026-01-01 à 10:00' WHERE id = " +
                             QByteArray::number(id)).constData(),
                         nullptr, nullptr, nullptr);
            sqlite3_exec(h, "UPDATE produits SET qte = qte + 1 WHERE barcode = 'BDEL' AND idm = 'M1' AND id_suc = 'S1'", nullptr, nullptr, nullptr);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    rapporter(state, c, 0, tour - 100'000);
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&)) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(20);
    };
    enregistrer("historique des ventes, mois, toutes succursales (cible p95 < 200 ms)", Mois);
    enregistrer("historique des ventes, mois, sqlite3 brut", MoisBrut);
    enregistrer("historique des ventes, recherche et devise sur l'année (cible p95 < 50 ms)", FiltreAnnee);
    enregistrer("historique des ventes, recherche et devise sur l'année, sqlite3 brut", FiltreAnneeBrut);
    enregistrer("historique des factures, mois", Factures);
    enregistrer("historique des factures, mois, sqlite3 brut", FacturesBrut);
    // Last, so that the lines they add and delete do not change what the readings above read.
    enregistrer("historique des ventes, suppression d'une ligne de boutique", Suppression);
    enregistrer("historique des ventes, suppression d'une ligne, sqlite3 brut", SuppressionBrute);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
