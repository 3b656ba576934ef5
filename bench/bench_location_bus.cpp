// Bus rental over 300,000 receipts rows (20,000 unpaid rentals of 2,000 clients, 280,000 paid
// under 28,000 invoices, two years of dates) and 30,000 expenses: the home's reload of its five
// figures (target p95 under 60 ms), the per-client tab with its cards (under 40 ms) and a
// keystroke in the paid tab's number search (under 30 ms), each beside the same statements on
// the raw sqlite3 handle.
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "transport/dashboard_bus_screen.h"
#include "transport/factures_bus.h"
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;
using zolt::bench::lierTexte;
using zolt::bench::lignesBrutes;
using zolt::bench::rapporterP95;

namespace {

constexpr int ventes = 300'000;
constexpr int impayes = 20'000;
constexpr int clients = 2'000;
constexpr int lignesParFacture = 10;
constexpr int depenses = 30'000;
const QDate aujourdhui(2026, 12, 17);

// The day of a row, spread over the two years that end today.
QByteArray jour(int i) { return aujourdhui.addDays(-(i * 7919 % 730)).toString(QStringLiteral("yyyy-MM-dd")).toUtf8(); }
QByteArray nomClient(int c) { return QStringLiteral("Entreprise %1").arg(c, 4, 10, QLatin1Char('0')).toUtf8(); }
QByteArray cleClient(int c) { return QStringLiteral("CL2026010100%1").arg(c, 4, 10, QLatin1Char('0')).toUtf8(); }
// An invoice number as payments write them: "FACT", the 14 digits and the suffix.
QByteArray numeroFacture(int f)
{
    return "FACT" + QDateTime(aujourdhui.addDays(-(f * 7919 % 730)), QTime(8, 0).addSecs(f % 36'000)).toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8() +
           QByteArray::number(1000 + f % 9000);
}

struct LocationBus {
    QTemporaryDir dossier;
    LocationBus()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"role", "User"},
                                      {"entreprise", "Bus Express"}, {"internet_only", "non"}});
        DatabaseService::instance().transaction([](Transaction&) {
            bench::insererBrut("INSERT INTO ventes (produit, client, id_produit, devise, tot_pv, pv, qte, date_operation, heure, status, facture, "
                               "date_expiration, idm, id_suc, iu, etat) VALUES ('Navette', ?, ?, ?, ?, ?, 1, ?, '08:00', ?, ?, ?, 'M1', 'S1', ?, 'ok')",
                               ventes, [](sqlite3_stmt* st, int i) {
                                   const bool impaye = i < impayes;
                                   // Unpaid rows: ten per client; paid rows: ten per invoice, an invoice per client in turn.
                                   const int facture = (i - impayes) / lignesParFacture;
                                   const int c = impaye ? i % clients : facture % clients;
                                   const double montant = 100 + i % 900;
                                   lierTexte(st, 1, nomClient(c));
                                   lierTexte(st, 2, cleClient(c));
                                   // An unpaid rental in either currency; an invoice's lines in one.
                                   lierTexte(st, 3, (impaye ? i : facture) % 5 == 0 ? "USD" : "FC");
                                   sqlite3_bind_double(st, 4, montant);
                                   sqlite3_bind_double(st, 5, montant);
                                   lierTexte(st, 6, jour(i));
                                   lierTexte(st, 7, impaye ? "6" : "0");
                                   lierTexte(st, 8, impaye ? QByteArray::number(20260101000000LL + i) : numeroFacture(facture));
                                   lierTexte(st, 9, impaye ? QByteArray() : jour(facture * lignesParFacture));
                                   lierTexte(st, 10, "LB" + QByteArray::number(i));
                               });
            bench::insererBrut("INSERT INTO depenses (motif, montant, devise, date_operation, idm, id_suc, iu, status) VALUES ('Carburant', ?, ?, ?, 'M1', 'S1', ?, '0')",
                               depenses, [](sqlite3_stmt* st, int i) {
                                   sqlite3_bind_double(st, 1, 50 + i % 200);
                                   lierTexte(st, 2, i % 3 == 0 ? "USD" : "FC");
                                   lierTexte(st, 3, jour(i * 3));
                                   lierTexte(st, 4, "DP" + QByteArray::number(i));
                               });
            bench::insererBrut("INSERT INTO clients (client, adresse, tel, iu, idm, id_suc, status) VALUES (?, 'Gombe', '0990000000', ?, 'M1', 'S1', '0')", clients,
                               [](sqlite3_stmt* st, int c) {
                                   lierTexte(st, 1, nomClient(c));
                                   lierTexte(st, 2, cleClient(c));
                               });
            bench::insererBrut("INSERT INTO produits (produit, pv, devise, barcode, idm, id_suc, status) VALUES (?, 500, 'USD', ?, 'M1', 'S1', '0')", 40,
                               [](sqlite3_stmt* st, int p) {
                                   lierTexte(st, 1, "Course " + QByteArray::number(p));
                                   lierTexte(st, 2, "CR" + QByteArray::number(p));
                               });
            bench::insererBrut("INSERT INTO bus (immatriculation, marque, modele, iu, idm, id_suc, status) VALUES (?, 'Yutong', 'ZK6122', ?, 'M1', 'S1', '0')", 25,
                               [](sqlite3_stmt* st, int b) {
                                   lierTexte(st, 1, "KN-" + QByteArray::number(1000 + b));
                                   lierTexte(st, 2, "BUS" + QByteArray::number(b));
                               });
        });
    }
};

