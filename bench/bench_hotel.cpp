// A large hotel branch: 300 rooms, 100,000 stays (2,000 running), 20,000 reservations, 50,000
// invoices (ZOLT_BENCH_FACTURES: the collection is measured at 50,000 and 500,000), each with a
// payment, 200,000 consumptions, 2,000 tenants over 24 months, 20,000 shop customers and 50,000
// products. Measured as the local service computes them: statistics with alerts as the occupancy
// dashboard asks them and the planning (targets p95 under 100 ms), the stays screen's load and a
// keystroke of its search, the 30-day client history, the known clients, and the consumption
// product search (target p95 under 30 ms), and an invoice's collection; each beside the same rows
// read raw from sqlite3, and the overview beside the same figures computed over the whole lists.
#include "mesures.h"
#include "hotel/hotel_clients.h"
#include "hotel/hotel_local_store.h"
#include "hotel/hotel_sejours_screen.h"
#include "hotel/hotel_service.h"
#include "hotel/hotel_statistiques.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

// Sizes of the seeded branch. Only the stays and the invoices go through bench::taille, so a run
// can enlarge them by environment variable; the other sizes are fixed. The stays numbered below
// enCours are the running ones, so a ZOLT_BENCH_SEJOURS of 2,000 or less would leave no closed
// stay, and the closed tab and the history would measure nothing useful.
const int chambres = 300, sejours = bench::taille("ZOLT_BENCH_SEJOURS", 100'000), enCours = 2'000, reservations = 20'000,
          factures = bench::taille("ZOLT_BENCH_FACTURES", 50'000), consommations = 200'000, locataires = 2'000, clients = 20'000, produits = 50'000;

// Date and time as fixed-width text, such as 2026-12-17T09:30:00.000. The width matters: the
// queries sort date_entree as text, and that order is chronological only while every row is
// written in this form.
QString instant(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// Owns the temporary directory as well as the seeding. The directory is a member, so it exists
// before the constructor's body opens the house in it, and it is removed only when the object is
// destroyed at the end of the process.
struct Hotel {
    QTemporaryDir dossier;
    // Fills every table in one transaction. The order of the inserts counts: payments and rents
    // take their parent's id from last_insert_rowid(), and consumptions point at stays by number.
    Hotel()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}});
        // Every seeded date is an offset from this instant, which main fixes before any benchmark
        // runs. The shares of late, current and future rows are therefore the same at each run.
        const QDateTime base = Horloge::maintenant();
        // One transaction for the whole seed: with a commit per row, the several hundred thousand
        // inserts would take far longer.
        DatabaseService::instance().transaction([&](Transaction& t) {
            auto& db = t.db();
            // Rooms 100 to 399. The first enCours / 10 = 200 are marked occupied, the other 100
            // free.
            for (int c = 0; c < chambres; ++c)
                db.execute(QStringLiteral("INSERT INTO hotel_chambres (numero, statut, idm, id_suc, iu, status) VALUES (?, ?, 'M1', 'S1', ?, '0')"),
                           {QString::number(100 + c), c < enCours / 10 ? QStringLiteral("occupee") : QStringLiteral("libre"), QStringLiteral("HCH%1").arg(c)});
            // Room, guest and company numbers are remainders of s, so values repeat: 100,000 stays
            // share 30,000 guest names, which gives the known clients real duplicates to merge.
            // One stay in nine belongs to a company, among 40 company names.
            for (int s = 0; s < sejours; ++s) {
                const bool courant = s < enCours;
                // Running stays began 0 to 4 days ago and are due out two days after entry, so
                // some are already past their expected departure: s = 3 entered three days ago and
                // was due out yesterday. Closed stays began 5 to 904 days ago (s = 2000 gives 5 +
                // 200 = 205 days), so only about 3 % of them entered within the last 30 days.
                const QDateTime entree = courant ? base.addDays(-(s % 5)) : base.addDays(-5 - (s % 900));
                db.execute(QStringLiteral("INSERT INTO hotel_sejours (chambre_numero, client_nom, client_tel, societe, client_type, date_entree, "
                                          "date_sortie_prevue, prix_unitaire, devise, statut, nb_unites, idm, id_suc, iu, status) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, 40, 'FC', ?, 2, 'M1', 'S1', ?, '0')"),
                           {QString::number(100 + s % chambres), QStringLiteral("Client %1").arg(s % 30'000), QStringLiteral("0990%1").arg(s % 30'000),
                            s % 9 ? QString() : QStringLiteral("Société %1").arg(s % 40), s % 9 ? QStringLiteral("particulier") : QStringLiteral("societe"),
                            instant(entree), instant(entree.addDays(2)), courant ? QStringLiteral("en_cours") : QStringLiteral("cloture"),
                            QStringLiteral("HSE%1").arg(s)});
            }
            // One reservation in four is still 'reservee', the state StatistiquesBrut filters on;
            // the others are honoured.
            for (int r = 0; r < reservations; ++r) {
                // Starts run from 10 days ago to 49 days ahead. Open reservations have r divisible
                // by 4, which gives them the offsets -10, -6, -2, 2 and so on up to 46: some are
                // past their start without being honoured, and none starts today.
                const QDateTime debut = base.addDays(r % 60 - 10);
                db.execute(QStringLiteral("INSERT INTO hotel_reservations (chambre_numero, client_nom, client_tel, date_debut, date_fin, statut, "
                                          "idm, id_suc, iu, status) VALUES (?, ?, ?, ?, ?, ?, 'M1', 'S1', ?, '0')"),
                           {QString::number(100 + r % chambres), QStringLiteral("Client %1").arg(r % 25'000), QStringLiteral("0991%1").arg(r),
                            instant(debut), instant(debut.addDays(2)), r % 4 ? QStringLiteral("honoree") : QStringLiteral("reservee"),
                            QStringLiteral("HRE%1").arg(r)});
            }
            // Each invoice with the payment its paid amount sums.
            for (int f = 0; f < factures; ++f) {
                // One invoice in three is partly paid, 40 of 100 with a balance of 60; the rest
                // are paid in full. The status below follows the same test on f, so amount and
                // status must be changed together.
                const double paye = f % 3 ? 100.0 : 40.0;
                // One invoice in five is in USD, so the figures meet two currencies. The payment
                // reuses this value and always matches its invoice's currency.
                const QString devise = f % 5 ? QStringLiteral("FC") : QStringLiteral("USD");
                db.execute(QStringLiteral("INSERT INTO hotel_factures (numero, client_nom, lignes_json, montant_total, montant_paye, solde, devise, statut, "
                                          "idm, id_suc, iu, status) VALUES (?, ?, '[]', 100, ?, ?, ?, ?, 'M1', 'S1', ?, '0')"),
                           {QStringLiteral("FH%1").arg(f, 8, 10, QLatin1Char('0')), QStringLiteral("Client %1").arg(f), paye, 100.0 - paye, devise,
                            f % 3 ? QStringLiteral("payee") : QStringLiteral("partiel"), QStringLiteral("HFA%1").arg(f)});
                // last_insert_rowid() is the invoice written just above on this same connection.
                // An insert placed between the two statements would attach the payment to the
                // wrong row.
                db.execute(QStringLiteral("INSERT INTO hotel_paiements (id_facture, montant, devise, mode_paiement, idm, id_suc, iu, status) "
                                          "VALUES (last_insert_rowid(), ?, ?, 'Cash', 'M1', 'S1', ?, '0')"),
                           {paye, devise, QStringLiteral("HPA%1").arg(f)});
            }
            // Consumptions are spread over the stay ids 1 to sejours, which relies on the stays
            // having been numbered from 1. At the default sizes each stay receives two: c = 0 and
            // c = 100,000 both go to stay 1.
            for (int c = 0; c < consommations; ++c)
                db.execute(QStringLiteral("INSERT INTO hotel_consommations (id_sejour, libelle, qte, pu, montant, devise, idm, id_suc, iu, status) "
                                          "VALUES (?, 'Boisson', 1, 5, 5, 'FC', 'M1', 'S1', ?, '0')"),
                           {1 + c % sejours, QStringLiteral("HCO%1").arg(c)});
            // Tenants come with their rents, 2,000 x 24 = 48,000 rent rows.
            for (int l = 0; l < locataires; ++l) {
                db.execute(QStringLiteral("INSERT INTO hotel_locataires (nom, loyer_mensuel, devise, idm, id_suc, iu, status) "
                                          "VALUES (?, 150, 'FC', 'M1', 'S1', ?, '0')"),
                           {QStringLiteral("Locataire %1").arg(l), QStringLiteral("HLC%1").arg(l)});
                // Read once, before the rents: each rent inserted changes last_insert_rowid(), so
                // calling it inside the loop would link the later months to a rent instead of the
                // tenant.
                const qint64 id = db.scalaire(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
                // Months run from 23 months back to the current one, here 2025-01 to 2026-12. The
                // test m % 7 == 3 leaves months 3, 10 and 17 at 60 paid of 150, so each tenant has
                // three underpaid rents, all before the current month: 6,000 in total.
                for (int m = 0; m < 24; ++m)
                    db.execute(QStringLiteral("INSERT INTO hotel_loyers (id_locataire, periode, montant_du, montant_paye, idm, id_suc, iu, status) "
                                              "VALUES (?, ?, 150, ?, 'M1', 'S1', ?, '0')"),
                               {id, base.date().addMonths(m - 23).toString(QStringLiteral("yyyy-MM")), m % 7 == 3 ? 60.0 : 150.0,
                                QStringLiteral("HLY%1_%2").arg(l).arg(m)});
            }
            // Shop customers are a second source of names beside the stays' guests, with names and
            // phone numbers of their own.
            for (int c = 0; c < clients; ++c)
                db.execute(QStringLiteral("INSERT INTO clients (client, tel, idm, id_suc, iu, status) VALUES (?, ?, 'M1', 'S1', ?, '0')"),
                           {QStringLiteral("Client boutique %1").arg(c), QStringLiteral("0812%1").arg(c), QStringLiteral("C%1").arg(c)});
            // Odd products are drinks and even ones soaps, so the fragments typed in
            // RechercheProduit, such as "boisson 4" and "savon 49", have rows to find in both
            // halves.
            for (int p = 0; p < produits; ++p)
                db.execute(QStringLiteral("INSERT INTO produits (produit, barcode, pv, qte, devise, idm, id_suc, status) "
                                          "VALUES (?, ?, 500, 10, 'FC', 'M1', 'S1', '0')"),
                           {QStringLiteral("Produit %1 %2").arg(p % 2 ? QStringLiteral("boisson") : QStringLiteral("savon")).arg(p),
                            QStringLiteral("B%1").arg(p)});
        });
        // The seeded rows go into the file now: the first timed commit would otherwise copy them.
        bdd().db().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
};

// Gives the one seeded branch that all the benchmarks share. Each of them reaches it before its
// timed loop, so the seeding never enters a measure, and each can run alone when the others are
// filtered out.
Hotel& hotelDeTest()
{
    // Built at the first call, not at program start: the constructor needs the application object
    // and the fixed clock that main sets up first.
    static Hotel h;
    return h;
}

// Runs f on a store opened for branch M1 / S1 inside a transaction. The store ends with the
// callback, so f must return a value of its own, not a reference or pointer into the store. What
// is timed around this call includes opening and ending the transaction.
template <typename F>
auto lire(F&& f)
{
    return bdd().transaction([&](Transaction& t) {
        hotel::HotelLocalStore s(t, QStringLiteral("M1"), QStringLiteral("S1"));
        return f(s);
    });
}

// Times one read of the store, reporting the size it returns against the target.
template <typename F>
void mesurerLecture(benchmark::State& state, int cibleMs, F&& taille)
{
    // Seeds before the stopwatch exists. A cibleMs of 0 is what the callers without a stated
    // target pass.
    hotelDeTest();
    Chrono c;
    qint64 n = 0;
    // taille is passed as a plain lvalue, not forwarded, because the same callable serves every
    // iteration. n keeps the size returned by the last one.
    for (auto _ : state) c.mesurer([&] { n = lire(taille); });
    bench::rapporterP95(state, c, cibleMs, n);
}

// The current month in the form of hotel_loyers.periode, 2026-12 under the fixed clock, so that it
// can be compared with the seeded periods.
QString moisCourantBench() { return Horloge::maintenant().toString(QStringLiteral("yyyy-MM")); }

// What the occupancy dashboard asks at each load: the figures and the alerts, the late rents
// counted once for both.
void StatistiquesEtAlertes(benchmark::State& state)
{
    hotelDeTest();
    HotelService h;
    // The first call of a branch makes the overview's indexes, once: timed apart.
    QElapsedTimer premier;
    // A separate timer, so this call stays out of the samples from which the p95 is computed. It
    // measures a real first call only while no earlier benchmark has asked for the overview, which
    // is why the order of registration in main matters.
    premier.start();
    bench::executer(h.apercu());
    state.counters["premier_appel_ms"] = double(premier.nsecsElapsed()) / 1e6;
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The counts are added up so that the reported rows cover both halves of the answer,
            // the figures and the alerts.
            const HotelService::Apercu a = bench::executer(h.apercu());
            n = a.statistiques.impayesN + a.statistiques.retardN + a.alertes.departs.size() + a.alertes.arrivees.size() + a.alertes.noshow.size()
                + a.alertes.loyersRetard.size();
        });
    bench::rapporterP95(state, c, 100, n);
}

