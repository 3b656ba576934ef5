// The roads that write many rows of a table with kept totals in one transaction, each timed per
// row at the size given (ZOLT_BENCH_RECUES rows received, into a table of ten times as many,
// spread as a shop holds them: two branches, many days, trips, pairs and currencies), beside
// its raw twin: the same statements stepped straight on sqlite3 under the same triggers. A run at
// two sizes (2,000 and 20,000) tells whether a row costs more as the transaction grows.
// - the sales journal's download (`JournalPullService::appliquerJournal`), half new sales of
//   trips, half known ones cancelled, in the download's own transaction, and the same inside a
//   savepoint, as a write nested in another transaction runs it;
// - the exchange desk's import (`ChangeServicesPage::fusionnerImport`), half new, half known;
// - the recount of a kept table by a schema step (`totaux::tenir`), per row of its source;
// - the schema step that keys the rows waiting without a key (v77), inside the step's savepoint.
#include "mesures.h"
#include "change/change_services.h"
#include "plateforme/horloge.h"
#include "services/journal_pull_service.h"
#include "services/schema/totaux_liste.h"
#include "services/schema/version_v77.h"
#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

// Sets both the batch size and, through base, the size of the starting tables, so their ratio
// stays at ten whatever the environment gives: 2,000 received goes with 20,000 held, 20,000 with
// 200,000.
const int recues = bench::taille("ZOLT_BENCH_RECUES", 2'000);
const int base = 10 * recues;
const QString idm = QStringLiteral("M1");

// Row numbers wrap after 700 days: row 0 and row 700 both fall on 2025-01-01, and row 699 on
// 2026-12-01, so the dates stay before the day at which the clock is fixed.
QString jour(int i) { return QDate(2025, 1, 1).addDays(i % 700).toString(QStringLiteral("yyyy-MM-dd")); }
// One row in five belongs to S2. ventesRecues uses the same rule to work out the branch of a known
// sale from its number alone, so a change here moves the base and the downloads together.
QString branche(int i) { return i % 5 == 0 ? QStringLiteral("S2") : QStringLiteral("S1"); }

// Owns the temporary folder of the database shared by the benchmarks. The row number decides
// everything that varies in a row, which lets the batches rebuild the key and values of a known
// row without reading the table.
struct Boutique {
    QTemporaryDir dossier;
    Boutique()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"role", "Admin"}});
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        // The base rows have to be in place before the recount below. Rows written with the
        // triggers off reach the kept tables through that recount, and the checks after the timed
        // loops compare those totals.
        bench::sansDeclencheurs({"ventes", "operations_changes"}, [] { remplir(); });
        // The kept tables summed once from the rows written without their triggers.
        for (const totaux::TableTenue* d : {&totaux::recettesCourses(), &totaux::joursChanges()}) totaux::tenir(bdd().db(), d->tenus, d->definitions);
    }

    static void remplir()
    {
        // The seven placeholders stand, in order, for pv, tot_pv, date_operation, id_suc, tableid,
        // iu and devise. The binding numbers below follow that order, so a placeholder added in
        // the middle shifts the ones after it.
        bench::insererBrut("INSERT INTO ventes (produit, id_produit, qte, pa, pv, tot_pa, tot_pv, remise, tva, date_operation, heure, user, status, idm, id_suc, "
                           "operation, barcode, etat, tableid, iu, devise) VALUES ('Billet', 1, 1, 0, ?, 0, ?, 0, 0, ?, '10:00:00', 'a@x.cd', '0', 'M1', ?, "
                           "'Vente', '', 'ok', ?, ?, ?)",
                           base, [](sqlite3_stmt* st, int i) {
                               // The quantity is 1, so the unit price and the total take the same
                               // value, from 10 to 49: row 45 sells at 15.
                               sqlite3_bind_double(st, 1, 10 + i % 40);
                               sqlite3_bind_double(st, 2, 10 + i % 40);
                               bench::lierTexte(st, 3, jour(i).toUtf8());
                               bench::lierTexte(st, 4, branche(i).toUtf8());
                               // Integer division puts 30 consecutive rows on one trip: rows 0 to
                               // 29 give T0, row 30 gives T1. As the day changes with each row,
                               // one trip's sales also spread over 30 days.
                               bench::lierTexte(st, 5, "T" + QByteArray::number(i / 30));
                               // The key is V and the row number. A download finds a known sale
                               // again by building the same text.
                               bench::lierTexte(st, 6, "V" + QByteArray::number(i));
                               bench::lierTexte(st, 7, i % 3 ? "FC" : "USD");
                           });
        bench::insererBrut("INSERT INTO operations_changes (date_operation, provenance, restituer, montant_recu, montant_remis, taux_applique, profit, devise_profit, "
                           "user, nom_user, client, tel_client, idm, id_suc, status, etat, iu) VALUES (?, ?, ?, ?, ?, 2800, ?, 'FC', 'a@x.cd', 'Agent', 'Client', "
                           "'0990', 'M1', ?, '0', 'ok', ?)",
                           base, [](sqlite3_stmt* st, int i) {
                               // Row numbers go round the three currency pairs, so row 4 is FC to
                               // USD. The profit is in FC for all three.
                               static const char* const paires[][2] = {{"USD", "FC"}, {"FC", "USD"}, {"EURO", "FC"}};
                               bench::lierTexte(st, 1, (jour(i) + QStringLiteral(" 10:00:00")).toUtf8());
                               bench::lierTexte(st, 2, paires[i % 3][0]);
                               bench::lierTexte(st, 3, paires[i % 3][1]);
                               sqlite3_bind_double(st, 4, 10 + i % 90);
                               // The amount handed over is the amount received times the 2,800
                               // written as the rate in the statement: row 5 receives 15 and hands
                               // over 42,000.
                               sqlite3_bind_double(st, 5, (10 + i % 90) * 2800);
                               sqlite3_bind_double(st, 6, 50);
                               bench::lierTexte(st, 7, branche(i).toUtf8());
                               bench::lierTexte(st, 8, "X" + QByteArray::number(i));
                           });
    }
};

