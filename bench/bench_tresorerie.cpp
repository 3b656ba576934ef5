// The treasury report over a year of 200,000 cash movements, two branches and three currencies:
// gathering and assembling the report (all users, one user, one account) against a 500 ms p95
// target, beside the five raw statements it runs (and their peak memory); the running balance of
// every row in one pass; the year's PDF read from the tables and written as its pages come, with
// its time, pages and its own peak memory against 150 MB.
#include "mesures.h"
#include "services/credit_service.h"
#include "services/database_service.h"
#include "services/pdf/rendu_pdf.h"
#include "tresorerie/rapport_caisse_donnees.h"
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;

namespace {

// A year's movements; ZOLT_BENCH_MOUVEMENTS sets another count.
const int mouvements = qEnvironmentVariableIsSet("ZOLT_BENCH_MOUVEMENTS") ? qEnvironmentVariableIntValue("ZOLT_BENCH_MOUVEMENTS") : 200'000;

// Builds the year on construction. Each movement takes its kind, branch, account, currency and
// user from remainders of its index, so the data are the same at each run and some of these
// properties always go together.
struct Annee {
    QTemporaryDir dossier;
    Annee()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Kasa"}, {"email", "a@x.cd"}, {"devise", "FC"}, {"role", "Admin"}});
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            const QStringList devises{QStringLiteral("FC"), QStringLiteral("USD"), QStringLiteral("EUR")};
            const QStringList comptes{QStringLiteral("Cash"), QStringLiteral("Banque")};
            const QStringList utilisateurs{QStringLiteral("a@x.cd"), QStringLiteral("b@x.cd"), QStringLiteral("c@x.cd")};
            // Links each address to a name, needed because the expenses below store the user's
            // name where the other tables store the address.
            for (const auto& [email, nom] : QList<QPair<QString, QString>>{{"a@x.cd", "Kasa"}, {"b@x.cd", "Mado"}, {"c@x.cd", "Jean"}})
                db.execute(QStringLiteral("INSERT INTO login (email, nom, idm) VALUES (?, ?, 'M1')"), {email, nom});
            const QDate debut(2026, 1, 1);
            for (int i = 0; i < mouvements; ++i) {
                // 2026 has 365 days, so the dates cover it from end to end: i = 364 falls on 31
                // December and i = 365 is back on 1 January.
                const QString jour = debut.addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd"));
                const QString devise = devises.at(i % 3), suc = i % 2 ? QStringLiteral("S1") : QStringLiteral("S2");
                const QString compte = comptes.at(i % 2), user = utilisateurs.at(i % 3);
                // Four kinds in equal shares, 50,000 each at the default count. Supplies and
                // expenses have even indexes, so they are all Cash in S2; sales and instalments
                // are odd, so all Banque in S1.
                switch (i % 4) {
                case 0:
                    db.execute(QStringLiteral("INSERT INTO approvisionner_caisse (libelle, client, date_operation, devise, montant, idm, id_suc, status, caisse, "
                                              "mode_paiement) VALUES ('Approvisionnement', 'Banque', ?, ?, ?, 'M1', ?, '0', ?, ?)"),
                               {jour, devise, 1000.0 + i % 90, suc, user, compte});
                    break;
                case 1:
                    // Sales have one product and 175 distinct clients, as i % 700 is here always 1
                    // more than a multiple of 4. Grouped by client, product and currency, the
                    // 50,000 rows come down to 525.
                    db.execute(QStringLiteral("INSERT INTO ventes (produit, client, date_operation, devise, tot_pv, remise, tva, idm, id_suc, status, id_user, "
                                              "mode_paiement, facture) VALUES ('Plat', ?, ?, ?, ?, 0, 0, 'M1', ?, '0', ?, ?, ?)"),
                               {QStringLiteral("Client %1").arg(i % 700), jour, devise, 500.0 + i % 40, suc, user, compte, QStringLiteral("F%1").arg(i)});
                    break;
                case 2:
                    db.execute(QStringLiteral("INSERT INTO depenses (motif, beneficiaire, date_operation, devise, montant, idm, id_suc, status, user, mode_paiement) "
                                              "VALUES ('Achat', 'Marché', ?, ?, ?, 'M1', ?, '0', ?, ?)"),
                               {jour, devise, 300.0 + i % 25, suc, user == QLatin1String("a@x.cd") ? QStringLiteral("Kasa") : QStringLiteral("Mado"), compte});
                    break;
                default:
                    // The invoice is that of the sale two movements earlier: i = 7 pays "F5",
                    // written by i = 5. Changing the order of the cases would leave instalments
                    // pointing at invoices that no sale has.
                    db.execute(QStringLiteral("INSERT INTO journaliers (client, facture, date_operation, devise, montant, idm, id_suc, status, iduser, mode_paiement) "
                                              "VALUES (?, ?, ?, ?, ?, 'M1', ?, '0', ?, ?)"),
                               {QStringLiteral("Client %1").arg(i % 700), QStringLiteral("F%1").arg(i - 2), jour, devise, 200.0, suc, user, compte});
                }
            }
        });
    }
};

