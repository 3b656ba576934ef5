// The cooperative bank over 10,000 members and 20,000 savings accounts received from the server:
// the first merge into empty tables and a second one of the same rows (all unchanged), each
// under 3 s; the treasury report of 50,000 operations of a month, rows and PDF; and the photo
// compare of a photos import: 2,000 listed photos, all already on the device, each digest
// compared and every name written on its member among 20,000.
#include "banque_cooperative/coopec_donnees.h"
#include "epargne_credit/membres_echanges.h"
#include "epargne_credit/photos_echanges.h"
#include "epargne_credit/photos_membres.h"
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;
using zolt::bench::rapporterP95;

namespace {

// The seeding ties these sizes together. Accounts point at members by c % membres, so each member
// gets two: member 1000 owns accounts 5000 and 15000. Photos go to one savings member in ten, so
// photos * 10 must not exceed membresEpargne.
constexpr int membres = 10'000;
constexpr int comptes = 20'000;
constexpr int operations = 50'000;
constexpr int photos = 2'000;
constexpr int membresEpargne = 20'000;
const QByteArray cle(32, 'k');

// Holds the data the four benchmarks share: the server's answers as JSON arrays in memory, the
// photo files on the device and the rows of two tables. The home is opened first because the
// inserts further down go into its database.
struct Cooperative {
    QTemporaryDir dossier;
    QJsonArray recusMembres, recusComptes, listePhotos;
    Cooperative()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"entreprise", "Coop"}});
        for (int m = 0; m < membres; ++m)
            recusMembres.append(QJsonObject{{"id", 1000 + m}, {"nom", QStringLiteral("Nom %1").arg(m)}, {"postnom", "Post"}, {"prenom", "Pré"},
                                            {"civilite", m % 2 ? "M" : "F"}, {"telephone", QStringLiteral("09%1").arg(m, 8, 10, QLatin1Char('0'))},
                                            {"idm", "M1"}, {"idsuc", "S1"}, {"compte", QStringLiteral("C%1").arg(m)}, {"mdp", "motdepasse"},
                                            {"nbre_parts", m % 7}, {"montant", "1500.5"}, {"paye", 20}, {"date_entree", "2024-01-01"}});
        for (int c = 0; c < comptes; ++c)
            recusComptes.append(QJsonObject{{"id", 5000 + c}, {"idmemb", 1000 + c % membres}, {"id_produit", 4}, {"idm", "M1"}, {"idsuc", "S1"},
                                            {"devise", c % 2 ? "USD" : "FC"}, {"compta", QStringLiteral("33%1").arg(c)}, {"solde", "250.0"},
                                            {"depot", 300}, {"retrait", 50}, {"categorie", "EPARGNE A VUE"}});
        // The savings register's members, one in ten with a photo of about 40 KB on the device,
        // listed by the server with its digest.
        membres_echanges::assurerColonneImage();
        QByteArray octets(40'000, Qt::Uninitialized);
        for (int p = 0; p < photos; ++p) {
            // 40,000 bytes are exactly 10,000 quint32, so the whole uninitialized buffer gets
            // filled. Seeding with p makes the contents differ between photos yet come out the
            // same at each run.
            QRandomGenerator(p).generate(reinterpret_cast<quint32*>(octets.data()), reinterpret_cast<quint32*>(octets.data() + octets.size()));
            const QString nom = QStringLiteral("photo_%1.jpg").arg(p);
            QFile f(photos_membres::chemin(nom));
            if (f.open(QIODevice::WriteOnly)) f.write(octets);
            // The digest comes from the bytes just handed to the file, so the compare finds the
            // photo already present. Photo 3 goes to ME30 and the last, 1999, to ME19990, all
            // among the ME0 to ME19999 inserted below.
            listePhotos.append(QJsonObject{{"iu", QStringLiteral("ME%1").arg(p * 10)}, {"image_name", nom},
                                           {"hash", QString::fromLatin1(QCryptographicHash::hash(octets, QCryptographicHash::Sha256).toHex())}});
        }
        DatabaseService::instance().transaction([](Transaction& t) {
            for (int m = 0; m < membresEpargne; ++m)
                t.db().execute(QStringLiteral("INSERT INTO membres_epargne (nom, prenom, telephone, type_membre, idm, id_suc, iu, status) "
                                              "VALUES (?, 'Prénom', '0810000000', 'Effectif', 'M1', 'S1', ?, '0')"),
                               {QStringLiteral("Membre %1").arg(m), QStringLiteral("ME%1").arg(m)});
            // The days run from 1 to 30 November 2026, the span Tresorerie asks for. As 30 is a
            // multiple of 3, a day holds a single currency: o = 0, 30, 60 are all USD on the 1st,
            // o = 1, 31, 61 all FC on the 2nd.
            for (int o = 0; o < operations; ++o)
                t.db().execute(QStringLiteral("INSERT INTO operationsCoopec (idtrans, montant, devise, date_operation, operation, idmemb, idm, idsuc, delete_status) "
                                              "VALUES (?, ?, ?, ?, 'depot', ?, 'M1', 'S1', 0)"),
                               {QStringLiteral("T%1").arg(o), 10 + o % 90, o % 3 ? "FC" : "USD", QDate(2026, 11, 1 + o % 30).toString(QStringLiteral("yyyy-MM-dd")),
                                QString::number(1000 + o % membres)});
        });
    }
};

