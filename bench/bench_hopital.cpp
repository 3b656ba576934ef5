// The hospital over 50,000 patients (ZOLT_BENCH_PATIENTS: a consultation's payment is measured at
// 50,000 and 500,000), 200,000 consultations, 300 rooms and 2,000 beds: the
// register's search at each keystroke, by the first letters of a name (target p95 under 30 ms), the rooms' occupancy in one
// grouped read (under 20 ms) beside one count per room, the history's first page with the day's
// paid total (under 300 ms), the whole-table upload of the patients: encoding time and size, and
// the payments of a consultation and of a discharged stay, each beside its raw twin.
#include "mesures.h"
#include "hopital/chambres_lits_screen.h"
#include "hopital/historique_consultations.h"
#include "hopital/hopital_commun.h"
#include "hopital/litiges_hopital.h"
#include "hopital/paiement_consultation.h"
#include "hopital/patients_screen.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/sync_json.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

const int patients = bench::taille("ZOLT_BENCH_PATIENTS", 50'000);
constexpr int consultations = 200'000;
constexpr int chambres = 300;
constexpr int lits = 2'000;

struct Hopital {
    QTemporaryDir dossier;
    Hopital()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"devise", "USD"}});
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            for (int c = 0; c < chambres; ++c)
                db.execute(QStringLiteral("INSERT INTO chambresHopital (code, description, nombre_max, tarif, idm, id_suc, iu) VALUES (?, 'Salle', 10, 20, 'M1', 'S1', ?)"),
                           {QStringLiteral("C%1").arg(c), QStringLiteral("IC%1").arg(c)});
            for (int l = 0; l < lits; ++l)
                db.execute(QStringLiteral("INSERT INTO admissionHopital (code, codechambre, idm, id_suc, iu) VALUES (?, ?, 'M1', 'S1', ?)"),
                           {QStringLiteral("L%1").arg(l), QStringLiteral("C%1").arg(l % chambres), QStringLiteral("IL%1").arg(l)});
            for (int p = 0; p < patients; ++p)
                db.execute(QStringLiteral("INSERT INTO patients (nom, prenom, telephone, idm, id_suc, iu, code_chambre) VALUES (?, ?, ?, 'M1', 'S1', ?, ?)"),
                           {QStringLiteral("Nom%1").arg(p), QStringLiteral("Prenom%1").arg(p % 977), QStringLiteral("08%1").arg(p, 8, 10, QLatin1Char('0')),
                            QStringLiteral("P%1").arg(p), p < 1500 ? QStringLiteral("C%1").arg(p % chambres) : QStringLiteral("no")});
            for (int c = 0; c < consultations; ++c)
                db.execute(QStringLiteral("INSERT INTO consultations (nom, prenom, iu, id_patient, date_consultation, cout_consultation, montant_paye, idm, id_suc) "
                                          "VALUES ('Nom', 'Prenom', ?, ?, ?, 50, 20, 'M1', 'S1')"),
                           {QStringLiteral("K%1").arg(c), QStringLiteral("P%1").arg(c % patients),
                            QStringLiteral("2026-%1-%2").arg(1 + c % 12, 2, 10, QLatin1Char('0')).arg(1 + c % 28, 2, 10, QLatin1Char('0'))});
            // The consultation and the discharged stay that the payments' benchmarks pay, by one
            // franc at a time: their cost is far above what the runs pay.
            db.execute(QStringLiteral("INSERT INTO consultations (nom, prenom, iu, id_patient, date_consultation, cout_consultation, montant_paye, idm, id_suc) "
                                      "VALUES ('Nom7', 'Prenom7', 'KPAYE', 'P7', '2026-12-01', 1000000000, 0, 'M1', 'S1')"));
            db.execute(QStringLiteral("INSERT INTO litigeHopital (iu, idpatient, iu_hospital, montant, paye, idm, id_suc, status) "
                                      "VALUES ('LPAYE', 'P7', 'HPAYE', 1000000000, 0, 'M1', 'S1', '0')"));
            // That consultation is the patient's latest, the one the register's dialog pays.
            db.execute(QStringLiteral("UPDATE patients SET derniere_consultation = 'KPAYE', total_facture = 1000000000 WHERE idm = 'M1' AND id_suc = 'S1' "
                                      "AND iu = 'P7'"));
        });
        // The seeded rows go into the file now: the first timed commit would otherwise copy them.
        bdd().db().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
};

Hopital& hopital()
{
    static Hopital h;
    return h;
}

void rapporter(benchmark::State& state, const Chrono& c, double cible, qint64 lignes)
{
    state.counters["p95_ms"] = c.p95();
    if (cible > 0) state.counters["cible_ms"] = cible;
    state.counters["lignes"] = double(lignes);
}