// Filled on the first call and shared afterwards; benchmarks call it ahead of their loops so that
// the inserts are not timed.
Annee& annee()
{
    static Annee a;
    return a;
}

// The bounds are ISO dates, whose text order is also their date order, and they take in the first
// and last day of the data. "Tous" is the value passed for no restriction on the user or the
// account.
rapport_caisse::Filtres filtres(const QString& utilisateur, const QString& compte)
{
    rapport_caisse::Filtres f;
    f.debut = QStringLiteral("2026-01-01");
    f.fin = QStringLiteral("2026-12-31");
    f.utilisateur = utilisateur;
    f.compte = compte;
    return f;
}

// The whole job that Rapport times, also used by the other benchmarks to obtain data or warm up.
rapport_caisse::Donnees assembler(const rapport_caisse::Filtres& f)
{
    rapport_caisse::Donnees d = rapport_caisse::donneesLocales(rapport_caisse::lireReglages(), f);
    // Comes before the totals because it works on d in place, and the totals are computed from
    // d.lignes as this step leaves it.
    rapport_caisse::ajouterLigneInitiale(d);
    // The totals are not returned; DoNotOptimize keeps the compiler from dropping a result that
    // nobody reads.
    benchmark::DoNotOptimize(rapport_caisse::totaux(d.lignes, d.devises));
    return d;
}

void Rapport(benchmark::State& state, QString utilisateur, QString compte)
{
    annee();
    const rapport_caisse::Filtres f = filtres(utilisateur, compte);
    // The first report after an upgrade builds the credit engine's indexes once; it is not what
    // the cashier waits for each time.
    assembler(f);
    bench::Chrono c;
    std::size_t lignes = 0;
    // Each run gathers everything afresh and keeps only the number of lines, which is reported
    // beside the p95.
    for (auto _ : state) c.mesurer([&] { lignes = assembler(f).lignes.size(); });
    bench::rapporterP95(state, c, 500, qint64(lignes));
}

// The five statements the gathering runs for all users, alone on the sqlite3 handle (each column
// of each row walked), for comparison.
void CinqRequetes(benchmark::State& state)
{
    annee();
    // Not timed. It lets the indexes that a first report creates exist before the raw statements
    // run, even when a filter selects this benchmark alone.
    assembler(filtres(QStringLiteral("Tous"), QStringLiteral("Tous")));
    // Takes three values, the idm and the two dates, so the four statements below can share one
    // argument list. There is no condition on id_suc, so both branches are read.
    const QByteArray periode = " WHERE idm = ? AND status = '0' AND date_operation BETWEEN ? AND ?";
    const QList<QByteArray> args{"M1", "2026-01-01", "2026-12-31"};
    const QList<QByteArray> sql{
        "SELECT COALESCE(libelle, 'Approvisionnement') AS libelle, COALESCE(client, '') AS client, date_operation, devise, montant FROM approvisionner_caisse" +
            periode + " ORDER BY date_operation",
        "SELECT COALESCE(produit, 'Vente') AS libelle, COALESCE(client, '') AS client, date_operation, devise, "
        "COALESCE(SUM(COALESCE(tot_pv, 0) - COALESCE(remise, 0) + COALESCE(tva, 0)), 0) AS montant FROM ventes v" +
            periode + " AND " + CreditService::sqlSansTicketVivant().toUtf8() + " GROUP BY client, produit, devise ORDER BY date_operation",
        "SELECT COALESCE(motif, 'Dépense') AS libelle, COALESCE(beneficiaire, '') AS client, date_operation, devise, montant FROM depenses" + periode +
            " ORDER BY date_operation",
        "SELECT CASE WHEN COALESCE(facture, '') <> '' THEN 'Paiement progressif pour la facture ' || facture ELSE 'Paiement progressif' END AS libelle, "
        "COALESCE(client, '') AS client, date_operation, devise, montant FROM journaliers" +
            periode + " ORDER BY date_operation"};
    // Reset after the filling and the warm-up, whose memory would otherwise hide the peak of the
    // statements.
    bench::repartirPointeMemoire();
    // The memory already held at this point is reported next to the peak, so that the difference
    // can be read as the cost of the statements.
    const double depart = bench::memoireMo();
    bench::Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Reset at each run, so the counter gives the rows of one pass and not the sum of 40.
            // At the default count that is at most 150,525: three tables of 50,000 and 525 groups
            // of sales.
            n = 0;
            for (const QByteArray& q : sql) n += bench::lignesBrutes(q, args);
            // The fifth statement reads the opening balances of the first day alone. It has its
            // own arguments, one date instead of two, and its rows are left out of n.
            bench::lignesBrutes("SELECT devise, SUM(COALESCE(montant, 0)) AS montant FROM solde_caisse WHERE idm = ? AND status = '0' AND date_operation = ? "
                                "GROUP BY devise",
                                {"M1", "2026-01-01"});
        });
    bench::rapporterP95(state, c, 0, n);
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
    state.counters["depart_Mo"] = depart;
}

