// Cost of the schema run: a new file from nothing to the last version, and an older file at
// version 19 with a shop's worth of stock (10,000 products, 100,000 movements, 100,000 sales)
// through the stock switch and its repairs. The console lines of the run go to stderr
// (run with 2>/dev/null to keep only the figures).
#include "services/migration_service.h"
#include "services/preferences_store.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/reparations_stock.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;

namespace {

// Times the schema migrations on two starting points: an empty database, and a filled file at
// version 19 that is built once and copied before each run. Both benchmarks pause the timer while
// they prepare and check, so the migrate call is what they aim to measure. A run that does not end
// at the target version is reported as an error rather than as a time. The closing step matters to
// the copies: it must empty the write-ahead log into the database file, since that file alone is
// copied.
constexpr int nbProduits = 10'000;
constexpr int nbMouvements = 100'000;
constexpr int nbVentes = 100'000;

// The connection as the gateway opens it.
void ouvrir(SqliteDb& db, const QString& chemin)
{
    db.ouvrir(chemin);
    // WAL mode is recorded in the file, but the other two settings belong to the connection and
    // must be given at each opening.
    db.exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON"));
}

void fermer(SqliteDb& db)
{
    // Brings every committed page from the log into the main file and cuts the log to zero.
    // Without it, a copy of the .db file alone could lack the latest rows.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    db.fermer();
}

// The program's steps up to and including `jusqua`.
std::vector<std::unique_ptr<Migration>> etapesJusqua(int jusqua)
{
    std::vector<std::unique_ptr<Migration>> l;
    // Ownership of the kept steps moves into the result, in their original order; the later ones
    // are destroyed with the source list.
    for (auto& e : migrationsDuProgramme())
        if (e->version() <= jusqua) l.push_back(std::move(e));
    return l;
}

// A file at version 19 with products, movements and sales of two branches, including what the
// repairs look for: negative and unknown quantities, duplicated products, spreadsheet barcodes,
// payment rows, services and older opening balances. Built once, copied for each run.
QString fichierV19(const QString& dossier)
{
    const QString chemin = dossier + QStringLiteral("/v19.db");
    PreferencesStore prefs(dossier + QStringLiteral("/prefs-v19.json"));
    SqliteDb db;
    ouvrir(db, chemin);
    MigrationService(etapesJusqua(19)).migrate(db, prefs);
    // Stops at once if the model is not at version 19, as the figures would then describe another
    // path.
    if (MigrationService::readDbVersion(db) != 19) throw std::runtime_error("fichier v19 non construit");

    // Products, movements and sales all take their barcodes from here, so the spreadsheet form
    // agrees between tables: 96 gives 600000000096 and 97 gives 600000000097.0.
    auto code = [](int p) {
        QString c = QStringLiteral("600%1").arg(p, 9, 10, QLatin1Char('0'));
        return p % 97 == 0 ? c + QStringLiteral(".0") : c;   // as a spreadsheet wrote it
    };
    db.exec(QStringLiteral("BEGIN"));
    for (int p = 0; p < nbProduits; ++p) {
        // Going back by two keeps the parity, hence the branch: row 211 repeats the name and
        // barcode of product 209, both in S2. The p > 1 test keeps row 0 from pointing to -2.
        const int doublon = p > 1 && p % 211 == 0 ? p - 2 : p;   // a few products recorded twice in their branch
        // Quantities run from -8 to 32, product 3 having -5; every 53rd product has NULL instead,
        // which is not the same as zero.
        const QVariant qte = p % 53 == 0 ? QVariant() : QVariant(double(p % 41) - 8);
        db.execute(QStringLiteral("INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature) "
                                  "VALUES (?, ?, ?, ?, ?, 'M1', ?, 0, ?)"),
                   {QStringLiteral("Produit %1").arg(doublon), code(doublon), 100.0 + p % 50, 150.0 + p % 50, qte,
                    p % 2 ? QStringLiteral("S2") : QStringLiteral("S1"),
                    p % 25 == 0 ? QVariant(QStringLiteral("Service")) : QVariant()});
    }
    static const char* const operations[] = {"Entree", "Sortie", "Retour", "Perdu", "Entree", "Sortie",
                                             "Avarie", "Entree", "Transfert", "Inventaire"};
    // Dividing by the number of products gives each one the ten operations in turn, so m = 30,005
    // is a Perdu for product 5. Cancelled rows, at status 1, gather on products that are multiples
    // of 50, whose movements are all cancelled.
    for (int m = 0; m < nbMouvements; ++m) {
        const int p = m % nbProduits;
        // A product gets at most one of these rows, so the REPINIT numbers do not collide. For m =
        // 997 the quantity is -3 and the number REPINIT_600000000997_S2.
        const bool report = m % 997 == 0;
        db.execute(QStringLiteral("INSERT INTO entre_sorties (produit, barcode, operation, qte, status, idm, id_suc, num, "
                                  "date_operation, iu) VALUES (?, ?, ?, ?, ?, 'M1', ?, ?, '2024-01-01', ?)"),
                   {QStringLiteral("Produit %1").arg(p), code(p),
                    report ? QStringLiteral("Report initial") : QString::fromUtf8(operations[(m / nbProduits) % 10]),
                    report ? -double(1 + m % 5) : double(1 + m % 9), m % 50 == 0 ? QStringLiteral("1") : QStringLiteral("0"),
                    p % 2 ? QStringLiteral("S2") : QStringLiteral("S1"),
                    report ? QVariant(QStringLiteral("REPINIT_%1_%2").arg(code(p), p % 2 ? "S2" : "S1")) : QVariant(),
                    QStringLiteral("ES%1").arg(m)});
    }
    static const char* const natures[] = {nullptr, nullptr, nullptr, nullptr, "Service", "PAIEMENT FRAIS", nullptr,
                                          "Remise", nullptr, nullptr};
    for (int v = 0; v < nbVentes; ++v) {
        // 7 shares no factor with 10,000, so each block of 10,000 sales touches every product
        // once: v = 1,429 falls on product 3. Four sales in a row share an invoice, 8 to 11 being
        // on F2.
        const int p = (v * 7) % nbProduits;
        const char* nature = natures[v % 10];
        db.execute(QStringLiteral("INSERT INTO ventes (produit, barcode, qte, pv, status, idm, id_suc, nature, facture, "
                                  "date_operation, iu) VALUES (?, ?, ?, 150, ?, 'M1', ?, ?, ?, '2024-02-01', ?)"),
                   {QStringLiteral("Produit %1").arg(p), code(p), double(1 + v % 3),
                    v % 40 == 0 ? QStringLiteral("1") : QStringLiteral("0"), p % 2 ? QStringLiteral("S2") : QStringLiteral("S1"),
                    nature ? QVariant(QString::fromUtf8(nature)) : QVariant(), QStringLiteral("F%1").arg(v / 4),
                    QStringLiteral("VE%1").arg(v)});
    }
    db.exec(QStringLiteral("COMMIT"));
    fermer(db);
    return chemin;
}

void NouveauFichierJusquaLaDerniereVersion(benchmark::State& state)
{
    int cible = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dossier;
        PreferencesStore prefs(dossier.path() + QStringLiteral("/prefs.json"));
        SqliteDb db;
        ouvrir(db, dossier.path() + QStringLiteral("/produits.db"));
        MigrationService migrations;
        // Asked from the service, so a new migration needs no change here.
        cible = migrations.versionCible();
        state.ResumeTiming();
        migrations.migrate(db, prefs);
        state.PauseTiming();
        if (MigrationService::readDbVersion(db) != cible) state.SkipWithError("version cible non atteinte");
        fermer(db);
        // Each turn begins by pausing, which needs a running timer, so the timer is started again
        // before the turn ends.
        state.ResumeTiming();
    }
    state.counters["version"] = cible;
}