// Built at the first call, then shared: each benchmark calls it before touching the database, and
// finds there the rows added by the benchmarks run before it. The object is never deleted, so its
// destructor does not run after main's application object is gone.
Boutique& boutique()
{
    static Boutique* b = new Boutique;
    return *b;
}

// One download's sales: half new sales of trips (keys never seen, `tour` apart), half known
// sales of the base cancelled, spread over the base.
QList<QVariantMap> ventesRecues(int tour)
{
    QList<QVariantMap> l;
    for (int i = 0; i < recues; ++i) {
        const bool connue = i % 2 == 1;
        // With 2,000 received and tour 1, row 0 is new and gets 20,000 + 2,000 + 0 = 22,000, above
        // the base; each tour has its own block of 2,000 numbers. Row 1 is known: 7,919 + 13 =
        // 7,932. The multiplier scatters neighbouring rows over the base, and the remainder keeps
        // them inside it. At 20,000 received the product peaks near 158 million, within an int.
        const int n = connue ? (i * 7919 + tour * 13) % base : base + tour * recues + i;
        // The batch is applied for branch S1, so known sales held by S2 are left out. In tour 1,
        // row 3 gives 23,770 % 20,000 = 3,770, a multiple of 5, and is dropped. The list is
        // therefore shorter than recues (1,800 rows for 2,000), and callers must divide by its
        // size.
        if (connue && branche(n) != QLatin1String("S1")) continue;
        // Price, day, trip and currency come from the formulas used to fill the base, so a known
        // sale comes back with the amounts it had and a status going from 0 to 1.
        l << QVariantMap{{"produit", "Billet"}, {"id_produit", 1}, {"qte", 1}, {"pa", 0}, {"pv", 10 + n % 40}, {"tot_pa", 0}, {"tot_pv", 10 + n % 40},
                         {"remise", 0}, {"tva", 0}, {"date_operation", jour(n)}, {"heure", "10:00:00"}, {"user", "b@x.cd"},
                         {"status", connue ? QStringLiteral("1") : QStringLiteral("0")}, {"operation", "Vente"}, {"barcode", ""},
                         {"tableid", QStringLiteral("T%1").arg(n / 30)}, {"iu", QStringLiteral("V%1").arg(n)}, {"devise", n % 3 ? "FC" : "USD"}};
    }
    return l;
}

