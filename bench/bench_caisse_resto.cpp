// The restaurant till at the size of a busy house: 100 open tables, 200,000 sale lines and 2,000
// products. Each figure is the 95th percentile of its runs, in milliseconds, against its target:
// the tables panel's totals (one grouped query, kept until a cart changes) under 20 ms beside the
// 100 per-table queries it replaces; choosing a table under 30 ms; a tap under 10 ms; a 20-line
// checkout under 20 ms, beside the same writes on raw sqlite3.
#include "mesures.h"
#include "plateforme/horloge.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/caisse_service.h"
#include "ventes/panier.h"
#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <initializer_list>
#include <sqlite3.h>

using namespace zolt;

namespace {

// The open lines are taken off the total: 100 tables of 20 lines make 2,000, which leaves 198,000
// sold lines and 200,000 rows in ventes.
constexpr int tables = 100, lignesParTable = 20, produits = 2000, lignesVendues = 200'000 - tables * lignesParTable;

// Seeds the products, the tables and the sale lines in one transaction, since a commit per row
// would make some 202,000 inserts far slower. The product ids are set by hand from 1 to 2,000
// because the lines and produit() compute them.
struct Maison {
    QTemporaryDir dossier;
    Maison()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"id", "U7"}, {"nom", "Kasa"}, {"email", "k@r.cd"}, {"devise", "FC"}});
        bench::tracerRequetesSi("BENCH_RESTO_TRACE");
        auto& d = DatabaseService::instance();
        d.transaction([](Transaction& t) {
            auto& db = t.db();
            for (int p = 1; p <= produits; ++p)
                db.execute(QStringLiteral("INSERT INTO produits (id, produit, barcode, nature, pa, pv, tva, devise, id_categorie, idm, id_suc, status, qte) "
                                          "VALUES (?, ?, ?, 'Plat', 500, 1000, 0, 'FC', 'CUISINE', 'M1', 'S1', '0', 100)"),
                           {p, QStringLiteral("Plat %1").arg(p), QStringLiteral("B%1").arg(p)});
            for (int i = 1; i <= tables; ++i)
                db.execute(QStringLiteral("INSERT INTO tbl (nom_tbl, iu, serveur, idm, id_suc, status) VALUES (?, ?, 'Jean', 'M1', 'S1', '0')"),
                           {QStringLiteral("Table %1").arg(i), QStringLiteral("T%1").arg(i)});
            const auto ligne = [&db](int n, const QString& statut, const QString& table, const QString& facture) {
                const int p = 1 + n % produits;
                db.execute(QStringLiteral("INSERT INTO ventes (produit, id_produit, barcode, nature, qte, qte_par_gros, pv, pa, tot_pv, tot_pa, tva, remise, devise, "
                                          "categorie_resto, status, tableid, serveur, facture, idm, id_suc, iu, date_operation) VALUES (?, ?, ?, 'Plat', 2, 2, 1000, 500, "
                                          "2000, 1000, 0, 0, 'FC', 'CUISINE', ?, ?, 'Jean', ?, 'M1', 'S1', ?, '2026-03-18')"),
                           {QStringLiteral("Plat %1").arg(p), p, QStringLiteral("B%1").arg(p), statut, table, facture, QStringLiteral("L%1").arg(n)});
            };
            // Sold lines carry the same table ids as the open ones, so each table has 1,980 closed
            // lines that its totals must leave out. Twenty consecutive lines share an invoice: 0
            // to 19 are F0, 20 to 39 are F1.
            for (int n = 0; n < lignesVendues; ++n) ligne(n, QStringLiteral("0"), QStringLiteral("T%1").arg(1 + n % tables), QStringLiteral("F%1").arg(n / 20));
            // Status 3 marks a line still in a cart. Numbering goes on from lignesVendues to keep
            // the iu distinct. T1 gets n = 0, 100, ... 1900, which is 20 lines on 20 different
            // products and 40,000 FC in all.
            for (int n = 0; n < tables * lignesParTable; ++n)
                ligne(lignesVendues + n, QStringLiteral("3"), QStringLiteral("T%1").arg(1 + n % tables), QStringLiteral("U7"));
        });
    }
};

Maison& maison()
{
    // The benchmarks share this one database, so those that run later see what earlier ones wrote,
    // such as the taps added to T50.
    static Maison m;
    return m;
}

// Reads the whole row, as ajouterUnite takes a product as a map of its columns. p must stay within
// 1 and 2,000, the seeded ids; the callers here keep to that.
QVariantMap produit(int p)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = ?"), {p}).value(0);
}

// The target is set beside the figure for the reader; nothing here compares them or fails the run.
void rapporter(benchmark::State& state, const bench::Chrono& c, double cible)
{
    state.counters["p95_ms"] = c.p95();
    state.counters["cible_ms"] = cible;
}

