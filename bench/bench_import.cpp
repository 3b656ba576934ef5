// The server import and the sales exchange against the demo server in its own process on
// loopback, and the expenses' reads on a large ledger:
// - the silent import of 100,000 rows over five tables into an empty base and into one already
//   holding them (rows per second per step and overall, the longest stall of the event loop),
//   beside the same rows inserted raw;
// - the upload of 100,000 sale lines of a period, their marking, their download into another
//   device, and the sales purge of the reset screen;
// - 50,000 expenses: one month's list (beside the same statement on raw SQLite), a year's totals
//   per category and currency, a 5,000-row report with its PDF.
#include "depenses/budget_depenses_screen.h"
#include "depenses/depenses_donnees.h"
#include "depenses/depenses.h"
#include "depenses/depenses_rapport.h"
#include "depenses/liste_depenses.h"
#include "inventaire/carte_inventaire.h"
#include "import_export/restaurer_page.h"
#include "mesures.h"
#include "serveur_enfant.h"
#include "plateforme/secrets.h"
#include "services/api_http.h"
#include "services/dashboard_import_service.h"
#include "services/mot_de_passe.h"
#include "services/sync_mark_util.h"
#include "synchronisation/cles_serveur_dialog.h"
#include "ventes/import_export_ventes.h"
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <map>

using namespace zolt;
using bench::executer;

namespace {

// Each size is passed with the name of an environment setting and a default. The figures in the
// comments here assume the defaults: the 5,000 products, for instance, follow from an import of
// 100,000 rows.
const int lignesImport = bench::taille("ZOLT_BENCH_IMPORT_LIGNES", 100'000);
const int lignesVentes = bench::taille("ZOLT_BENCH_IMPORT_VENTES", 100'000);
const int lignesDepenses = bench::taille("ZOLT_BENCH_IMPORT_DEPENSES", 50'000);
// Used on both sides of the purge: the demo server receives it when it starts, and PurgeVentes
// writes the same value into the device's secrets. The two must stay equal.
const QString clePurge = QStringLiteral("BENCH-PURGE-CLE-2026");

// The demo server in a process of its own, with a fresh store, that purges with this key.
struct ServeurEnfant : bench::ServeurEnfant {
    ServeurEnfant() : bench::ServeurEnfant({{QStringLiteral("ZOLT_DEMO_CLE_PURGE"), clePurge}}) {}
};

// A device: a fresh home, an opened database, a signed-in merchant of branch S1.
struct Appareil {
    // The services are global, so only one device can be current at a time. The destructor's body
    // runs before its members are destroyed, so the services are reset while this folder still
    // exists.
    QTemporaryDir dossier;
    Appareil() { bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"devise", "FC"}, {"nom", "Kasa"}}); }
    ~Appareil() { reinitialiserServices(); }
};

// The index wraps over the 365 days of 2026: 0 gives 2026-01-01, 364 gives 2026-12-31 and 365
// starts again at 2026-01-01. No row can therefore fall outside the year that the imports and
// exchanges ask for.
QString jourDe(int i) { return QDate(2026, 1, 1).addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd")); }

// The rows other devices uploaded, stored on the server through its upload script in slices.
void televerser(const QString& action, const QList<QJsonObject>& lignes)
{
    // Each request carries at most 5,000 rows, so 12,000 rows go out as 5,000, 5,000 and 2,000. An
    // empty list sends nothing.
    for (qsizetype i = 0; i < lignes.size(); i += 5000) {
        QJsonArray a;
        for (qsizetype j = i; j < std::min(lignes.size(), i + 5000); ++j) {
            QJsonObject o = lignes[j];
            // The local id is the position in the whole list plus one, not in the slice: the first
            // row of the second slice gets 5001, so no id comes back within one call.
            o.insert(QStringLiteral("_lid"), double(j + 1));
            a.append(o);
        }
        const ReponseApi r = executer(ApiHttp::instance().postLecture(
            QStringLiteral("/zolt/mob/api_auto_sync.php"),
            champsDe("action", action, "idm", QStringLiteral("M1"), "data", QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact))),
            std::chrono::seconds(120)));
        // A refusal ends the whole program, unlike the errors the benchmarks keep for conclure:
        // with rows absent from the server, every rate computed from the planned count would be
        // wrong.
        if (!r.ok || !r.succes()) qFatal("le serveur a refusé les lignes de %s", qPrintable(action));
    }
}