void Recherche(benchmark::State& state)
{
    hopital();
    Chrono c;
    qint64 n = 0;
    const QStringList frappes{"n", "no", "nom", "nom1", "nom12", "nom123"};
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = PatientsScreen::rechercher(QStringLiteral("M1"), QStringLiteral("S1"), frappes.at(i++ % frappes.size())).size();
        });
    rapporter(state, c, 30, n);
}

void OccupationGroupee(benchmark::State& state)
{
    hopital();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = ChambreHopitalScreen::occupation().size(); });
    rapporter(state, c, 20, n);
}

void OccupationParChambre(benchmark::State& state)
{
    hopital();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = 0;
            for (int r = 0; r < chambres; ++r)
                n += bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM patients WHERE status = 0 AND idm = ? AND id_suc = ? AND code_chambre = ?"),
                                         {QStringLiteral("M1"), QStringLiteral("S1"), QStringLiteral("C%1").arg(r)})
                         .toInt();
        });
    rapporter(state, c, 0, n);
}

void Historique(benchmark::State& state)
{
    hopital();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = HistoriqueConsulationsScreen::pageConsultations(QStringLiteral("M1"), QStringLiteral("S1"), 0,
                                                                HistoriqueConsulationsScreen::taillePage)
                    .size();
            benchmark::DoNotOptimize(HistoriqueConsulationsScreen::payeDuJour(QStringLiteral("M1"), QStringLiteral("S1"), QStringLiteral("2026-12-17")));
        });
    rapporter(state, c, 300, n);
}

void EnvoiPatients(benchmark::State& state)
{
    hopital();
    Chrono c;
    qint64 taille = 0;
    for (auto _ : state)
        c.mesurer([&] {
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM patients WHERE idm = ? AND id_suc = ?"), {QStringLiteral("M1"), QStringLiteral("S1")});
            taille = lignesEnJson(l).size();
        });
    rapporter(state, c, 0, patients);
    state.counters["requete_Mo"] = double(taille) / (1024.0 * 1024.0);
}

// Rows of `table` now.
qint64 compter(const char* table) { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toLongLong(); }

// One payment of a consultation, as its dialog records it: the receipt, the patient's and the
// consultation's paid totals in one transaction.
void PaiementConsultation(benchmark::State& state)
{
    hopital();
    const qint64 avant = compter("ventes");
    Chrono c;
    QString erreur;
    for (auto _ : state) c.mesurer([&] { hopital::payerConsultation({QStringLiteral("P7"), QStringLiteral("Nom7 Prenom7"), QStringLiteral("KPAYE"), 1}, &erreur); });
    if (compter("ventes") - avant != qint64(state.iterations())) state.SkipWithError(("le paiement n'a pas été écrit : " + erreur).toUtf8().constData());
    bench::rapporterP95(state, c, 0, compter("ventes") - avant);
}

// One payment of a discharged stay, as the balances' screen records it.
void PaiementSejour(benchmark::State& state)
{
    hopital();
    const QVariantMap litige = bdd().rawQuery(QStringLiteral("SELECT * FROM litigeHopital WHERE iu = 'LPAYE'")).value(0);
    const qint64 avant = compter("ventes");
    Chrono c;
    QString erreur;
    for (auto _ : state) c.mesurer([&] { hopital::payerLitige(litige, 1, &erreur); });
    if (compter("ventes") - avant != qint64(state.iterations())) state.SkipWithError(("le paiement n'a pas été écrit : " + erreur).toUtf8().constData());
    bench::rapporterP95(state, c, 0, compter("ventes") - avant);
}

// A prepared statement of the raw twins, stepped to its end and reset; its first column, when
// it returns a row.
double pas(sqlite3_stmt* st)
{
    double premier = 0;
    while (sqlite3_step(st) == SQLITE_ROW) premier = sqlite3_column_double(st, 0);
    sqlite3_reset(st);
    return premier;
}

sqlite3_stmt* preparer(sqlite3* h, const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK) qFatal("%s : %s", sql.constData(), sqlite3_errmsg(h));
    return st;
}

// The receipt either payment inserts, on sqlite3; ?1 its number, ?2 its key.
QByteArray insertionRecu(const char* produit, const char* categorie)
{
    return QByteArray("INSERT OR REPLACE INTO ventes (produit, id_produit, qte, pa, pv, tot_pv, tot_pa, mois, annee, id_categorie, nature, facture, iu, "
                      "client, date_operation, status, idm, id_suc, mode_paiement, operation) VALUES ('Paiement', '")
        + produit + "', 1, 0, 1, 1, 0, '12', '2026', '" + categorie + "', '" + categorie
        + "', ?1, ?2, 'Nom7 Prenom7', '2026-12-17', '0', 'M1', 'S1', 'Cash', 'Sortie')";
}