// The two operations asked one after the other, each counting the late rents.
void StatistiquesPuisAlertes(benchmark::State& state)
{
    hotelDeTest();
    HotelService h;
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Two calls where StatistiquesEtAlertes makes one. The sum below has the same terms,
            // so the row counters of the two benchmarks can be compared to check that they
            // describe the same data.
            const hotel::StatistiquesHotel s = bench::executer(h.statistiques());
            const hotel::AlertesHotel a = bench::executer(h.alertes());
            n = s.impayesN + s.retardN + a.departs.size() + a.arrivees.size() + a.noshow.size() + a.loyersRetard.size();
        });
    bench::rapporterP95(state, c, 0, n);
}

// The same figures from every row carried to the pure functions: the reference the grouped
// statements are measured against.
void StatistiquesEtAlertesListes(benchmark::State& state)
{
    mesurerLecture(state, 0, [](hotel::HotelLocalStore& s) {
        // Whole lists, with the reservations in every state: the selection is left to the pure
        // functions. The late rents are read once and handed to both, as the overview does.
        const Lignes ch = s.chambres(), ec = s.sejours(QStringLiteral("en_cours")), re = s.reservations(), fa = s.factures();
        const Lignes retards = s.loyersEnRetard(moisCourantBench());
        // Both functions have to run for the cost to be complete, but only two of their counts are
        // added, so this row counter is not comparable with the one of StatistiquesEtAlertes.
        return qint64(hotel::statistiquesDe(ch, ec, re, fa, retards).impayesN + hotel::alertesDe(ec, re, retards, Horloge::maintenant()).noshow.size());
    });
}