void TotauxPanneau(benchmark::State& state)
{
    maison();
    bench::Chrono froid, garde;
    for (auto _ : state) {
        // A cart changed: the next drawing reads afresh, the one after uses the kept totals.
        bdd().db().execute(QStringLiteral("UPDATE tbl SET etat = 'no' WHERE iu = 'T1'"));
        // The order of these two calls is the measure: the first follows the write and has to
        // query again, the second finds the totals just kept. The write itself stands outside both
        // timers.
        froid.mesurer([] { benchmark::DoNotOptimize(restaurant::totauxOuverts(QStringLiteral("FC"))); });
        garde.mesurer([] { benchmark::DoNotOptimize(restaurant::totauxOuverts(QStringLiteral("FC"))); });
    }
    rapporter(state, froid, 20);
    state.counters["garde_p95_ms"] = garde.p95();
}

// One sample covers all 100 tables, not one query, so its figure can be set directly against the
// grouped query's and shares its 20 ms target.
void TotauxCentRequetes(benchmark::State& state)
{
    maison();
    bench::Chrono c;
    for (auto _ : state)
        c.mesurer([] {
            for (int i = 1; i <= tables; ++i) benchmark::DoNotOptimize(restaurant::totaux(QStringLiteral("T%1").arg(i)).value(QStringLiteral("FC")));
        });
    rapporter(state, c, 20);
}

void ChoixTable(benchmark::State& state)
{
    maison();
    bench::Chrono c;
    int i = 0;
    for (auto _ : state) {
        const QString t = QStringLiteral("T%1").arg(1 + i++ % tables);
        c.mesurer([&t] {
            // Times the whole gesture: the preferences are stored, the empty lines purged, then
            // the cart is read and totalled. The purge has to come before the read, or the lines
            // it removes would still be in l.
            prefs().setStrings({{QStringLiteral("iutable"), t}, {QStringLiteral("nomtab"), t}, {QStringLiteral("serveur"), QStringLiteral("Jean")}});
            restaurant::purgerLignesVides(t);
            const Lignes l = Panier::lignes(restaurant::contexteTable(t, QStringLiteral("Jean")));
            benchmark::DoNotOptimize(restaurant::totauxDe(l, QStringLiteral("FC"), 0));
        });
    }
    rapporter(state, c, 30);
}

void Tape(benchmark::State& state)
{
    maison();
    bench::Chrono c;
    int i = 0;
    for (auto _ : state) {
        // Read outside the timer, so that the tap alone is measured. Over 200 taps products 1 to
        // 200 go to T50, whose seeded cart already holds 50 and 150; the other 198 are new to it.
        const QVariantMap p = produit(1 + i++ % produits);
        c.mesurer([&p] { restaurant::ajouterUnite(p, QStringLiteral("T50"), QStringLiteral("Jean")); });
    }
    rapporter(state, c, 10);
}

void Encaissement20Lignes(benchmark::State& state)
{
    maison();
    bench::Chrono c;
    int i = 0;
    for (auto _ : state) {
        // Checkouts a minute apart, as at a till: each invoice number is free at its own second.
        Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(12, 0)).addSecs(60 * i));
        // A table id of its own per checkout keeps the cart at exactly 20 products. The increment
        // happens here, so the first turn pairs table C0 with "Client 1", a customer not met
        // before.
        const QString table = QStringLiteral("C%1").arg(i++);
        for (int p = 1; p <= lignesParTable; ++p) restaurant::ajouterUnite(produit(p), table, QStringLiteral("Jean"));
        restaurant::Encaissement e;
        e.tableid = table;
        e.nomTable = table;
        e.serveur = QStringLiteral("Jean");
        e.client = QStringLiteral("Client %1").arg(i);
        // Half of the 20 x 1000 = 20,000 due, so the checkout also goes through the credit's
        // writes, the same amounts as in the raw version below.
        e.recu = 10000;
        c.mesurer([&e] { benchmark::DoNotOptimize(restaurant::encaisser(e)); });
    }
    // The clock is shared by the whole process; without this the next benchmark would run under
    // the last fixed minute.
    Horloge::liberer();
    rapporter(state, c, 20);
}

