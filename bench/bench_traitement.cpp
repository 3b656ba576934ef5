// An inpatient's care line typed against a catalogue of 50,000 products: each keystroke of the
// add dialog's name field replaces the product suggestions (target p95 under 30 ms), measured
// from the query to the filled list, beside the same query read whole straight on sqlite3; and
// the next page of suggestions read when the list is scrolled to its end.
#include "mesures.h"
#include "hopital/traitement_patient.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

const int produits = bench::taille("ZOLT_BENCH_PRODUITS_HOPITAL", 50'000);

// Medicine names as a pharmacy lists them: a stem, a strength and a form, spread over categories.
const char* const souches[] = {"Paracetamol", "Amoxicilline", "Ibuprofene", "Metronidazole", "Ciprofloxacine", "Artemether", "Quinine", "Cotrimoxazole",
                               "Diclofenac", "Omeprazole", "Doxycycline", "Fluconazole", "Albendazole", "Ceftriaxone", "Gentamicine", "Dexamethasone",
                               "Salbutamol", "Metformine", "Amlodipine", "Furosemide"};
const char* const formes[] = {"comprime", "sirop", "injectable", "gelule", "pommade"};
const char* const categories[] = {"Antalgique", "Antibiotique", "Antipaludeen", "Anti-inflammatoire", "Divers"};

struct Pharmacie {
    QTemporaryDir dossier;
    Pharmacie()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"devise", "USD"}});
        auto* h = bdd().db().handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO produits (produit, barcode, pa, pv, id_categorie, qte, idm, id_suc, status) VALUES (?, ?, 1, ?, ?, 100, 'M1', ?, ?)", -1,
                           &st, nullptr);
        for (int i = 0; i < produits; ++i) {
            const QByteArray nom = QByteArray(souches[i % 20]) + ' ' + QByteArray::number(50 * (1 + i % 40)) + "mg " + formes[i % 5] + " L" + QByteArray::number(i);
            const QByteArray code = "B" + QByteArray::number(i);
            sqlite3_bind_text(st, 1, nom.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, code.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, 0.5 + i % 200);
            sqlite3_bind_text(st, 4, categories[i % 5], -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 5, i % 10 == 9 ? "S2" : "S1", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 6, i % 25 == 24 ? "1" : "0", -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
};

Pharmacie& pharmacie()
{
    static Pharmacie p;
    return p;
}

// What a nurse types for one care line, a keystroke at a time.
const QStringList frappes{"a", "am", "amo", "amox", "amoxi", "amoxic", "p", "pa", "par", "para", "parac", "q", "qu", "qui", "quin"};

void Suggestions(benchmark::State& state)
{
    pharmacie();
    QListWidget liste;
    liste.setFixedHeight(200);
    Chrono c;
    int i = 0;
    for (auto _ : state) c.mesurer([&] { Traitementpatient::searchClients(&liste, frappes.at(i++ % frappes.size())); });
    bench::rapporterP95(state, c, 30, liste.count());
}

// The list scrolled to its end after a one-letter keystroke: the next page of suggestions.
void PageSuivante(benchmark::State& state)
{
    pharmacie();
    QListWidget liste;
    liste.setFixedHeight(200);
    liste.show();
    Chrono c;
    for (auto _ : state) {
        state.PauseTiming();
        Traitementpatient::searchClients(&liste, QStringLiteral("a"));
        for (int i = 0; i < 100 && liste.verticalScrollBar()->maximum() == 0; ++i) QCoreApplication::processEvents();
        state.ResumeTiming();
        c.mesurer([&] {
            liste.verticalScrollBar()->setValue(liste.verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        });
    }
    bench::rapporterP95(state, c, 30, liste.count());
}

void SuggestionsBrutes(benchmark::State& state)
{
    pharmacie();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            const QByteArray motif = "%" + frappes.at(i++ % frappes.size()).toUtf8() + "%";
            n = bench::lignesBrutes("SELECT produit, pv FROM produits WHERE (produit LIKE ? OR id_categorie LIKE ?) AND idm = ? AND id_suc = ? AND status = '0'",
                                    {motif, motif, "M1", "S1"});
        });
    bench::rapporterP95(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    const auto enregistrer = bench::enregistrerMs;
    enregistrer("suggestions de produits, une frappe, 50 000 produits (cible p95 < 30 ms)", Suggestions, 60);
    enregistrer("suggestions de produits, une frappe, sqlite3 brut", SuggestionsBrutes, 60);
    enregistrer("suggestions de produits, page suivante au défilement (cible p95 < 30 ms)", PageSuivante, 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