// The rows behind the figures read raw: the whole lists the figures are made of.
void StatistiquesBrut(benchmark::State& state)
{
    hotelDeTest();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Reads every rent, not only the late ones, and only the open reservations. Over the
            // default seed that makes 300 + 2,000 + 5,000 + 50,000 + 48,000 = 105,300 rows.
            n = bench::lignesBrutes("SELECT * FROM hotel_chambres WHERE idm=? AND id_suc=? AND status='0'", {"M1", "S1"})
                + bench::lignesBrutes("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND status='0' AND statut='en_cours'", {"M1", "S1"})
                + bench::lignesBrutes("SELECT * FROM hotel_reservations WHERE idm=? AND id_suc=? AND status='0' AND statut='reservee'", {"M1", "S1"})
                + bench::lignesBrutes("SELECT * FROM hotel_factures WHERE idm=? AND id_suc=? AND status='0'", {"M1", "S1"})
                + bench::lignesBrutes("SELECT * FROM hotel_loyers WHERE idm=? AND id_suc=? AND status='0'", {"M1", "S1"});
        });
    bench::rapporterP95(state, c, 0, n);
}

// The stays screen of the branch, at the wide size, once its first load is in.
HotelSejoursScreen& ecranSejours()
{
    // Seeds first, since the screen starts from the branch's data.
    hotelDeTest();
    // One screen for all the benchmarks that use it. It is held by a plain pointer and never
    // deleted, so no widget is destroyed by static destruction after main's QApplication has gone.
    static HotelSejoursScreen* e = [] {
        auto* s = new HotelSejoursScreen;
        s->resize(1366, 800);
        s->show();
        // Keeps the event loop turning until the screen says its load is over. The number of
        // rounds is bounded, so a load that never finishes cannot block the program; in that case
        // the screen is returned as it stands.
        for (int i = 0; i < 200'000 && s->chargement(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return s;
    }();
    return *e;
}

void SejoursChargement(benchmark::State& state)
{
    // Taken before the loop, so building the screen and its first load are not timed; the rounds
    // measure reloads.
    HotelSejoursScreen& e = ecranSejours();
    Chrono c;
    for (auto _ : state) c.mesurer([&] {
        // The events are processed inside the measure, so the work that the load posts to the
        // event loop is counted with it.
        bench::executer(e._load());
        QCoreApplication::processEvents();
    });
    // Running and closed stays only, 100,000 at the default sizes. The raw twin also counts rooms,
    // rates and reservations, so its figure is higher for the same load.
    bench::rapporterP95(state, c, 0, e.enCours().size() + e.cloturesListe().size());
}

void SejoursChargementBrut(benchmark::State& state)
{
    hotelDeTest();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The two stay lists keep an ORDER BY with id as the tie-breaker: many seeded stays
            // share the same entry instant, and sorting them is part of the work compared.
            n = bench::lignesBrutes("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND status='0' AND statut='en_cours' "
                                    "ORDER BY date_entree DESC, id", {"M1", "S1"})
                + bench::lignesBrutes("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND status='0' AND statut='cloture' "
                                      "ORDER BY date_entree DESC, id", {"M1", "S1"})
                + bench::lignesBrutes("SELECT * FROM hotel_chambres WHERE idm=? AND id_suc=? AND status='0'", {"M1", "S1"})
                + bench::lignesBrutes("SELECT * FROM hotel_tarifs WHERE idm=? AND id_suc=? AND status='0'", {"M1", "S1"})
                + bench::lignesBrutes("SELECT * FROM hotel_reservations WHERE idm=? AND id_suc=? AND status='0'", {"M1", "S1"});
        });
    bench::rapporterP95(state, c, 0, n);
}

