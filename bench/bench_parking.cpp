// A parking operator of three branches over a year: 300,000 tickets of which 800 vehicles are
// present, 600,000 cash receipts in four currencies. The live screen's list of present vehicles
// against a 30 ms p95 target, a keystroke of its search against 5 ms, the home's figures against
// 50 ms, a ticket found by its code against 2 ms, and a month's cash report (time, pages, peak
// memory), each beside the same statements run straight on sqlite3.
#include "mesures.h"
#include "parking/dashboard_parking.h"
#include "parking/parking_live.h"
#include "parking/parking_rapport_caisse.h"
#include "plateforme/horloge.h"
#include "services/parking_service.h"
#include "services/pdf/rendu_pdf.h"
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace zolt;

namespace {

// The three sizes are read before main runs, so the variables must be set when the program is
// launched. tickets must stay above zero: receipts and code lookups take a remainder by it.
const int tickets = bench::taille("ZOLT_BENCH_TICKETS", 300'000);
const int presents = bench::taille("ZOLT_BENCH_PRESENTS", 800);
const int encaissements = bench::taille("ZOLT_BENCH_ENCAISSEMENTS", 600'000);
// The raw statements below spell this day and the ranges around it as literal dates, so a change
// here has to be carried over to them.
const QDate jour(2026, 12, 18);
const char* devises[] = {"FC", "USD", "EUR", "FCFA"};

// Pads the index to 14 digits: 42 gives PK00000000000042. Tickets, receipts and lookups all build
// their codes here, which is what makes a looked-up code exist.
QByteArray codeTicket(int i) { return QStringLiteral("PK%1").arg(i, 14, 10, QLatin1Char('0')).toUtf8(); }

struct Parking {
    QTemporaryDir dossier;
    Parking()
    {
        bench::ouvrirMaison(dossier, {{"idm", "42"}, {"idsuc", "S1"}, {"nom", "Mbala"}, {"email", "mbala@parking.cd"}, {"role", "Agent"},
                                      {"devise", "FC"}, {"entreprise", "Parking Central"}, {"nomsuccursale", "Gombe"}});
        // The clock is set before any screen or service is made, so that their idea of today
        // agrees with the dates of the rows.
        Horloge::fixer(QDateTime(jour, QTime(10, 0)));
        // One transaction holds the whole fill, so SQLite does not commit row by row.
        bdd().transaction([](Transaction&) {
            bench::insererBrut("INSERT INTO parking_tarifs (libelle, type_vehicule, mode, prix, devise, tranche_minutes, franchise_minutes, plafond_jour, "
                               "penalite_perte, idm, id_suc, iu, status) VALUES (?, 'Voiture', 'horaire', 500, 'FC', 60, 15, 3000, 5000, '42', 'S1', ?, '0')",
                               12, [](sqlite3_stmt* st, int i) {
                                   bench::lierTexte(st, 1, QStringLiteral("Tarif %1").arg(i).toUtf8());
                                   bench::lierTexte(st, 2, QStringLiteral("PKT%1").arg(i).toUtf8());
                               });
            // The present vehicles are the newest tickets, of the three branches; the others left.
            bench::insererBrut("INSERT INTO parking_tickets (code_ticket, plaque, type_vehicule, place_id, tarif_id, abonne_id, heure_entree, heure_sortie, "
                               "date_operation, duree_minutes, montant_du, montant_paye, devise, mode_paiement, etat, agent_entree, agent_sortie, idm, id_suc, iu, status) "
                               "VALUES (?, ?, 'Voiture', '', '1', '', ?, ?, ?, ?, ?, ?, ?, 'Cash', ?, 'Mbala', ?, '42', ?, ?, '0')",
                               tickets, [](sqlite3_stmt* st, int i) {
                                   // With the default sizes, indexes 299,200 to 299,999 are
                                   // present.
                                   const bool present = i >= tickets - presents;
                                   const int recul = tickets - 1 - i;   // minutes before now, about
                                   // Tickets enter 105 s apart, the newest at 09:59:00. 300,000 of
                                   // them reach back about 364 days, and the 800 present ones to
                                   // 10:40:45 the day before. Another ticket count stretches or
                                   // shortens the period.
                                   const QDateTime entree = QDateTime(jour, QTime(10, 0)).addSecs(-qint64(recul) * 105 - 60);
                                   bench::lierTexte(st, 1, codeTicket(i));
                                   bench::lierTexte(st, 2, QStringLiteral("%1 KN %2").arg(1000 + i % 9000).arg(QChar('A' + i % 26)).toUtf8());
                                   bench::lierTexte(st, 3, entree.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
                                   // A left ticket goes out 5,400 s after it came in, which agrees
                                   // with the 90 minutes stored below. The newest of them left at
                                   // 12:09 the day before, so no exit lies ahead of the clock.
                                   bench::lierTexte(st, 4, present ? QByteArray() : entree.addSecs(5400).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
                                   bench::lierTexte(st, 5, entree.date().toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
                                   sqlite3_bind_int(st, 6, present ? 0 : 90);
                                   sqlite3_bind_double(st, 7, present ? 0 : 1000);
                                   sqlite3_bind_double(st, 8, present ? 0 : 1000);
                                   bench::lierTexte(st, 9, devises[i % 4]);
                                   bench::lierTexte(st, 10, present ? "en_cours" : "paye");
                                   bench::lierTexte(st, 11, present ? "" : "Mbala");
                                   // Indexes rotate over S1, S2 and S3: of the 800 present
                                   // tickets, S1 holds 266 and the two others 267 each.
                                   bench::lierTexte(st, 12, QStringLiteral("S%1").arg(1 + i % 3).toUtf8());
                                   bench::lierTexte(st, 13, QStringLiteral("PKTK42%1").arg(i).toUtf8());
                               });
            bench::insererBrut("INSERT INTO parking_encaissements (ticket_id, code_ticket, abonne_id, type_operation, libelle, plaque, montant, devise, mode_paiement, "
                               "date_operation, heure, user, idm, id_suc, iu, status) VALUES (?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, 'Mbala', '42', ?, ?, '0')",
                               encaissements, [](sqlite3_stmt* st, int i) {
                                   // By default each ticket gets two receipts, i and i + 300,000.
                                   const int t = i % tickets;
                                   // Receipts are spread evenly over 365 days, 1,643 or 1,644 a
                                   // day, without regard to the entry date of their ticket.
                                   const QDate d = jour.addDays(-(i % 365));
                                   bench::lierTexte(st, 1, QByteArray::number(t + 1));
                                   bench::lierTexte(st, 2, codeTicket(t));
                                   // One receipt in ten is a penalty, one in ten a subscription,
                                   // and the other eight are tickets.
                                   bench::lierTexte(st, 3, i % 10 == 0 ? "penalite" : i % 10 == 1 ? "abonnement" : "ticket");
                                   bench::lierTexte(st, 4, QStringLiteral("Stationnement %1 KN").arg(1000 + t % 9000).toUtf8());
                                   bench::lierTexte(st, 5, QStringLiteral("%1 KN").arg(1000 + t % 9000).toUtf8());
                                   // Seven amounts, from 500 to 2,000 in steps of 250.
                                   sqlite3_bind_double(st, 6, 500 + i % 7 * 250);
                                   // Some receipts carry no currency: they count in the user's own.
                                   bench::lierTexte(st, 7, i % 50 == 0 ? "" : devises[i % 4]);
                                   // The same remainder by 3 picks the branch below, so every S1
                                   // receipt takes the second payment mode and every receipt of S2
                                   // and S3 is in cash.
                                   bench::lierTexte(st, 8, i % 3 ? "Cash" : "MPESA");
                                   bench::lierTexte(st, 9, d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
                                   bench::lierTexte(st, 10, QStringLiteral("%1:%2:%3").arg(7 + i % 12, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))
                                                                .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                                                .toUtf8());
                                   bench::lierTexte(st, 11, QStringLiteral("S%1").arg(1 + i % 3).toUtf8());
                                   bench::lierTexte(st, 12, QStringLiteral("PKE42%1").arg(i).toUtf8());
                               });
            bench::insererBrut("INSERT INTO depenses (montant, devise, motif, beneficiaire, date_operation, idm, id_suc, status) "
                               "VALUES (?, ?, 'Entretien', 'Fournisseur', ?, '42', 'S1', '0')",
                               600, [](sqlite3_stmt* st, int i) {
                                   sqlite3_bind_double(st, 1, 100 + i);
                                   bench::lierTexte(st, 2, devises[i % 4]);
                                   // Ten expenses a day over the last 60 days, back to 20 October:
                                   // November is fully covered, with 300 of them.
                                   bench::lierTexte(st, 3, jour.addDays(-(i % 60)).toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
                               });
        });
    }
};

Parking& parking()
{
    static Parking p;
    return p;
}

ParkingService& service()
{
    // The home and its rows must exist before the service is made and refreshed. Both steps happen
    // once, ahead of the measures of the first benchmark that needs the service.
    parking();
    static ParkingService s = [] {
        ParkingService x;
        x.refresh();
        return x;
    }();
    return s;
}

// The attendant's live screen, shown on every branch (the administrator's "Toutes les
// succursales" is the largest list), once loaded.
ParkingLiveScreen& live()
{
    parking();
    // Held by a pointer that nothing here deletes: a static widget object would be destroyed after
    // main's QApplication, which Qt does not allow.
    static ParkingLiveScreen* e = [] {
        auto* l = new ParkingLiveScreen;
        l->resize(1366, 800);
        l->show();
        // Bounded, so a load that never ends cannot hang the program: after 20,000 turns the code
        // goes on with whatever is loaded.
        for (int i = 0; i < 20000 && l->chargement(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The empty branch code stands for all branches; the second argument is the label that
        // goes with it.
        bench::executer(l->choisirSuccursale(QString(), QStringLiteral("Toutes les succursales")));
        return l;
    }();
    return *e;
}

void ListePresents(benchmark::State& state)
{
    auto& e = live();
    bench::Chrono c;
    for (auto _ : state)
        c.mesurer([&] {
            // The reload is followed by a turn of the event loop, so the work it leaves queued is
            // timed with it.
            bench::executer(e._loadAll());
            QCoreApplication::processEvents();
        });
    bench::rapporterP95(state, c, 30, e.tickets().size());
}

void ListePresentsBrut(benchmark::State& state)
{
    parking();
    bench::Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // No filter on id_suc, to match the screen set to all branches. The id settles the
            // order of tickets that entered at the same second. Only this statement's rows are
            // reported, though all three are timed.
            n = bench::lignesBrutes("SELECT * FROM parking_tickets WHERE idm = ? AND status = '0' AND etat = 'en_cours' ORDER BY heure_entree DESC, id DESC", {"42"});
            bench::lignesBrutes("SELECT * FROM parking_tarifs WHERE idm = ? AND status = '0' ORDER BY libelle COLLATE NOCASE", {"42"});
            bench::lignesBrutes("SELECT compte FROM compte_tresorerie WHERE idm = ? AND status = '0' ORDER BY rowid", {"42"});
        });
    bench::rapporterP95(state, c, 30, n);
}

// A plate typed then cleared, a ticket code typed then cleared.
const QStringList frappes{"1", "12", "123", "123 ", "123 k", "123 kn", "", "p", "pk", "pk0", "pk00", ""};

void FrappeRecherche(benchmark::State& state)
{
    auto& e = live();
    QLineEdit* champ = e.findChild<QLineEdit*>(QStringLiteral("recherche"));
    bench::Chrono c;
    qint64 lignes = 0;
    for (auto _ : state)
        for (const QString& t : frappes)
            c.mesurer([&] {
                champ->setText(t);
                QCoreApplication::processEvents();
                // _filtered() runs inside the measure, so its cost counts in the keystroke. The
                // maximum keeps the longest list seen, whatever the last text left.
                lignes = qMax(lignes, qint64(e._filtered().size()));
            });
    bench::rapporterP95(state, c, 5, lignes);
}

// The same keystrokes as a statement over the present tickets, lower-cased in SQL.
void FrappeRechercheBrut(benchmark::State& state)
{
    parking();
    bench::Chrono c;
    int lignes = 0;
    for (auto _ : state)
        for (const QString& t : frappes)
            c.mesurer([&] {
                // The trim makes "123 " and "123" the same pattern, and an empty text becomes
                // "%%", which matches every present ticket. The typed texts are already in lower
                // case, as the lowered columns require.
                const QByteArray motif = (QLatin1Char('%') + t.trimmed() + QLatin1Char('%')).toUtf8();
                lignes = qMax(lignes, bench::lignesBrutes("SELECT id, plaque, code_ticket, type_vehicule, heure_entree FROM parking_tickets WHERE idm = ? AND status = '0' "
                                                          "AND etat = 'en_cours' AND (lower(plaque) LIKE ? OR lower(code_ticket) LIKE ?) ORDER BY heure_entree DESC, id DESC",
                                                          {"42", motif, motif}));
            });
    bench::rapporterP95(state, c, 5, lignes);
}

void ChiffresAccueil(benchmark::State& state)
{
    auto& s = service();
    bench::Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The three calls run one after the other, and their total is what the 50 ms target is
            // set against. The counters are not read afterwards, hence DoNotOptimize, which keeps
            // them from being optimised away.
            const QVariantMap stats = bench::executer(s.statsDashboard());
            n = bench::executer(s.recette7Jours()).size();
            n += bench::executer(s.repartitionJour()).size();
            benchmark::DoNotOptimize(stats);
        });
    bench::rapporterP95(state, c, 50, n);
}

void ChiffresAccueilBrut(benchmark::State& state)
{
    parking();
    bench::Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The statements of this function are limited to S1, the branch of the session opened
            // by the fixture. The three counts return one row each, even when they count nothing,
            // and are left out of n.
            bench::lignesBrutes("SELECT COUNT(*) AS n FROM parking_tickets WHERE idm = ? AND status = '0' AND etat = 'en_cours' AND id_suc = ?", {"42", "S1"});
            bench::lignesBrutes("SELECT COUNT(*) AS n FROM parking_tickets WHERE idm = ? AND status = '0' AND date_operation = ? AND id_suc = ?",
                                {"42", "2026-12-18", "S1"});
            bench::lignesBrutes("SELECT COUNT(*) AS n FROM parking_abonnes WHERE idm = ? AND status = '0' AND statut = 'actif' AND id_suc = ?", {"42", "S1"});
            // Receipts without a currency form a group of their own here, so the day gives five
            // rows for four currencies.
            n = bench::lignesBrutes("SELECT devise, SUM(montant) AS total FROM parking_encaissements WHERE idm = ? AND status = '0' AND date_operation = ? "
                                    "AND id_suc = ? GROUP BY devise",
                                    {"42", "2026-12-18", "S1"});
            // BETWEEN includes both ends: 12 to 18 December makes seven days.
            n += bench::lignesBrutes("SELECT date_operation, devise, SUM(montant) AS total FROM parking_encaissements WHERE idm = ? AND status = '0' "
                                     "AND date_operation BETWEEN ? AND ? AND id_suc = ? GROUP BY date_operation, devise ORDER BY date_operation",
                                     {"42", "2026-12-12", "2026-12-18", "S1"});
            n += bench::lignesBrutes("SELECT type_operation, devise, SUM(montant) AS total FROM parking_encaissements WHERE idm = ? AND status = '0' "
                                     "AND date_operation = ? AND id_suc = ? GROUP BY type_operation, devise",
                                     {"42", "2026-12-18", "S1"});
        });
    bench::rapporterP95(state, c, 50, n);
}

void TicketParCode(benchmark::State& state)
{
    auto& s = service();
    bench::Chrono c;
    int i = 0;
    bool trouve = true;
    for (auto _ : state)
        c.mesurer([&] {
            // 7919 shares no factor with 300,000, so the lookups jump about the table and repeat
            // no ticket before all have been visited: 0, 7919, 15838, and 922 at the 39th. The
            // product fits an int up to i = 271,181.
            const QString code = QString::fromLatin1(codeTicket((i++ * 7919) % tickets));
            // One miss leaves trouve false for good, and && then skips the lookups that follow:
            // the times mean something only when the trouves counter is 1.
            trouve = trouve && bench::executer(s.getTicketByCode(code)).has_value();
        });
    state.counters["trouves"] = trouve ? 1 : 0;
    bench::rapporterP95(state, c, 2, 1);
}

void TicketParCodeBrut(benchmark::State& state)
{
    parking();
    bench::Chrono c;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] { bench::lignesBrutes("SELECT * FROM parking_tickets WHERE idm = ? AND code_ticket = ? AND status = '0'", {"42", codeTicket((i++ * 7919) % tickets)}); });
    bench::rapporterP95(state, c, 2, 1);
}

// November's cash report of every branch: the receipts and expenses read a row at a time, folded
// per currency with running balances, and written as the landscape PDF to a file as its pages
// come. The peak is the report's own, from the memory held before it.
void RapportCaisseMois(benchmark::State& state)
{
    auto& s = service();
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("rapport.pdf"));
    qint64 lignes = 0;
    // Lets work queued by the earlier benchmarks finish before the memory is read, so that it
    // weighs less on the report's figures.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    // The peak is restarted before the report: otherwise the fill or an earlier benchmark could
    // hold the highest value.
    bench::repartirPointeMemoire();
    const double depart = bench::memoireMo();
    for (auto _ : state) {
        // The empty last argument asks for every branch. The source is made anew on each pass, so
        // its reading is timed along with the writing.
        const SourceCaisseParking source = ParkingRapportCaisseScreen::sourceLocale(s.config(), QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"), QString());
        lignes = source.nombre;
        state.counters["devises"] = double(source.devises.size());
        // Opening for writing empties the file, so each pass replaces the last one's report. f
        // closes at the end of the pass, which flushes the PDF before it is read back below.
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        ParkingRapportCaisseScreen::ecrirePdf(f, source, QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30"), QStringLiteral("Toutes les succursales"));
    }
    // The peak is read before the check below loads the document to count its pages.
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
    state.counters["depart_Mo"] = depart;
    state.counters["cible_Mo"] = 150;
    QFile f(chemin);
    f.open(QIODevice::ReadOnly);
    // Declared before the renderer, so the bytes are still there for as long as it is.
    const QByteArray pdf = f.readAll();
    RenduPdf r;
    r.ouvrirOctets(pdf);
    state.counters["pages"] = r.pages();
    state.counters["Mo_pdf"] = double(pdf.size()) / (1024 * 1024);
    state.counters["lignes"] = double(lignes);
}

void RapportCaisseMoisBrut(benchmark::State& state)
{
    parking();
    bench::repartirPointeMemoire();
    const double depart = bench::memoireMo();
    bench::Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Reads 49,320 receipts with the default sizes: 30 days of 1,644 each. The 300
            // November expenses bring n to 49,620.
            n = bench::lignesBrutes("SELECT * FROM parking_encaissements WHERE idm = ? AND status = '0' AND date_operation BETWEEN ? AND ? ORDER BY date_operation, heure",
                                    {"42", "2026-11-01", "2026-11-30"});
            n += bench::lignesBrutes("SELECT montant, devise, motif, beneficiaire, date_operation FROM depenses WHERE idm = ? AND status = '0' "
                                     "AND date_operation BETWEEN ? AND ? ORDER BY date_operation",
                                     {"42", "2026-11-01", "2026-11-30"});
        });
    bench::rapporterP95(state, c, 0, n);
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
    state.counters["depart_Mo"] = depart;
}
}