void SoldeCourant(benchmark::State& state)
{
    annee();
    // Assembled once outside the loop, so that only the pass over the lines is timed.
    const rapport_caisse::Donnees d = assembler(filtres(QStringLiteral("Tous"), QStringLiteral("Tous")));
    bench::Chrono c;
    // The pass is given all the lines, whatever their currency, and asked for the FC balance.
    for (auto _ : state) c.mesurer([&] { benchmark::DoNotOptimize(rapport_caisse::soldesCourants(d, QStringLiteral("FC"))); });
    state.counters["p95_ms"] = c.p95();
    state.counters["lignes"] = double(d.lignes.size());
}

// The year's PDF as the screen makes it from the device's tables: the rows read a row at a time
// and the pages written to a file as they come. The peak is the report's own, from the memory
// held before it.
void DocumentAnnee(benchmark::State& state)
{
    annee();
    const rapport_caisse::Filtres f = filtres(QStringLiteral("Tous"), QStringLiteral("Tous"));
    rapport_caisse::Entete e{QStringLiteral("Chez Kasa"), QStringLiteral("Gombe"), QStringLiteral("0990000000"), QStringLiteral("2026-01-01"),
                             QStringLiteral("2026-12-31"), QStringLiteral("Tous les utilisateurs"), QStringLiteral("Centre"), QStringLiteral("Tous")};
    // Separate from the program home and local to this function, so the PDF is deleted on return,
    // after its pages have been counted.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("rapport.pdf"));
    qint64 lignes = 0;
    // Starts the peak afresh, since the year's filling and the earlier benchmarks have already
    // raised it.
    bench::repartirPointeMemoire();
    const double depart = bench::memoireMo();
    for (auto _ : state) {
        const rapport_caisse::SourceLignes source = rapport_caisse::sourceLocale(rapport_caisse::lireReglages(), f);
        // The count comes from the source itself, before any page is written, so no list of rows
        // has to be held to obtain it.
        lignes = source.nombre;
        // Opening for writing empties the file, so a further run would replace the document. The
        // destructor closes it at the end of each run, which puts all its bytes on file before the
        // reading below.
        QFile fichier(chemin);
        fichier.open(QIODevice::WriteOnly);
        rapport_caisse::ecrireDocument(fichier, e, source);
    }
    // The peak is read before the check below loads the document to count its pages.
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
    state.counters["depart_Mo"] = depart;
    // This target is in megabytes of memory, unlike the millisecond targets passed to
    // rapporterP95.
    state.counters["cible_Mo"] = 150;
    state.counters["lignes"] = double(lignes);
    QFile fichier(chemin);
    fichier.open(QIODevice::ReadOnly);
    const QByteArray pdf = fichier.readAll();
    RenduPdf r;
    r.ouvrirOctets(pdf);
    state.counters["pages"] = r.pages();
    state.counters["Mo_pdf"] = double(pdf.size()) / (1024 * 1024);
}
}

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The two strings are passed on to Rapport at each call. MeasureProcessCPUTime counts the CPU
    // time of all the process's threads, and UseRealTime makes wall time the reference.
    benchmark::RegisterBenchmark("trésorerie, rapport de l'année (tous)", Rapport, QStringLiteral("Tous"), QStringLiteral("Tous"))
        ->Iterations(40)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    benchmark::RegisterBenchmark("trésorerie, rapport de l'année (un utilisateur)", Rapport, QStringLiteral("b@x.cd"), QStringLiteral("Tous"))
        ->Iterations(40)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    // Banque belongs to the odd movements, so this filter targets sales and instalments, half of
    // the year.
    benchmark::RegisterBenchmark("trésorerie, rapport de l'année (un compte)", Rapport, QStringLiteral("Tous"), QStringLiteral("Banque"))
        ->Iterations(40)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    benchmark::RegisterBenchmark("trésorerie, les cinq requêtes seules", CinqRequetes)->Iterations(40)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    benchmark::RegisterBenchmark("trésorerie, solde courant en une passe", SoldeCourant)->Iterations(20)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    // A single run, so the time is the library's own rather than a p95, and the peak is that of
    // one document.
    benchmark::RegisterBenchmark("trésorerie, PDF de l'année", DocumentAnnee)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