// One keystroke of the search on either tab: a guest's name typed letter by letter, then a room.
const QStringList frappesSejours{QStringLiteral("c"), QStringLiteral("cl"), QStringLiteral("client 1"), QStringLiteral("client 12"),
                                 QStringLiteral("client 123"), QStringLiteral("10"), QStringLiteral("105")};

// Shared body of the two search benchmarks; clotures chooses the tab. It leaves the shared screen
// as it found it, with an empty search on the running tab.
void SejoursRecherche(benchmark::State& state, bool clotures)
{
    HotelSejoursScreen& e = ecranSejours();
    // Tabs and field are reached by object name. These names must stay those the screen gives its
    // widgets, because findChild returns null for an unknown one and the result is used directly.
    e.findChild<QPushButton*>(clotures ? QStringLiteral("ongletClotures") : QStringLiteral("ongletEnCours"))->click();
    auto* champ = e.findChild<QLineEdit*>(QStringLiteral("rechercheSejours"));
    Chrono c;
    int i = 0;
    qint64 n = 0;
    for (auto _ : state) {
        // Chosen outside the measure. Neighbouring entries differ, also when the list wraps from
        // "105" to "c", so each setText really changes the field; setting an identical text would
        // emit no change signal.
        const QString q = frappesSejours.at(i++ % frappesSejours.size());
        c.mesurer([&] {
            // The time covers the field's change, the events it causes and one direct call of the
            // filter, which also supplies the row count.
            champ->setText(q);
            QCoreApplication::processEvents();
            n = e._filtrer().size();
        });
    }
    // The count is that of the last keystroke: with 14 iterations over seven entries, the last is
    // "105".
    bench::rapporterP95(state, c, 0, n);
    // Cleared for the next benchmark on the same screen, whose first keystroke would otherwise
    // replace an old search instead of an empty field.
    champ->clear();
    e.findChild<QPushButton*>(QStringLiteral("ongletEnCours"))->click();
}
void SejoursRechercheEnCours(benchmark::State& state) { SejoursRecherche(state, false); }
void SejoursRechercheClotures(benchmark::State& state) { SejoursRecherche(state, true); }