Cooperative& coop()
{
    // Built at the first call and kept until the process ends. The benchmarks ask for it before
    // their loop, so the seeding stays out of the timings and one run alone through a filter still
    // has its data.
    static Cooperative c;
    return c;
}

void viderTables()
{
    bdd().execute(QStringLiteral("DELETE FROM membres"));
    bdd().execute(QStringLiteral("DELETE FROM solde_epargne"));
}

void PremiereFusion(benchmark::State& state)
{
    auto& c = coop();
    Chrono chrono;
    qint64 n = 0;
    for (auto _ : state) {
        // If the tables were not emptied at each turn, the second iteration would meet the rows of
        // the first and no longer measure a first merge. The deletes stay out of the benchmark's
        // timer through the pause, and out of chrono by standing before mesurer.
        state.PauseTiming();
        viderTables();
        state.ResumeTiming();
        chrono.mesurer([&] {
            const auto m = coopec::fusionnerMembres(c.recusMembres, QStringLiteral("M1"), QStringLiteral("S1"), cle);
            const auto s = coopec::fusionnerSoldes(c.recusComptes, QStringLiteral("M1"), QStringLiteral("S1"));
            n = m.nouveaux + s.nouveaux;
        });
    }
    rapporterP95(state, chrono, 3000, n);
}

// Fills the tables itself before the loop, so it does not rely on PremiereFusion having run. The
// timed merges then get the same arrays and arguments as the untimed one.
void SecondeFusion(benchmark::State& state)
{
    auto& c = coop();
    viderTables();
    coopec::fusionnerMembres(c.recusMembres, QStringLiteral("M1"), QStringLiteral("S1"), cle);
    coopec::fusionnerSoldes(c.recusComptes, QStringLiteral("M1"), QStringLiteral("S1"));
    Chrono chrono;
    qint64 n = 0;
    for (auto _ : state)
        chrono.mesurer([&] {
            const auto m = coopec::fusionnerMembres(c.recusMembres, QStringLiteral("M1"), QStringLiteral("S1"), cle);
            const auto s = coopec::fusionnerSoldes(c.recusComptes, QStringLiteral("M1"), QStringLiteral("S1"));
            // Adds up to 10,000 + 20,000 = 30,000 when both merges find everything unchanged; a
            // lower figure shows rows that were not recognised.
            n = m.inchanges + s.inchanges;
        });
    rapporterP95(state, chrono, 3000, n);
}

void Tresorerie(benchmark::State& state)
{
    coop();
    Chrono chrono;
    qint64 n = 0;
    for (auto _ : state)
        chrono.mesurer([&] {
            const auto t = coopec::donneesTresorerie(QDate(2026, 11, 1), QDate(2026, 11, 30));
            const QByteArray pdf = coopec::pdfTresorerie(t, QDate(2026, 11, 1), QDate(2026, 11, 30), Horloge::maintenant());
            benchmark::DoNotOptimize(pdf.size());
            n = t.lignes.size();
        });
    rapporterP95(state, chrono, 0, n);
}

void ComparaisonPhotos(benchmark::State& state)
{
    auto& c = coop();
    Chrono chrono;
    qint64 n = 0;
    for (auto _ : state)
        chrono.mesurer([&] {
            const auto r = photos_echanges::_comparerImages(c.listePhotos);
            photos_echanges::_updateLocalImageNames(r.noms, QStringLiteral("M1"), QStringLiteral("S1"));
            // With 2,000 names and nothing to download this gives 2,000; a photo missing from the
            // device or differing from its digest would lower it.
            n = r.noms.size() - r.aTelecharger.size();
        });
    rapporterP95(state, chrono, 0, n);
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The day after the last seeded operation, and fixed so that the time handed to the PDF is the
    // same at each run.
    Horloge::fixer(QDateTime(QDate(2026, 12, 1), QTime(9, 30)));
    // Wall and process CPU time: the machine may be shared.
    const auto enregistrer = bench::enregistrerMs;
    enregistrer("réception de 10 000 membres et 20 000 comptes, première fusion (cible < 3 s)", PremiereFusion, 3);
    enregistrer("réception des mêmes lignes, seconde fusion sans changement (cible < 3 s)", SecondeFusion, 3);
    enregistrer("rapport de trésorerie de 50 000 opérations, lignes et PDF", Tresorerie, 2);
    enregistrer("import des photos : 2 000 photos déjà présentes comparées, noms écrits parmi 20 000 membres", ComparaisonPhotos, 3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