qint64 lignesVentes() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes")).toLongLong(); }

// Spreads the 95th percentile of a whole batch over its rows: 90 ms for 1,800 rows gives 0.05. An
// empty batch reports 0 instead of dividing by zero. The table counter is read after the runs, so
// it includes the rows they added.
void rapporterParLigne(benchmark::State& state, const Chrono& c, qint64 lignes, qint64 table)
{
    bench::rapporterP95(state, c, 0, lignes);
    state.counters["ms_par_ligne"] = lignes ? c.p95() / double(lignes) : 0;
    state.counters["table"] = double(table);
}

// Shared by the three sales benchmarks and never reset, so a later run does not reuse the numbers
// of new sales already inserted. Starting a benchmark again from 1 would turn its inserts into
// updates.
int tourVentes = 1;

void JournalVentes(benchmark::State& state, bool emboite)
{
    boutique();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) {
        // The batch is built before the chronometer starts, so the cost of making the rows stays
        // out of the time per row.
        const QList<QVariantMap> l = ventesRecues(tourVentes++);
        n = l.size();
        c.mesurer([&] {
            DatabaseService::instance().transaction([&](Transaction& t) {
                if (emboite)
                    t.db().pointDeSauvegarde(QStringLiteral("bench_emboite"), [&] { JournalPullService::appliquerJournal(t.db(), QStringLiteral("ventes"), l, idm, QStringLiteral("S1")); });
                else
                    JournalPullService::appliquerJournal(t.db(), QStringLiteral("ventes"), l, idm, QStringLiteral("S1"));
            });
        });
    }
    // Checked once after the loop, outside the measured block: a run that leaves kept totals
    // differing from their source is reported as an error, not as a time.
    if (!totaux::ecarts(bdd().db(), QStringLiteral("recettes_courses.montant")).isEmpty()) state.SkipWithError("recettes des courses fausses");
    rapporterParLigne(state, c, n, lignesVentes());
}
void JournalVentesTransaction(benchmark::State& s) { JournalVentes(s, false); }
void JournalVentesEmboite(benchmark::State& s) { JournalVentes(s, true); }