// The same keystrokes answered by the database over the stored rows.
void SejoursRechercheBrut(benchmark::State& state)
{
    hotelDeTest();
    Chrono c;
    int i = 0;
    qint64 n = 0;
    for (auto _ : state) {
        // Turned into a "contains" pattern before the timing starts: "client 12" becomes "%client
        // 12%". The keystrokes are already in lower case, as the lower() of the query requires.
        const QByteArray q = "%" + frappesSejours.at(i++ % frappesSejours.size()).toUtf8() + "%";
        c.mesurer([&] {
            // Each column goes through COALESCE because in SQL joining a NULL makes the whole text
            // NULL, and a stay without a company would then never match. Only the closed stays are
            // searched, the larger of the two tabs.
            n = bench::lignesBrutes("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND status='0' AND statut='cloture' "
                                    "AND lower(COALESCE(client_nom,'')||' '||COALESCE(chambre_numero,'')||' '||COALESCE(societe,'')||' '"
                                    "||COALESCE(client_tel,'')) LIKE ? ORDER BY date_entree DESC, id",
                                    {"M1", "S1", q});
        });
    }
    bench::rapporterP95(state, c, 0, n);
}

void Planning(benchmark::State& state)
{
    // Counts the rooms of the planning, not its stays or reservations.
    mesurerLecture(state, 100, [](hotel::HotelLocalStore& s) { return qint64(s.planning(Horloge::maintenant().date()).chambres.size()); });
}