LocationBus& donnees()
{
    static LocationBus d;
    return d;
}

// The screen, its cards and their texts, as the user sees them after each reload.
void Accueil(benchmark::State& state)
{
    donnees();
    DashboardBusScreen ecran;
    ecran.resize(1366, 800);
    ecran.show();
    bench::executer(ecran._loadAllData());
    // The home's start kicked the synchronisation: its passes would be timed with the reloads.
    AutoSyncService::instance().reinitialiser();
    Chrono c;
    for (auto _ : state) c.mesurer([&] { bench::executer(ecran._loadAllData()); });
    if (ecran.entrees().estVide() || ecran.impayesParDevise().estVide()) state.SkipWithError("chiffres vides");
    rapporterP95(state, c, 60, ventes);
}

void AccueilBrut(benchmark::State& state)
{
    donnees();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = 0;
            for (const char* table : {"produits", "bus", "clients"})
                n += lignesBrutes(QByteArray("SELECT COUNT(*) FROM ") + table + " WHERE status = '0' AND idm = ? AND id_suc = ?", {"M1", "S1"});
            n += lignesBrutes("SELECT devise, SUM(tot_pv) FROM ventes WHERE status = '0' AND idm = ? AND id_suc = ? AND date_operation >= ? AND date_operation < ? "
                              "AND date(date_operation) BETWEEN ? AND ? GROUP BY devise ORDER BY MIN(id)",
                              {"M1", "S1", "2026-12-01", "2027-01-01", "2026-12-01", "2026-12-31"});
            n += lignesBrutes("SELECT devise, SUM(tot_pv) FROM ventes WHERE status = '6' AND idm = ? AND id_suc = ? GROUP BY devise ORDER BY MIN(id)",
                              {"M1", "S1"});
            n += lignesBrutes("SELECT devise, SUM(montant) FROM depenses WHERE status = '0' AND idm = ? AND id_suc = ? AND date_operation >= ? AND date_operation < ? "
                              "AND date(date_operation) BETWEEN ? AND ? GROUP BY devise ORDER BY MIN(id)",
                              {"M1", "S1", "2026-12-01", "2027-01-01", "2026-12-01", "2026-12-31"});
        });
    rapporterP95(state, c, 0, n);
}

// The tab as the sheet builds it each time it opens: made, shown, loaded, its cards laid out
// until it can be painted. The program's first one also pays for loading the fonts and styles
// of its widgets: it is reported apart.
void OngletParClient(benchmark::State& state)
{
    donnees();
    qint64 n = 0;
    const auto ouvrir = [&] {
        OngletClientsBus onglet({}, {});
        onglet.resize(1366, 700);
        onglet.show();
        bench::executer(onglet._loadClients());
        onglet.liste()->doItemsLayout();
        QCoreApplication::processEvents();
        n = onglet.liste()->model()->rowCount();
    };
    QElapsedTimer premiere;
    premiere.start();
    ouvrir();
    state.counters["premiere_ms"] = premiere.nsecsElapsed() / 1e6;
    Chrono c;
    for (auto _ : state) c.mesurer(ouvrir);
    rapporterP95(state, c, 40, n);
}