// The same download on sqlite3: each row's key looked up, then inserted or updated.
void JournalVentesBrut(benchmark::State& state)
{
    boutique();
    Chrono c;
    qint64 n = 0;
    sqlite3* h = bdd().db().handle();
    // One list drives the column names, the placeholders and the binding order. Each name must
    // also be a key of the maps made by ventesRecues, since a missing key would be bound as an
    // empty text.
    static const char* const colonnes[] = {"produit", "id_produit", "qte", "pa", "pv", "tot_pa", "tot_pv", "remise", "tva", "date_operation", "heure", "user",
                                           "status", "operation", "barcode", "tableid", "iu", "devise"};
    QByteArray ins = "INSERT INTO ventes (idm, id_suc, etat", marques;
    for (const char* k : colonnes) {
        ins += QByteArray(", ") + k;
        marques += ", ?";
    }
    ins += ") VALUES ('M1', 'S1', 'ok'" + marques + ")";
    for (auto _ : state) {
        const QList<QVariantMap> l = ventesRecues(tourVentes++);
        n = l.size();
        c.mesurer([&] {
            // Takes the write lock at once instead of at the first write. Preparing the statements
            // and committing are both inside the measured block, so their cost is shared among the
            // rows.
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_stmt *cherche = nullptr, *ajout = nullptr, *maj = nullptr;
            sqlite3_prepare_v2(h, "SELECT id, etat FROM ventes WHERE idm = 'M1' AND id_suc = 'S1' AND iu = ? LIMIT 1", -1, &cherche, nullptr);
            sqlite3_prepare_v2(h, ins.constData(), -1, &ajout, nullptr);
            sqlite3_prepare_v2(h, "UPDATE ventes SET status = ?, tot_pv = ?, etat = 'ok' WHERE id = ?", -1, &maj, nullptr);
            for (const QVariantMap& v : l) {
                bench::lierTexte(cherche, 1, v.value(QStringLiteral("iu")).toString().toUtf8());
                if (sqlite3_step(cherche) == SQLITE_ROW) {
                    // The id has to be read while the lookup still stands on its row; the reset at
                    // the end of the loop makes the column unreadable.
                    const qint64 id = sqlite3_column_int64(cherche, 0);
                    bench::lierTexte(maj, 1, v.value(QStringLiteral("status")).toString().toUtf8());
                    sqlite3_bind_double(maj, 2, v.value(QStringLiteral("tot_pv")).toDouble());
                    sqlite3_bind_int64(maj, 3, id);
                    sqlite3_step(maj);
                    sqlite3_reset(maj);
                } else {
                    int col = 1;
                    // Numbers are bound as text too, which leaves any conversion to the affinity
                    // of the columns. Numbering starts at 1 with produit, because idm, id_suc and
                    // etat are literals in the statement.
                    for (const char* k : colonnes) bench::lierTexte(ajout, col++, v.value(QString::fromLatin1(k)).toString().toUtf8());
                    sqlite3_step(ajout);
                    sqlite3_reset(ajout);
                }
                // Runs on both branches: SQLite refuses to bind a new key to a statement that has
                // been stepped and not reset.
                sqlite3_reset(cherche);
            }
            // The statements are prepared again for each batch, so they end with it. Finalizing
            // one left null by a failed prepare does nothing.
            for (sqlite3_stmt* st : {cherche, ajout, maj}) sqlite3_finalize(st);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    rapporterParLigne(state, c, n, lignesVentes());
}

// One import of the exchange desk: half new operations, half known ones whose status changes.
QJsonArray changesRecus(int tour)
{
    QJsonArray a;
    for (int i = 0; i < recues; ++i) {
        const bool connue = i % 2 == 1;
        // Same numbering as in ventesRecues, against the X keys. No row is dropped here, since
        // each operation carries its own branch, so the batch holds exactly recues rows and
        // callers divide by that.
        const int n = connue ? (i * 7919 + tour * 13) % base : base + tour * recues + i;
        a.append(QJsonObject{{"date_operation", jour(n) + QStringLiteral(" 11:00:00")}, {"provenance", "USD"}, {"restituer", "FC"}, {"montant_recu", 20},
                             {"montant_remis", 56000}, {"taux_applique", 2800}, {"profit", 40}, {"devise_profit", "FC"}, {"user", "b@x.cd"},
                             {"nom_user", "Agent B"}, {"client", "Client"}, {"tel_client", "0990"}, {"idm", "M1"}, {"id_suc", branche(n)},
                             {"status", connue ? QStringLiteral("1") : QStringLiteral("0")}, {"iu", QStringLiteral("X%1").arg(n)}});
    }
    return a;
}

// Plays for the two import benchmarks the part tourVentes plays for the sales: each batch brings
// numbers not yet inserted.
int tourChanges = 1;
qint64 lignesChanges() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM operations_changes")).toLongLong(); }

void ImportChange(benchmark::State& state)
{
    boutique();
    Chrono c;
    for (auto _ : state) {
        const QJsonArray a = changesRecus(tourChanges++);
        c.mesurer([&] {
            int majs = 0;
            DatabaseService::instance().transaction([&](Transaction& t) { ChangeServicesPage::fusionnerImport(t, idm, a, majs); });
        });
    }
    // The daily profit is compared with the operations once the timed loop is over, so the check
    // costs nothing in the figures.
    if (!totaux::ecarts(bdd().db(), QStringLiteral("operations_changes_jours.profit")).isEmpty()) state.SkipWithError("totaux du change faux");
    rapporterParLigne(state, c, recues, lignesChanges());
}

// The same import on sqlite3: the merchant's keys read, a status update per known row and an
// insert per new one.
void ImportChangeBrut(benchmark::State& state)
{
    boutique();
    Chrono c;
    sqlite3* h = bdd().db().handle();
    static const char* const colonnes[] = {"date_operation", "provenance", "restituer", "montant_recu", "montant_remis", "taux_applique", "profit", "devise_profit",
                                           "user", "nom_user", "client", "tel_client", "idm", "id_suc", "status", "iu"};
    QByteArray ins = "INSERT OR REPLACE INTO operations_changes (etat", marques;
    for (const char* k : colonnes) {
        ins += QByteArray(", ") + k;
        marques += ", ?";
    }
    ins += ") VALUES ('ok'" + marques + ")";
    for (auto _ : state) {
        const QJsonArray a = changesRecus(tourChanges++);
        c.mesurer([&] {
            sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            // Holds all the merchant's keys in memory, so this part of the cost follows the size
            // of the table and not that of the batch.
            QSet<QByteArray> connues;
            sqlite3_stmt *lire = nullptr, *ajout = nullptr, *maj = nullptr;
            // Read to its end before the first write, so no scan is open on the table while it
            // changes. Each key is copied into the set, as SQLite's text lasts only until the next
            // step.
            sqlite3_prepare_v2(h, "SELECT iu FROM operations_changes WHERE idm = 'M1'", -1, &lire, nullptr);
            while (sqlite3_step(lire) == SQLITE_ROW) connues.insert(reinterpret_cast<const char*>(sqlite3_column_text(lire, 0)));
            sqlite3_prepare_v2(h, ins.constData(), -1, &ajout, nullptr);
            sqlite3_prepare_v2(h, "UPDATE operations_changes SET status = ? WHERE iu = ? AND idm = 'M1'", -1, &maj, nullptr);
            for (const auto& v : a) {
                const QJsonObject o = v.toObject();
                const QByteArray iu = o.value(QStringLiteral("iu")).toString().toUtf8();
                if (connues.contains(iu)) {
                    bench::lierTexte(maj, 1, o.value(QStringLiteral("status")).toString().toUtf8());
                    bench::lierTexte(maj, 2, iu);
                    sqlite3_step(maj);
                    sqlite3_reset(maj);
                    continue;
                }
                int col = 1;
                for (const char* k : colonnes) {
                    const QJsonValue x = o.value(QString::fromLatin1(k));
                    // JSON numbers are bound as doubles and the rest as text, unlike the raw sales
                    // download, which binds text throughout.
                    if (x.isDouble())
                        sqlite3_bind_double(ajout, col++, x.toDouble());
                    else
                        bench::lierTexte(ajout, col++, x.toString().toUtf8());
                }
                sqlite3_step(ajout);
                sqlite3_reset(ajout);
                // A key that came back later in the same import would then be updated instead of
                // inserted a second time.
                connues.insert(iu);
            }
            for (sqlite3_stmt* st : {lire, ajout, maj}) sqlite3_finalize(st);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    rapporterParLigne(state, c, recues, lignesChanges());
}

// A schema step's recount of the exchange's daily totals: the table emptied and summed again from
// every operation, inside the step's savepoint.
void RecompteChange(benchmark::State& state)
{
    boutique();
    Chrono c;
    for (auto _ : state)
        c.mesurer([&] {
            bdd().db().pointDeSauvegarde(QStringLiteral("zolt_migration"),
                                         [] { totaux::tenir(bdd().db(), totaux::joursChanges().tenus, totaux::joursChanges().definitions); });
        });
    if (!totaux::ecarts(bdd().db(), QStringLiteral("operations_changes_jours.profit")).isEmpty()) state.SkipWithError("totaux du change faux");
    // The recount adds no operation, so the number of rows counted now is also the number each run
    // summed, and serves both as divisor and as table size.
    rapporterParLigne(state, c, lignesChanges(), lignesChanges());
}

// The rows waiting to be sent without a key: `recues` sales and exchange operations of the base,
// spread over it, are left without one before each run.
void sansCle()
{
    sqlite3* h = bdd().db().handle();
    for (const char* t : {"ventes", "operations_changes"}) {
        // One row in ten is taken, as base / recues is 10: with 2,000 received, rowids 10, 20 and
        // so on. The limit keeps the count at recues per table even after the earlier benchmarks
        // have made the tables larger.
        const QByteArray sql = QByteArray("UPDATE ") + t + " SET iu = '', etat = 'no' WHERE rowid IN (SELECT rowid FROM " + t + " WHERE rowid % " +
                               QByteArray::number(std::max<qint64>(1, base / recues)) + " = 0 LIMIT " + QByteArray::number(recues) + ")";
        sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
    }
}

void CleV77(benchmark::State& state)
{
    boutique();
    Chrono c;
    for (auto _ : state) {
        state.PauseTiming();
        // Needed before each run: the step gives the waiting rows a key, so a second run without
        // it would find nothing left to do. The pause also keeps this preparation out of the
        // benchmark's own clock.
        sansCle();
        state.ResumeTiming();
        c.mesurer([&] {
            bdd().db().pointDeSauvegarde(QStringLiteral("zolt_migration"), [] {
                MigrationV77 etape;
                etape.upgrade(bdd().db(), PreferencesService::instance().init());
            });
        });
    }
    // sansCle prepares up to recues rows in each of two tables, hence the doubled divisor and the
    // sum of both tables as the size.
    rapporterParLigne(state, c, 2 * recues, lignesVentes() + lignesChanges());
}

// The same keying on sqlite3, in one savepoint: each waiting row without a key rewritten by its
// row number.
void CleV77Brut(benchmark::State& state)
{
    boutique();
    Chrono c;
    sqlite3* h = bdd().db().handle();
    for (auto _ : state) {
        state.PauseTiming();
        sansCle();
        state.ResumeTiming();
        c.mesurer([&] {
            // With no transaction open, a savepoint starts one, and releasing it at the end
            // commits.
            sqlite3_exec(h, "SAVEPOINT brut", nullptr, nullptr, nullptr);
            for (const char* t : {"ventes", "operations_changes"}) {
                // The row numbers are collected first because the update changes iu and etat, the
                // very columns the selection filters on; updating during the scan could alter
                // which rows it meets.
                std::vector<qint64> lignes;
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(h, (QByteArray("SELECT rowid FROM ") + t + " WHERE idm = 'M1' AND etat IN ('no', 'rejete') AND (iu IS NULL OR TRIM(iu) IN ('', 'no', '0', 'null'))").constData(),
                                   -1, &st, nullptr);
                while (sqlite3_step(st) == SQLITE_ROW) lignes.push_back(sqlite3_column_int64(st, 0));
                sqlite3_finalize(st);
                sqlite3_prepare_v2(h, (QByteArray("UPDATE ") + t + " SET iu = ?, etat = 'no' WHERE rowid = ?").constData(), -1, &st, nullptr);
                for (qint64 r : lignes) {
                    // The row number makes the key distinct within its table: row 10 gets
                    // LEG10_abcd.
                    bench::lierTexte(st, 1, "LEG" + QByteArray::number(r) + "_abcd");
                    sqlite3_bind_int64(st, 2, r);
                    sqlite3_step(st);
                    sqlite3_reset(st);
                }
                sqlite3_finalize(st);
            }
            sqlite3_exec(h, "RELEASE brut", nullptr, nullptr, nullptr);
        });
    }
    rapporterParLigne(state, c, 2 * recues, lignesVentes() + lignesChanges());
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Fixed here before the shared database is opened; Boutique sets the same moment again once it
    // is open.
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    const auto enregistrer = bench::enregistrerMs;
    // Static, like the array below, so that the character pointers handed over at registration
    // stay valid while the benchmarks run. The sizes become part of each name, as in (2000 dans
    // 20000).
    static const std::string taille = " (" + std::to_string(recues) + " dans " + std::to_string(base) + ")";
    static const std::string noms[] = {"réception du journal des ventes" + taille, "réception du journal des ventes dans un point de sauvegarde" + taille,
                                       "réception du journal des ventes, sqlite3 brut" + taille, "import du bureau de change" + taille,
                                       "import du bureau de change, sqlite3 brut" + taille, "recompte des totaux du change par une étape" + taille,
                                       "clés des lignes en attente (v77)" + taille, "clés des lignes en attente, sqlite3 brut" + taille};
    // Each name is paired with its function by index, so the two lists must change together. The
    // order counts as well, since the benchmarks share one database and the first ones enlarge the
    // tables the later ones work on.
    enregistrer(noms[0].c_str(), JournalVentesTransaction, 3);
    enregistrer(noms[1].c_str(), JournalVentesEmboite, 3);
    enregistrer(noms[2].c_str(), JournalVentesBrut, 3);
    enregistrer(noms[3].c_str(), ImportChange, 3);
    enregistrer(noms[4].c_str(), ImportChangeBrut, 3);
    enregistrer(noms[5].c_str(), RecompteChange, 3);
    enregistrer(noms[6].c_str(), CleV77, 3);
    enregistrer(noms[7].c_str(), CleV77Brut, 3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