void PlanningListes(benchmark::State& state)
{
    mesurerLecture(state, 0, [](hotel::HotelLocalStore& s) {
        // Builds the planning from three whole lists with the pure function, for the same day as
        // Planning, so both report rooms and their times compare directly.
        return qint64(hotel::planningDe(s.chambres(), s.sejours(QStringLiteral("en_cours")), s.reservations(), Horloge::maintenant().date())
                          .chambres.size());
    });
}

void HistoriqueTrenteJours(benchmark::State& state)
{
    mesurerLecture(state, 0, [](hotel::HotelLocalStore& s) {
        // Both bounds come from the fixed clock: 2026-11-17 to 2026-12-17.
        const QDate fin = Horloge::maintenant().date(), du = fin.addDays(-30);
        // The store narrows the stays to the period first, then the pure function applies the same
        // bounds to what remains. The twin below gives that function every stay, so the gap
        // between the two is the cost of carrying and discarding the old ones.
        return qint64(hotel::historiqueDansListes(s.sejoursEntres(QStringLiteral("en_cours"), du, fin),
                                                  s.sejoursEntres(QStringLiteral("cloture"), du, fin), du, fin, {})
                          .size());
    });
}

void HistoriqueTrenteJoursListes(benchmark::State& state)
{
    mesurerLecture(state, 0, [](hotel::HotelLocalStore& s) {
        const QDate fin = Horloge::maintenant().date();
        return qint64(
            hotel::historiqueDansListes(s.sejours(QStringLiteral("en_cours")), s.sejours(QStringLiteral("cloture")), fin.addDays(-30), fin, {})
                .size());
    });
}

void ClientsConnus(benchmark::State& state)
{
    hotelDeTest();
    Chrono c;
    qint64 n = 0;
    // The list leaves the transaction before the duplicates are merged, but the merge is still
    // inside the measure. The count is that of distinct clients, not of rows read.
    for (auto _ : state) c.mesurer([&] { n = hotel::dedupeClients(lire([](hotel::HotelLocalStore& s) { return s.clientsConnus(); })).size(); });
    bench::rapporterP95(state, c, 0, n);
}

void RechercheProduit(benchmark::State& state)
{
    hotelDeTest();
    Chrono c;
    qint64 n = 0;
    const QStringList frappes{QStringLiteral("b"), QStringLiteral("bo"), QStringLiteral("boi"), QStringLiteral("boisson 4"), QStringLiteral("savon 49")};
    int i = 0;
    for (auto _ : state) {
        const QString q = frappes.at(i++ % frappes.size());
        // The query goes through the store at each keystroke, transaction included. With 40
        // iterations over five fragments, each is typed eight times and the reported count is that
        // of "savon 49".
        c.mesurer([&] { n = lire([&](hotel::HotelLocalStore& s) { return s.produitsConso(q); }).size(); });
    }
    bench::rapporterP95(state, c, 30, n);
}

// The invoice the payments' benchmarks collect on, one franc at a time: its total is far above
// what the runs pay.
QVariantMap factureAPayer()
{
    hotelDeTest();
    // A static initialised by a lambda: the invoice is inserted once per process, although this
    // function is called again before each collection.
    static const bool ecrite = [] {
        // Set before any collection, since every benchmark that collects passes through this
        // function first.
        PreferencesService::instance().setString(QStringLiteral("internet_only"), QStringLiteral("non"));
        bdd().db().execute(QStringLiteral("INSERT INTO hotel_factures (numero, client_nom, lignes_json, montant_total, montant_paye, solde, devise, statut, "
                                          "idm, id_suc, iu, status) VALUES ('FHPAYE', 'Client payeur', '[]', 1000000000, 0, 1000000000, 'FC', 'emise', "
                                          "'M1', 'S1', 'HFPAYE', '0')"));
        return true;
    }();
    (void)ecrite;
    // Read anew at each call, so the caller receives the paid amount and balance as the previous
    // payments left them, not the values first inserted.
    return bdd().rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE idm = 'M1' AND iu = 'HFPAYE'")).value(0);
}