// The consultation's payment on sqlite3, the dialog's own statements with the same keys, so the
// same indexes: the consultation's cost and paid sum read, the receipt's number checked, the
// receipt inserted, the patient's and the consultation's totals written, in one transaction,
// under the same triggers.
void PaiementConsultationBrut(benchmark::State& state)
{
    hopital();
    sqlite3* h = bdd().db().handle();
    sqlite3_stmt* cout = preparer(h, "SELECT cout_consultation FROM consultations WHERE iu = 'KPAYE' AND idm = 'M1' AND id_suc = 'S1' LIMIT 1");
    sqlite3_stmt* paye = preparer(h, "SELECT COALESCE(SUM(pv), 0) FROM ventes WHERE status = '0' AND idm = 'M1' AND id_suc = 'S1' AND id_produit = 'KPAYE'");
    sqlite3_stmt* numero = preparer(h, "SELECT 1 FROM ventes WHERE facture = ? AND id_suc = 'S1' LIMIT 1");
    sqlite3_stmt* recu = preparer(h, insertionRecu("KPAYE", "CONSULTATION"));
    sqlite3_stmt* patient = preparer(h, "UPDATE patients SET total_paye = ? WHERE idm = 'M1' AND id_suc = 'S1' AND iu = 'P7' "
                                        "AND derniere_consultation = 'KPAYE'");
    sqlite3_stmt* ligne = preparer(h, "UPDATE consultations SET montant_paye = ?, statut_paiement = 'Incomplet' WHERE iu = 'KPAYE' AND idm = 'M1' AND id_suc = 'S1'");
    Chrono c;
    int tour = 0;
    for (auto _ : state)
        c.mesurer([&] {
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            pas(cout);
            const double total = pas(paye) + 1;
            const QByteArray n = "FB" + QByteArray::number(tour);
            bench::lierTexte(numero, 1, n);
            pas(numero);
            bench::lierTexte(recu, 1, n);
            bench::lierTexte(recu, 2, "BRUTK" + QByteArray::number(tour++));
            pas(recu);
            sqlite3_bind_double(patient, 1, total);
            pas(patient);
            sqlite3_bind_double(ligne, 1, total);
            pas(ligne);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
    for (sqlite3_stmt* st : {cout, paye, numero, recu, patient, ligne}) sqlite3_finalize(st);
    bench::rapporterP95(state, c, 0, tour);
}

// The stay's payment on sqlite3, the balances' screen's own statements: the patient read by his
// key, the receipt's number checked, the receipt inserted (the database moves the stay's and the
// patient's paid amounts), the stay's billed total written by patient and stay, in one
// transaction, under the same triggers.
void PaiementSejourBrut(benchmark::State& state)
{
    hopital();
    sqlite3* h = bdd().db().handle();
    sqlite3_stmt* patient = preparer(h, "SELECT nom, prenom, telephone FROM patients WHERE iu = 'P7' AND idm = 'M1' AND id_suc = 'S1' LIMIT 1");
    sqlite3_stmt* numero = preparer(h, "SELECT 1 FROM ventes WHERE facture = ? AND id_suc = 'S1' LIMIT 1");
    sqlite3_stmt* recu = preparer(h, insertionRecu("HPAYE", "HOSPITALISATION"));
    sqlite3_stmt* sejour = preparer(h, "UPDATE litigeHopital SET montant = 1000000000 WHERE idpatient = 'P7' AND iu_hospital = 'HPAYE'");
    Chrono c;
    int tour = 0;
    for (auto _ : state)
        c.mesurer([&] {
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            pas(patient);
            const QByteArray n = "FBH" + QByteArray::number(tour);
            bench::lierTexte(numero, 1, n);
            pas(numero);
            bench::lierTexte(recu, 1, n);
            bench::lierTexte(recu, 2, "BRUTH" + QByteArray::number(tour++));
            pas(recu);
            pas(sejour);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
    for (sqlite3_stmt* st : {patient, numero, recu, sejour}) sqlite3_finalize(st);
    bench::rapporterP95(state, c, 0, tour);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    const std::string n = std::to_string(patients) + " patients";
    enregistrer("recherche d'un patient, une frappe, 50 000 patients (cible p95 < 30 ms)", Recherche, 60);
    enregistrer("occupation des 300 chambres, une lecture groupée (cible p95 < 20 ms)", OccupationGroupee, 40);
    enregistrer("occupation des 300 chambres, un comptage par chambre", OccupationParChambre, 10);
    enregistrer("historique, 200 000 consultations et total du jour (cible p95 < 300 ms)", Historique, 10);
    enregistrer("envoi des 50 000 patients : encodage", EnvoiPatients, 5);
    enregistrer(("paiement d'une consultation, 200 000 consultations, " + n).c_str(), PaiementConsultation, 40);
    enregistrer(("paiement d'une consultation, sqlite3 brut, " + n).c_str(), PaiementConsultationBrut, 40);
    enregistrer("paiement d'un séjour sorti", PaiementSejour, 40);
    enregistrer("paiement d'un séjour sorti, sqlite3 brut", PaiementSejourBrut, 40);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