// The same checkout's writes on raw sqlite3, in one transaction: the customer looked up by name
// and added, the table's 20 lines closed, the credit's payment row, the table let go; then, as
// the till, one durable replacement of a file of the preferences' size.
void Encaissement20LignesBrut(benchmark::State& state)
{
    maison();
    // The program's own connection, so both checkouts write to the same database with the same
    // settings. The statements are prepared once, before the loop, which keeps their compilation
    // out of the timings.
    sqlite3* db = bdd().db().handle();
    const auto preparer = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
        return st;
    };
    sqlite3_stmt* client = preparer("SELECT * FROM clients WHERE client = ?1 AND idm = 'M1' ORDER BY id LIMIT 1");
    sqlite3_stmt* nouveau = preparer("INSERT INTO clients (client, tel, email, adresse, date_depot, date_retrait, montant, montant_paye, montant_restant, "
                                     "status_commande, numero_ticket, description, idm, id_suc, iu, status, etat) VALUES (?1, '', 'inconnu', 'inconnu', "
                                     "'2026-03-18', '2026-03-18', 20000, 10000, 10000, 'encours', ?2, 'null', 'M1', 'S1', ?3, '0', 'no')");
    // The status = '3' condition limits the change to the open cart: the 20 lines of the table go
    // to status 5 and take the invoice number.
    sqlite3_stmt* fermer = preparer("UPDATE OR FAIL ventes SET status = '5', mode_paiement = 'Cash', client = ?1, tel_client = '', facture = ?2, "
                                    "heure = '12:00', etat = 'no' WHERE idm = 'M1' AND id_suc = 'S1' AND status = '3' AND tableid = ?3");
    sqlite3_stmt* journal = preparer("INSERT INTO journaliers (client, facture, mode_paiement, iduser, user, idm, id_suc, montant, etat, status, iu, devise, "
                                     "date_operation) VALUES (?1, ?2, 'Cash', 'k@r.cd', 'Kasa', 'M1', 'S1', 10000, 'no', '0', ?3, 'FC', '2026-03-18')");
    sqlite3_stmt* table = preparer("UPDATE tbl SET serveur = 'no', etat = 'no' WHERE idm = 'M1' AND id_suc = 'S1' AND iu = ?1");
    QFile fichier(PreferencesService::cheminParDefaut());
    if (!fichier.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray preferences = fichier.readAll();
    const auto executer = [db](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    };
    // Binds the values in order, then steps the statement to its end.
    const auto pas = [](sqlite3_stmt* st, std::initializer_list<QByteArray> valeurs) {
        // SQLite numbers its parameters from 1, hence the increment before use: for fermer, the
        // name goes to ?1, the invoice to ?2 and the table to ?3. The reset afterwards is what
        // lets the statement be bound and run again at the next checkout.
        int k = 0;
        for (const QByteArray& v : valeurs) bench::lierTexte(st, ++k, v);
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
    };
    bench::Chrono c;
    int i = 0;
    for (auto _ : state) {
        const QString tableid = QStringLiteral("B%1").arg(i++);
        // The cart is filled through the program's own function and outside the timer, so the raw
        // version closes the same kind of lines as Encaissement20Lignes.
        for (int p = 1; p <= lignesParTable; ++p) restaurant::ajouterUnite(produit(p), tableid, QStringLiteral("Jean"));
        const QByteArray t = tableid.toUtf8(), nom = "Client brut " + QByteArray::number(i), facture = "FSB" + QByteArray::number(i);
        c.mesurer([&] {
            executer("BEGIN");
            pas(client, {nom});
            pas(nouveau, {nom, facture, "CB" + facture});
            pas(fermer, {nom, facture, t});
            pas(journal, {nom, facture, "JB" + facture});
            pas(table, {t});
            executer("COMMIT");
            // QSaveFile writes a temporary file and puts it in place at commit. The ".brut" suffix
            // sends it beside the real preferences, which stay untouched.
            QSaveFile f(PreferencesService::cheminParDefaut() + QStringLiteral(".brut"));
            if (!f.open(QIODevice::WriteOnly) || f.write(preferences) != preferences.size() || !f.commit()) std::abort();
        });
    }
    for (sqlite3_stmt* st : {client, nouveau, fermer, journal, table}) sqlite3_finalize(st);
    // This run is the yardstick for the program's checkout and has no target of its own, hence the
    // 0.
    rapporter(state, c, 0);
}
}

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin from this variable. A value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("caisse resto, totaux du panneau (une requête groupée)", TotauxPanneau)->Iterations(50)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("caisse resto, totaux du panneau (100 requêtes)", TotauxCentRequetes)->Iterations(50)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("caisse resto, choix d'une table", ChoixTable)->Iterations(100)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("caisse resto, une tape", Tape)->Iterations(200)->Unit(benchmark::kMillisecond);
    // A fixed count stops the library from calling the function several times to find one itself.
    // Each such call would restart i at 0 and replay the same minutes, tables and customers over
    // invoices already written.
    benchmark::RegisterBenchmark("caisse resto, encaissement de 20 lignes", Encaissement20Lignes)->Iterations(40)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("caisse resto, encaissement de 20 lignes, sqlite3 brut + 1 écriture durable des préférences", Encaissement20LignesBrut)
        ->Iterations(40)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