// Counts the whole table, the 50,000 seeded payments included, so only the difference between two
// calls has a meaning.
qint64 paiementsHotel() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM hotel_paiements")).toLongLong(); }

// One collection on an invoice, in cash, on this device: the payment row and the invoice's paid
// amount, balance and status.
void Encaissement(benchmark::State& state)
{
    // Called once before the count and the loop, so that seeding and inserting the invoice fall
    // outside both.
    factureAPayer();
    HotelService h;
    const qint64 avant = paiementsHotel();
    Chrono c;
    for (auto _ : state) {
        // Pauses the library's own timer while the round is prepared. Chrono needs no pause, as it
        // times only the lambda given to it.
        state.PauseTiming();
        // The clock is set by hand, so it is also moved by hand: each payment gets an instant of
        // its own, one second after the last. The shift remains after the benchmark, 40 seconds
        // for its 40 rounds.
        Horloge::fixer(Horloge::maintenant().addSecs(1));
        // The collection starts from the invoice's current state: by the sixth round its paid
        // amount has already moved five times.
        const QVariantMap f = factureAPayer();
        state.ResumeTiming();
        c.mesurer([&] { bench::executer(h.encaisser(QStringLiteral("FC"), f, QStringLiteral("Cash"), QString(), 1)); });
    }
    // A collection that fails early would look very fast. Requiring one new row per iteration
    // turns such a run into an error instead of a good time.
    if (paiementsHotel() - avant != qint64(state.iterations())) state.SkipWithError("l'encaissement n'a pas été écrit à chaque tour");
    bench::rapporterP95(state, c, 0, paiementsHotel() - avant);
}

// Prepares one statement or stops the program with the SQL and SQLite's message, so callers never
// receive an unusable statement. The caller must finalize it.
sqlite3_stmt* preparer(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) qFatal("%s : %s", sql, sqlite3_errmsg(h));
    return st;
}

// The same collection on sqlite3, with the store's own statements and keys, so the same indexes:
// the invoice read, the payment's key checked, the invoice's local number looked up, the payment
// inserted (the triggers move the invoice's paid amount, balance and status) and the invoice read
// back, in one transaction, under the same triggers.
void EncaissementBrut(benchmark::State& state)
{
    // Called for its effect only: the statements below need the invoice to exist, even when this
    // benchmark runs alone.
    factureAPayer();
    // The application's own connection, so the raw statements run under the same settings and the
    // same triggers as the service.
    sqlite3* h = bdd().db().handle();
    // The statements are prepared once, before the loop, so parsing SQL is not part of a round's
    // time.
    sqlite3_stmt* facture = preparer(h, "SELECT * FROM hotel_factures WHERE idm = 'M1' AND iu = 'HFPAYE' LIMIT 1");
    sqlite3_stmt* cle = preparer(h, "SELECT id FROM hotel_paiements WHERE idm = 'M1' AND iu = ? LIMIT 1");
    sqlite3_stmt* idFacture = preparer(h, "SELECT id FROM hotel_factures WHERE idm = 'M1' AND iu = 'HFPAYE' LIMIT 1");
    sqlite3_stmt* paiement = preparer(h, "INSERT OR REPLACE INTO hotel_paiements (iu, id_facture, iu_facture, montant, devise, mode_paiement, date_paiement, "
                                         "note, idm, id_suc, status) VALUES (?, ?, 'HFPAYE', 1, 'FC', 'Cash', '2026-12-17T09:30:00.000', '', 'M1', 'S1', '0')");
    // Runs a statement to its end and returns the sum of its first column. For a query limited to
    // one row that sum is the value itself, and it is 0 when there is no row, as after an insert.
    const auto pas = [](sqlite3_stmt* st) {
        double somme = 0;
        while (sqlite3_step(st) == SQLITE_ROW) somme += sqlite3_column_double(st, 0);
        // The reset is required before the next round: SQLite refuses to bind new values to a
        // statement that has been stepped and not reset.
        sqlite3_reset(st);
        return somme;
    };
    Chrono c;
    int tour = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // An explicit transaction, so the round pays for one commit; otherwise the insert
            // would commit alone and the reads would stand outside it.
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            pas(facture);
            // A new key each round, HPABRUT0, HPABRUT1 and so on. With a repeated key the check
            // would find a row, and INSERT OR REPLACE could replace a payment instead of adding
            // one. tour also counts the rounds for the report.
            const QByteArray iu = "HPABRUT" + QByteArray::number(tour++);
            bench::lierTexte(cle, 1, iu);
            pas(cle);
            // The id passes through the double that pas returns, which is exact for integers up to
            // 2^53.
            const sqlite3_int64 id = sqlite3_int64(pas(idFacture));
            bench::lierTexte(paiement, 1, iu);
            sqlite3_bind_int64(paiement, 2, id);
            pas(paiement);
            // The second read comes after the insert, so it sees the amounts the triggers have
            // just written.
            pas(facture);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
    // Finalized here because the connection outlives this benchmark, and SQLite does not fully
    // close a connection that still has statements open.
    for (sqlite3_stmt* st : {facture, cle, idFacture, paiement}) sqlite3_finalize(st);
    bench::rapporterP95(state, c, 0, tour);
}
}