int main(int argc, char** argv)
{
    // Both variables are set before QApplication and before any screen exists, and a value given
    // by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing here is online: a call the screens make on their own finds no server at once.
    if (qEnvironmentVariableIsEmpty("ZOLT_SERVEUR")) qputenv("ZOLT_SERVEUR", "http://127.0.0.1:9");
    QApplication app(argc, argv);
    // Registering runs nothing. Each benchmark asks for its own fixture, so a filter on the
    // command line can pick any one of them and it still finds its data.
    bench::enregistrerMs("parking, liste des présents", ListePresents, 50);
    bench::enregistrerMs("parking, liste des présents (sqlite3 brut)", ListePresentsBrut, 50);
    bench::enregistrerMs("parking, frappe dans la recherche", FrappeRecherche, 10);
    bench::enregistrerMs("parking, frappe dans la recherche (sqlite3 brut)", FrappeRechercheBrut, 10);
    bench::enregistrerMs("parking, chiffres de l'accueil", ChiffresAccueil, 100);
    bench::enregistrerMs("parking, chiffres de l'accueil (sqlite3 brut)", ChiffresAccueilBrut, 100);
    bench::enregistrerMs("parking, ticket par son code", TicketParCode, 500);
    bench::enregistrerMs("parking, ticket par son code (sqlite3 brut)", TicketParCodeBrut, 500);
    bench::enregistrerMs("parking, rapport de caisse d'un mois", RapportCaisseMois, 1);
    bench::enregistrerMs("parking, rapport de caisse d'un mois (sqlite3 brut)", RapportCaisseMoisBrut, 5);
    // QApplication has already taken its own options out of argv; the benchmark library reads its
    // flags from what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