void OngletParClientBrut(benchmark::State& state)
{
    donnees();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = lignesBrutes("SELECT id_produit, client, devise, SUM(tot_pv) AS total FROM ventes WHERE status = '6' AND idm = ? AND id_suc = ? "
                             "GROUP BY id_produit, client, devise ORDER BY client",
                             {"M1", "S1"});
        });
    rapporterP95(state, c, 0, n);
}

// The number of an invoice in the middle of the list, typed one character at a time.
const QByteArray numeroCherche = numeroFacture(14'321);

void RecherchePayees(benchmark::State& state)
{
    donnees();
    OngletPayeesBus onglet({}, QStringLiteral("User"));
    onglet.resize(1366, 700);
    onglet.show();
    auto* champ = onglet.findChild<QLineEdit*>(QStringLiteral("N° facture"));
    if (!champ) {
        state.SkipWithError("champ de recherche introuvable");
        return;
    }
    bench::executer(onglet._loadData());
    Chrono c;
    int i = 0;
    qint64 n = 0;
    for (auto _ : state) {
        // One keystroke: the field changes, the tab reloads and lays its cards out.
        const QString texte = QString::fromLatin1(numeroCherche.left(1 + i++ % numeroCherche.size()));
        c.mesurer([&] {
            champ->setText(texte);
            while (onglet.chargement()) bench::attendreEvenement();
            onglet.liste()->doItemsLayout();
            QCoreApplication::processEvents();
        });
        n = onglet.liste()->count();
    }
    if (n != 1) state.SkipWithError("le numéro entier devrait trouver une facture");
    rapporterP95(state, c, 30, n);
}

void RecherchePayeesBrut(benchmark::State& state)
{
    donnees();
    Chrono c;
    int i = 0;
    qint64 n = 0;
    for (auto _ : state) {
        const QByteArray texte = numeroCherche.left(1 + i++ % numeroCherche.size());
        c.mesurer([&] {
            n = lignesBrutes("SELECT facture, client, SUM(tot_pv) AS total, devise, MAX(date_expiration), MAX(id_produit) FROM ventes "
                             "WHERE status = '0' AND facture IS NOT NULL AND facture <> '' AND idm = ? AND id_suc = ? AND facture LIKE ? "
                             "GROUP BY facture, client, devise ORDER BY date_expiration DESC, facture DESC",
                             {"M1", "S1", "%" + texte + "%"});
        });
    }
    rapporterP95(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The home's start kicks an upload: it goes to a closed loopback port and fails at once.
    qputenv("ZOLT_SERVEUR", "http://127.0.0.1:9");
    QApplication app(argc, argv);
    Horloge::fixer(QDateTime(aujourdhui, QTime(9, 30)));
    const int frappes = int(numeroCherche.size());
    // The tabs first: the home's start kicks the synchronisation, whose timers would run within
    // the tabs' measures.
    bench::enregistrerMs("onglet par client, 20 000 impayés de 2 000 clients (cible p95 < 40 ms)", OngletParClient, 20);
    bench::enregistrerMs("onglet par client, même requête sur sqlite3 brut", OngletParClientBrut, 20);
    bench::enregistrerMs("recherche de facture payée, une frappe (cible p95 < 30 ms)", RecherchePayees, frappes);
    bench::enregistrerMs("recherche de facture payée, même requête sur sqlite3 brut", RecherchePayeesBrut, frappes);
    bench::enregistrerMs("accueil, cinq chiffres sur 300 000 ventes et 30 000 dépenses (cible p95 < 60 ms)", Accueil, 30);
    bench::enregistrerMs("accueil, mêmes requêtes sur sqlite3 brut", AccueilBrut, 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