void FichierV19AvecStockJusquaLaDerniereVersion(benchmark::State& state)
{
    QTemporaryDir dossier;
    // Done before the loop, so the long fill is not timed.
    const QString modele = fichierV19(dossier.path());
    int cible = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString chemin = dossier.path() + QStringLiteral("/copie.db");
        // QFile::copy does not overwrite, so the previous copy must go first. Its -wal and -shm
        // files go too, or SQLite could pair an old log with the new file.
        QFile::remove(chemin);
        QFile::remove(chemin + QStringLiteral("-wal"));
        QFile::remove(chemin + QStringLiteral("-shm"));
        QFile::copy(modele, chemin);
        // Preferences saved by the previous run must not carry over into this one.
        QFile::remove(dossier.path() + QStringLiteral("/prefs.json"));
        PreferencesStore prefs(dossier.path() + QStringLiteral("/prefs.json"));
        SqliteDb db;
        ouvrir(db, chemin);
        MigrationV39::reinitialiserGarde();   // each run is a new start of the program
        MigrationService migrations;
        cible = migrations.versionCible();
        state.ResumeTiming();
        migrations.migrate(db, prefs);
        state.PauseTiming();
        if (MigrationService::readDbVersion(db) != cible) state.SkipWithError("version cible non atteinte");
        fermer(db);
        state.ResumeTiming();
    }
    state.counters["version"] = cible;
    state.counters["produits"] = nbProduits;
    state.counters["mouvements"] = nbMouvements;
    state.counters["ventes"] = nbVentes;
}
}

BENCHMARK(NouveauFichierJusquaLaDerniereVersion)->Unit(benchmark::kMillisecond)->Iterations(5);
// With a fixed count the library does not call the function again to look for one, which would
// rebuild the model each time.
BENCHMARK(FichierV19AvecStockJusquaLaDerniereVersion)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