// Sets up the application and the clock, registers the benchmarks, then runs them in the order of
// registration. They share one database, so what one writes remains for the next.
int main(int argc, char** argv)
{
    // A QApplication rather than a QCoreApplication: the stays screen is made of widgets and
    // cannot be built without it.
    QApplication app(argc, argv);
    // Must come before the first benchmark, since the seed and every "today" in the measures
    // derive from this instant.
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    // Registered first so that its separately timed first call is the one that makes the
    // overview's indexes. Iterations are fixed throughout, which keeps the samples comparable and
    // the number of written payments known.
    benchmark::RegisterBenchmark("statistiques + alertes (cible p95 < 100 ms)", StatistiquesEtAlertes)->Unit(benchmark::kMillisecond)->Iterations(40);
    benchmark::RegisterBenchmark("statistiques puis alertes, deux appels", StatistiquesPuisAlertes)->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("statistiques + alertes sur les listes complètes", StatistiquesEtAlertesListes)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("mêmes lignes lues brut par sqlite3", StatistiquesBrut)->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("écran des séjours : chargement", SejoursChargement)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("mêmes listes lues brut par sqlite3", SejoursChargementBrut)->Unit(benchmark::kMillisecond)->Iterations(5);
    // 14 iterations are two passes over the seven keystrokes; another number would change which
    // keystroke the reported count belongs to.
    benchmark::RegisterBenchmark("écran des séjours : frappe de recherche (en cours)", SejoursRechercheEnCours)->Unit(benchmark::kMillisecond)->Iterations(14);
    benchmark::RegisterBenchmark("écran des séjours : frappe de recherche (clôturés)", SejoursRechercheClotures)->Unit(benchmark::kMillisecond)->Iterations(14);
    benchmark::RegisterBenchmark("mêmes frappes par sqlite3 (clôturés)", SejoursRechercheBrut)->Unit(benchmark::kMillisecond)->Iterations(14);
    benchmark::RegisterBenchmark("planning de 14 jours (cible p95 < 100 ms)", Planning)->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("planning sur les listes complètes", PlanningListes)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("historique clients sur 30 jours", HistoriqueTrenteJours)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("historique sur 30 jours sur les listes complètes", HistoriqueTrenteJoursListes)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("clients connus", ClientsConnus)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("recherche de produit parmi 50 000 (cible p95 < 30 ms)", RechercheProduit)->Unit(benchmark::kMillisecond)->Iterations(40);
    // The number of invoices goes into the name, so that runs at 50,000 and 500,000 can be told
    // apart in the results.
    const std::string n = std::to_string(factures) + " factures";
    benchmark::RegisterBenchmark(("encaissement d'une facture, " + n).c_str(), Encaissement)->Unit(benchmark::kMillisecond)->Iterations(40);
    // Comes after the collection through the service and pays the same invoice. It does not
    // disturb that benchmark's check, whose rows are counted before this one starts.
    benchmark::RegisterBenchmark(("encaissement d'une facture, sqlite3 brut, " + n).c_str(), EncaissementBrut)->Unit(benchmark::kMillisecond)->Iterations(40);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