// 100,000 rows over five tables: half sales, a quarter movements, then customers, journal
// payments and products.
std::map<QString, int> remplirServeurImport(int n)
{
    // Products take what the integer divisions leave, so the five counts add up to n: 100,000
    // gives 50,000 sales, 25,000 movements, 10,000 customers, 10,000 payments and 5,000 products.
    // For any n of at least 1 that remainder is at least 1, which the modulo by the product count
    // below needs.
    const int ventes = n / 2, mouvements = n / 4, clients = n / 10, journaliers = n / 10, produits = n - ventes - mouvements - clients - journaliers;
    QList<QJsonObject> l;
    for (int i = 0; i < produits; ++i)
        l << QJsonObject{{"iu", QStringLiteral("P%1").arg(i)}, {"barcode", QString::number(100000 + i)}, {"produit", QStringLiteral("Produit %1").arg(i)},
                         {"qte", 50}, {"pa", 6}, {"pv", 10}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"devise", "FC"}};
    televerser(QStringLiteral("sync_produits"), l);
    l.clear();
    // Sales cycle through the products just uploaded, four lines to an invoice. Sale 5001 of the
    // default run has barcode 100001, id_produit 2, quantity 1 and invoice F1250.
    for (int i = 0; i < ventes; ++i)
        l << QJsonObject{{"iu", QStringLiteral("V%1").arg(i)}, {"barcode", QString::number(100000 + i % produits)}, {"qte", 1 + i % 3}, {"pv", 10},
                         {"pa", 6}, {"id_produit", 1 + i % produits}, {"produit", "Produit"}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"},
                         {"facture", QStringLiteral("F%1").arg(i / 4)}, {"devise", "FC"}, {"date_operation", jourDe(i)}};
    televerser(QStringLiteral("sync_ventes"), l);
    l.clear();
    for (int i = 0; i < mouvements; ++i)
        l << QJsonObject{{"iu", QStringLiteral("E%1").arg(i)}, {"barcode", QString::number(100000 + i % produits)}, {"qte", 3}, {"operation", "Entrée"},
                         {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", jourDe(i)}};
    televerser(QStringLiteral("sync_entrees"), l);
    l.clear();
    for (int i = 0; i < clients; ++i)
        l << QJsonObject{{"iu", QStringLiteral("K%1").arg(i)}, {"nom", QStringLiteral("Client %1").arg(i)}, {"tel", "+243810000000"}, {"idm", "M1"}};
    televerser(QStringLiteral("sync_clients"), l);
    l.clear();
    for (int i = 0; i < journaliers; ++i)
        l << QJsonObject{{"iu", QStringLiteral("J%1").arg(i)}, {"client", QStringLiteral("Client %1").arg(i)}, {"montant", 25}, {"devise", "FC"},
                         {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", jourDe(i)}, {"facture", QStringLiteral("F%1").arg(i)}};
    televerser(QStringLiteral("sync_journaliers"), l);
    // These keys must be spelled exactly as the labels the import reports for its steps, since
    // rapporterImport joins the two maps on them. A label that differs gets no line of its own,
    // and its time goes to the other steps.
    return {{"Produits", produits}, {"Ventes", ventes}, {"Entrées stock", mouvements}, {"Clients", clients}, {"Journaliers", journaliers}};
}

// One silent import timed step by step.
struct MesureImport {
    double totalMs = 0, pireArretMs = 0;
    std::map<QString, double> msParEtape;
    bool ok = false;
};

// The import only announces the label of a step, so a step's time runs from its own announcement
// to the next one. Anything before the first announcement counts in the total alone.
MesureImport importer()
{
    MesureImport m;
    QString courante;
    QElapsedTimer etape, tout;
    // An empty label means no step has been announced yet, which makes the first call do nothing.
    // The addition, rather than an assignment, sums the times of a label announced more than once.
    auto finirEtape = [&] {
        if (!courante.isEmpty()) m.msParEtape[courante] += etape.nsecsElapsed() / 1e6;
    };
    // The watcher lives across the whole import and is read after the total is taken, so reading
    // it adds nothing to the measured time.
    bench::Veilleur v;
    tout.start();
    m.ok = executer(DashboardImportService().importAllSilencieux(
        QDate(2026, 1, 1), QDate(2026, 12, 31),
        [&](int, int, const QString& libelle) {
            finirEtape();
            // The flush makes the label appear before the step's work goes on, even when the
            // output is a buffered pipe, so a long step can be recognised while it runs.
            if (qEnvironmentVariableIsSet("ZOLT_BENCH_IMPORT_ETAPES")) {
                std::printf("-> %s\n", qPrintable(libelle));
                std::fflush(stdout);
            }
            courante = libelle;
            etape.restart();
        },
        {}));
    // No announcement follows the last step, so it has to be closed here or its time would be
    // lost.
    finirEtape();
    m.totalMs = tout.nsecsElapsed() / 1e6;
    m.pireArretMs = v.relever();
    return m;
}

// Prints one line per table, found by its label, then sums the labels that belong to no table. A
// failed import only fills the error text, because SkipWithError has to wait for conclure.
void rapporterImport(benchmark::State& state, const MesureImport& m, const std::map<QString, int>& parTable, QString& erreur)
{
    if (!m.ok) erreur = QStringLiteral("l'import a échoué");
    // Published beside the measured rate for the reader to compare; nothing in the benchmark fails
    // when the rate is lower.
    state.counters["cible_lignes_s"] = 5000;
    state.counters["arret_max_ms"] = m.pireArretMs;
    for (const auto& [libelle, n] : parTable) {
        const auto it = m.msParEtape.find(libelle);
        // A table with no recorded step, or with a zero time, is passed over, which also keeps the
        // division valid. 50,000 rows in 4,000 ms print as 12,500 rows per second.
        if (it != m.msParEtape.end() && it->second > 0) std::printf("  %-14s %7d lignes  %8.0f ms  %8.0f lignes/s\n", qPrintable(libelle), n, it->second, n / (it->second / 1000));
    }
    double autres = 0;
    for (const auto& [libelle, ms] : m.msParEtape)
        if (!parTable.count(libelle)) autres += ms;
    std::printf("  autres étapes  %8.0f ms ; total %.0f ms\n", autres, m.totalMs);
}

// The end of a run over `lignes` rows: a failure seen inside the timed loop is reported only
// now (the library refuses to resume timing after one), then the rate.
void conclure(benchmark::State& state, const QString& erreur, int lignes)
{
    if (!erreur.isEmpty()) state.SkipWithError(erreur.toStdString().c_str());
    state.SetItemsProcessed(state.iterations() * lignes);
    // This kind of counter is multiplied by the iterations and divided by the measured time, so it
    // takes the rows of one iteration: 100,000 rows in 8 s give 12,500.
    state.counters["lignes_s"] = benchmark::Counter(double(lignes), benchmark::Counter::kIsIterationInvariantRate);
}

// Arg 0: into an empty base; arg 1: into a base that already holds every row.
void ImportSilencieux(benchmark::State& state)
{
    QString erreur;
    const bool plein = state.range(0) == 1;
    for (auto _ : state) {
        // Starting the server, opening the device and filling the store stay outside the timing.
        // Each pause needs its resume before the iteration ends, as the library expects a running
        // timer there.
        state.PauseTiming();
        auto serveur = std::make_unique<ServeurEnfant>();
        auto appareil = std::make_unique<Appareil>();
        const auto parTable = remplirServeurImport(lignesImport);
        // The first import fills the base untimed, so the timed one below meets rows it already
        // holds. When the base is to stay empty, the condition stops before calling importer.
        if (plein && !importer().ok) erreur = QStringLiteral("le premier import a échoué");
        state.ResumeTiming();
        const MesureImport m = importer();
        state.PauseTiming();
        rapporterImport(state, m, parTable, erreur);
        // The rows now held locally in the five tables, published but not compared with the
        // uploaded count. Movements named 'Report initial' are left out because the upload
        // contained only 'Entrée' movements.
        state.counters["lignes_locales"] = double(bdd().db().scalaire("SELECT (SELECT COUNT(*) FROM ventes) + (SELECT COUNT(*) FROM entre_sorties WHERE "
                                                                     "operation <> 'Report initial') + (SELECT COUNT(*) FROM clients) + (SELECT COUNT(*) "
                                                                     "FROM journaliers) + (SELECT COUNT(*) FROM produits)").toLongLong());
        // The device and the server are released by hand while the timer is paused. Left to the
        // end of the scope, their destruction would come after ResumeTiming and be counted.
        appareil.reset();
        serveur.reset();
        state.ResumeTiming();
    }
    conclure(state, erreur, lignesImport);
}

// The same number of sale lines written with one prepared statement in one transaction, into the
// device's own table, as the floor of the import's writes; its statement journal is kept in
// memory, as the import keeps it.
void InsertionsBrutes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto appareil = std::make_unique<Appareil>();
        state.ResumeTiming();
        // This comes before BEGIN because SQLite can refuse to change the temporary store inside a
        // transaction.
        bdd().db().exec("PRAGMA temp_store = MEMORY");
        // Without one enclosing transaction SQLite would commit after every row, and the run would
        // measure commits instead of inserts. The COMMIT below is timed too, since it belongs to
        // the cost of the writes.
        bdd().db().exec("BEGIN");
        bench::insererBrut("INSERT INTO ventes (iu, barcode, qte, pv, pa, tot_pv, tot_pa, produit, status, idm, id_suc, facture, devise, "
                           "date_operation, id_produit, id_enligne, etat) VALUES (?, ?, 1, 10, 6, 10, 6, 'Produit', '0', 'M1', 'S1', ?, 'FC', ?, ?, ?, 'ok')",
                           lignesImport, [](sqlite3_stmt* st, int i) {
                               // Parameters are numbered from 1 in the order of the question
                               // marks. Row 5001 becomes V5001, barcode 100001, invoice F1250,
                               // product No2 and id_enligne 5002.
                               bench::lierTexte(st, 1, "V" + QByteArray::number(i));
                               bench::lierTexte(st, 2, QByteArray::number(100000 + i % 5000));
                               bench::lierTexte(st, 3, "F" + QByteArray::number(i / 4));
                               bench::lierTexte(st, 4, jourDe(i).toLatin1());
                               bench::lierTexte(st, 5, "No" + QByteArray::number(1 + i % 5000));
                               sqlite3_bind_int(st, 6, i + 1);
                           });
        bdd().db().exec("COMMIT");
        state.PauseTiming();
        appareil.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lignesImport);
    state.counters["lignes_s"] = benchmark::Counter(double(lignesImport), benchmark::Counter::kIsIterationInvariantRate);
}

// Sale lines of 2026 waiting for upload, as the till leaves them.
void ventesLocales(int n)
{
    // The device must already be open, as the rows go into the current database. They start with
    // etat 'no' and no id_enligne; envoyees counts a row once its etat is 'ok'.
    bdd().db().exec("BEGIN");
    bench::insererBrut("INSERT INTO ventes (iu, barcode, qte, pv, pa, tot_pv, tot_pa, produit, status, idm, id_suc, facture, devise, "
                       "date_operation, id_produit, etat) VALUES (?, ?, 1, 10, 6, 10, 6, 'Produit', '0', 'M1', 'S1', ?, 'FC', ?, '7', 'no')",
                       n, [](sqlite3_stmt* st, int i) {
                           // PurgeVentes uploads its server rows under the same W numbers, so this
                           // prefix and the one there must change together.
                           bench::lierTexte(st, 1, "W" + QByteArray::number(i));
                           bench::lierTexte(st, 2, QByteArray::number(100000 + i % 5000));
                           bench::lierTexte(st, 3, "F" + QByteArray::number(i / 4));
                           bench::lierTexte(st, 4, jourDe(i).toLatin1());
                       });
    bdd().db().exec("COMMIT");
}

int envoyees() { return bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE etat = 'ok'").toInt(); }

void EnvoiVentes(benchmark::State& state)
{
    QString erreur;
    for (auto _ : state) {
        state.PauseTiming();
        auto serveur = std::make_unique<ServeurEnfant>();
        auto appareil = std::make_unique<Appareil>();
        ventesLocales(lignesVentes);
        // Created after the local rows are written, so the stalls of the preparation do not enter
        // the reported maximum.
        bench::Veilleur v;
        state.ResumeTiming();
        executer(SalesImportExportService::envoiVentes(nullptr, "2026-01-01", "2026-12-31"));
        state.PauseTiming();
        state.counters["arret_max_ms"] = v.relever();
        // Success is judged by the rows marked in the database: a single line left at 'no' makes
        // the count differ and the run is reported as failed.
        if (envoyees() != lignesVentes) erreur = QStringLiteral("%1 lignes marquées envoyées").arg(envoyees());
        // The marking alone, on the same rows again, as the upload marks them: slices of 400,
        // one transaction each.
        bdd().db().exec("UPDATE ventes SET etat = 'no'");
        // The rows are read before the timer starts, so marquage_ms covers only the marking:
        // 100,000 rows make 250 transactions, and a last slice may be shorter than 400.
        const Lignes lignes = bdd().rawQuery("SELECT * FROM ventes");
        QElapsedTimer t;
        t.start();
        for (qsizetype i = 0; i < lignes.size(); i += 400)
            bdd().transaction([&](Transaction& tr) { marquerLotEnvoye(tr, QStringLiteral("ventes"), lignes.mid(i, 400), QStringLiteral("status != ?"), {5}); });
        state.counters["marquage_ms"] = t.nsecsElapsed() / 1e6;
        appareil.reset();
        serveur.reset();
        state.ResumeTiming();
    }
    conclure(state, erreur, lignesVentes);
}

// Arg 0: into an empty device; arg 1: into a device that already holds every line.
void ReceptionVentes(benchmark::State& state)
{
    QString erreur;
    const bool plein = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto serveur = std::make_unique<ServeurEnfant>();
        {
            // The sending device must be gone before the receiving one is opened. Its destructor
            // resets the global services, and with both alive it would reset them under the
            // receiver.
            Appareil source;
            ventesLocales(lignesVentes);
            executer(SalesImportExportService::envoiVentes(nullptr, "2026-01-01", "2026-12-31"));
        }
        auto cible = std::make_unique<Appareil>();
        // Both receptions ask for the same period, so the timed one brings lines the device
        // already has.
        if (plein) executer(SalesImportExportService::recevoirVentes(nullptr, "2026-01-01", "2026-12-31"));
        bench::Veilleur v;
        state.ResumeTiming();
        executer(SalesImportExportService::recevoirVentes(nullptr, "2026-01-01", "2026-12-31"));
        state.PauseTiming();
        state.counters["arret_max_ms"] = v.relever();
        // The count must match exactly, which catches lost lines and, on the full device, lines
        // inserted a second time.
        const int n = bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt();
        if (n != lignesVentes) erreur = QStringLiteral("%1 lignes reçues").arg(n);
        cible.reset();
        serveur.reset();
        state.ResumeTiming();
    }
    conclure(state, erreur, lignesVentes);
}

// "SUPPRIMER TOUTES LES VENTES" on the reset screen, driven as the administrator would, over
// 100,000 uploaded lines here and on the server.
void PurgeVentes(benchmark::State& state)
{
    QString erreur;
    for (auto _ : state) {
        state.PauseTiming();
        auto serveur = std::make_unique<ServeurEnfant>();
        auto appareil = std::make_unique<Appareil>();
        ventesLocales(lignesVentes);
        // The local lines are marked as sent without an upload; their server counterparts are
        // stored directly below, under the same iu values.
        bdd().db().exec("UPDATE ventes SET etat = 'ok'");
        QList<QJsonObject> l;
        for (int i = 0; i < lignesVentes; ++i)
            l << QJsonObject{{"iu", QStringLiteral("W%1").arg(i)}, {"barcode", "100000"}, {"qte", 1}, {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", jourDe(i)}};
        televerser(QStringLiteral("sync_ventes"), l);
        // The password typed into the dialog further down must be the one hashed here, and the
        // account needs the Admin role for the screen to be driven as an administrator.
        bdd().insert("login", {{"email", "admin@b.cd"}, {"role", "Admin"}, {"mdp", MotDePasse::hacher("secret1")}, {"idm", "M1"}});
        executer(Secrets::ecrire(QString::fromLatin1(ClesServeurDialog::secretClePurge), clePurge));
        auto page = std::make_unique<RestaurerPage>();
        page->show();
        // The dialog may appear only after the event loop has turned, so events are processed
        // until it can be found. Buttons, fields and dialog are found by object name, so renaming
        // them in the screen breaks this run.
        page->findChild<QPushButton*>("supprimerVentes")->click();
        QDialog* d = nullptr;
        while (!(d = page->findChild<QDialog*>("confirmationPurge"))) bench::attendreEvenement();
        d->findChild<QLineEdit*>("motDePasseAdmin")->setText("secret1");
        // The watcher and the timer start once the dialog is filled in, so the measure runs from
        // the confirming click until the page is no longer busy.
        bench::Veilleur v;
        state.ResumeTiming();
        if (qEnvironmentVariableIsSet("ZOLT_BENCH_IMPORT_ETAPES")) {
            std::printf("-> purge\n");
            std::fflush(stdout);
        }
        // The wait that follows relies on the page being busy by the time click() returns;
        // otherwise the loop would end at once and the purge would not be timed.
        d->findChild<QPushButton*>("confirmerPurge")->click();
        while (page->occupe()) bench::attendreEvenement();
        state.PauseTiming();
        state.counters["arret_max_ms"] = v.relever();
        if (bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt() != 0) erreur = QStringLiteral("les ventes locales sont restées");
        // The page goes first, while the device and the services it works with still exist.
        page.reset();
        appareil.reset();
        serveur.reset();
        state.ResumeTiming();
    }
    conclure(state, erreur, lignesVentes);
}

// 50,000 live expenses of 2026 over two branches (S2 holds 5,000) and a few currencies.
struct Depenses {
    // As a member it is built before the constructor's body runs, so the database is already open
    // when the table is prepared and filled.
    Appareil appareil;
    Depenses()
    {
        depenses::preparerTable(true);
        bdd().db().exec("BEGIN");
        bench::insererBrut("INSERT INTO depenses (motif, categorie, montant, mois, annee, date_operation, beneficiaire, user, status, idm, id_suc, "
                           "etat, iu, devise, type_depense, mode_paiement) VALUES (?, ?, ?, ?, '2026', ?, 'Kasa', 'Kasa', '0', 'M1', ?, 'ok', ?, ?, "
                           "'Charge', 'Cash')",
                           lignesDepenses, [](sqlite3_stmt* st, int i) {
                               // Row 40, for example, falls on 2026-02-10 at 10:40 with month "2",
                               // Motif 40, Catégorie 13, an amount of 140, branch S2 and currency
                               // FC.
                               const QDate d = QDate(2026, 1, 1).addDays(i % 365);
                               bench::lierTexte(st, 1, "Motif " + QByteArray::number(i % 300));
                               bench::lierTexte(st, 2, "Catégorie " + QByteArray::number(i % 27));
                               sqlite3_bind_double(st, 3, 100 + i % 900);
                               bench::lierTexte(st, 4, QByteArray::number(d.month()));
                               bench::lierTexte(st, 5, (d.toString("yyyy-MM-dd") + QStringLiteral(" 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))).toLatin1());
                               bench::lierTexte(st, 6, i % 10 == 0 ? "S2" : "S1");
                               // The number exceeds 32 bits, hence the LL suffix; adding the index
                               // gives each row a different iu.
                               bench::lierTexte(st, 7, QByteArray::number(20260101000000LL + i));
                               bench::lierTexte(st, 8, i % 3 == 0 ? "USD" : "FC");
                           });
        bdd().db().exec("COMMIT");
        bdd().insert("succursal", {{"id_suc", "S1"}, {"idm", "M1"}, {"nom_succursal", "Goma centre"}});
        bdd().insert("succursal", {{"id_suc", "S2"}, {"idm", "M1"}, {"nom_succursal", "Bukavu"}});
    }
};

Depenses& depensesBench()
{
    // Built on first use and shared by the three expense benchmarks, which only read it. Its
    // device has to remain the current one, so a benchmark that opens and closes a device of its
    // own must not run between them; the registration order below puts the expenses last.
    static Depenses d;
    return d;
}

// One month of the expenses screen's list (every branch, as an administrator sees it): the read
// (0), the same statement walked on the raw handle (1), and the read laid into the list's cards
// as the screen shows them, up to the list's first layout (2).
void ListeMoisDepenses(benchmark::State& state)
{
    // Called before the loop so that filling the 50,000 rows on first use is not part of a
    // measured read.
    depensesBench();
    const int mode = int(state.range(0));
    QWidget ecran;
    ListeDepenses liste;
    if (mode == 2) {
        liste.construire(&ecran, new QVBoxLayout(&ecran), QStringLiteral("Ajouter une dépense"), {[](const QString&) {}, [](bool) {}, [] {}, [] {}});
        // The list needs a real size and a shown parent for its cards to be laid out as on a
        // screen.
        ecran.resize(1366, 800);
        ecran.show();
    }
    bench::Chrono c;
    qint64 n = 0;
    int mois = 0;
    for (auto _ : state) {
        // The month advances with each iteration and wraps after December, so the 36 registered
        // iterations read every month three times.
        const QDate debut(2026, 1 + mois++ % 12, 1);
        // One month forward and one day back gives the last day whatever the month's length:
        // 2026-02-01 gives 2026-02-28.
        const QDate fin = debut.addMonths(1).addDays(-1);
        c.mesurer([&] {
            if (mode == 1) {
                // date_operation also holds a time, and "2026-02-28 10:05:00" sorts after
                // "2026-02-28" as text. The upper bound is therefore the next day, excluded, while
                // the BETWEEN compares dates cut to ten characters and includes both ends.
                n = bench::lignesBrutes("SELECT id, iu, motif, categorie, montant, devise, date_operation, beneficiaire, user, type_depense, "
                                        "mode_paiement, status, idm, id_suc FROM depenses WHERE status = ? AND idm = ? AND date_operation >= ? AND date_operation < ? AND "
                                        "date(substr(date_operation, 1, 10)) BETWEEN date(?) AND date(?) ORDER BY id DESC",
                                        {"0", "M1", debut.toString("yyyy-MM-dd").toLatin1(), fin.addDays(1).toString("yyyy-MM-dd").toLatin1(),
                                         debut.toString("yyyy-MM-dd").toLatin1(), fin.toString("yyyy-MM-dd").toLatin1()});
                return;
            }
            const QList<depenses::Depense> l = depenses::depensesLocales("M1", {}, debut, fin);
            n = l.size();
            if (mode != 2) return;
            // The card and map functions hold their own copy of the list, cheap because QList
            // shares its data. The visibility function refers to the local list, so it must not be
            // called once this measured block has ended.
            liste.remplir(
                int(l.size()), [l](int i) { return depenses::carteDepense(l.at(i), true); }, [l](int i) { return l.at(i).versMap(); },
                [&l](int i) { return depenses::visibleDepense(l.at(i), QString()); }, false);
            // Layout requests are posted as events; handling them here brings the first layout
            // into the measured time.
            QCoreApplication::processEvents();
        });
    }
    bench::rapporterP95(state, c, mode == 0 ? 30 : 0, n);
}

void BudgetAnnee(benchmark::State& state)
{
    depensesBench();
    bench::Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // One measure covers the read, the totals and the PDF together. The reported count is
            // the number of rows in the resulting table, not the number of expenses read.
            BudgetDepenses b;
            const Lignes l = lignesBudgetLocales("M1", {}, QDate(2026, 1, 1), QDate(2026, 12, 31));
            b.ajouter(l);
            n = b.tableau(QStringLiteral("-")).size();
            benchmark::DoNotOptimize(pdfBudget(b, "Kasa SARL", "Toutes", QDate(2026, 1, 1), QDate(2026, 12, 31)));
        });
    bench::rapporterP95(state, c, 0, n);
}

// The branch S2's year: 5,000 rows, read and laid out in the landscape PDF.
void RapportDepenses(benchmark::State& state)
{
    depensesBench();
    // Two timers separate the read from the PDF: the read is the main result and the PDF's 95th
    // percentile goes into its own counter. The heading is built between the two and belongs to
    // neither.
    bench::Chrono lecture, pdf;
    qint64 n = 0;
    for (auto _ : state) {
        Lignes l;
        lecture.mesurer([&] { l = depenses::lignesRapportDepenses("M1", "S2", QDate(2026, 1, 1), QDate(2026, 12, 31)); });
        n = l.size();
        depenses::EnteteRapport e{"Kasa SARL", "Bukavu", "Goma", "+243810000000", "Kasa", depenses::momentGeneration(), "2026-01-01 au 2026-12-31"};
        pdf.mesurer([&] { benchmark::DoNotOptimize(depenses::rapportDepenses(e, l, false)); });
    }
    bench::rapporterP95(state, lecture, 0, n);
    state.counters["pdf_p95_ms"] = pdf.p95();
}

// Initialising this constant runs the registrations before main, so they are in place when the
// benchmarks are launched; the returned value serves only as the initialiser.
const bool enregistres = [] {
    // Real time is used because much of the work happens in the server's process or in waiting for
    // it, which this process's CPU time would not show. A single iteration is set because each one
    // rebuilds its server, device and rows.
    benchmark::RegisterBenchmark("ImportSilencieux/vide", ImportSilencieux)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ImportSilencieux/plein", ImportSilencieux)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("InsertionsBrutes", InsertionsBrutes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("EnvoiVentes", EnvoiVentes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ReceptionVentes/vide", ReceptionVentes)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ReceptionVentes/plein", ReceptionVentes)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("PurgeVentes", PurgeVentes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ListeMoisDepenses/ecran", ListeMoisDepenses)->Arg(0)->Iterations(36)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ListeMoisDepenses/sqlite_brut", ListeMoisDepenses)->Arg(1)->Iterations(36)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ListeMoisDepenses/cartes", ListeMoisDepenses)->Arg(2)->Iterations(36)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BudgetAnnee", BudgetAnnee)->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RapportDepenses5000", RapportDepenses)->Iterations(5)->Unit(benchmark::kMillisecond);
    return true;
}();
}

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is built, so this has to come first. The
    // screens can then be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must outlive every benchmark, as they use widgets and the event loop. It
    // also removes Qt's own options from the arguments before the benchmark library parses the
    // rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
