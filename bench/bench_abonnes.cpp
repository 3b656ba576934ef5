// The subscription sector over 20,000 subscribers and 200,000 prestations:
// - the register's opening with its pending totals (target p95 under 300 ms): its data alone, and
//   the screen until its table is filled and drawn, beside the same two statements on raw SQLite;
// - a cash payment spread over 500 pending prestations and a 2,000-row spreadsheet import;
// - the export of the subscribers and of a month of prestations to the demo server run in its own
//   process on loopback, and their import into a second device (rows per second).
#include "abonnes/abonnes_cles.h"
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/abonnes_service_screen.h"
#include "abonnes/paiements_abonnes.h"
#include "abonnes/registre_abonnes.h"
#include "mesures.h"
#include "serveur_enfant.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

const int abonnesTotal = bench::taille("ZOLT_BENCH_ABONNES", 20'000);
const int prestationsTotal = bench::taille("ZOLT_BENCH_PRESTATIONS", 200'000);
// Prestations are spread over ten months; the exchange carries one of them.
const QString moisEchange = QStringLiteral("2026-11");

QByteArray cleAbonne(int a) { return QStringLiteral("A%1").arg(a, 11, 10, QLatin1Char('0')).toUtf8(); }
const char* const sansServeur = "http://127.0.0.1:9";

struct Secteur {
    QTemporaryDir dossier;
    Secteur()
    {
        // The uploads the payments and the import start find nobody on this loopback port and
        // stop at once; the exchange benchmark points them at its own server.
        qputenv("ZOLT_SERVEUR", sansServeur);
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Caisse"}, {"devise", "FC"}, {"internet_only", "non"}});
        DatabaseService::instance().transaction([](Transaction&) {
            bench::insererBrut("INSERT INTO abonnes_service (nom, categorie, telephone, nombre_prestation, cout_unit_prestation, devise, idm, id_suc, iu, "
                               "status, etat, date_creation) VALUES (?, 'Société', ?, 4, 10, 'USD', 'M1', 'S1', ?, '0', 'ok', '2026-01-05 10:00:00')",
                               abonnesTotal, [](sqlite3_stmt* st, int a) {
                                   bench::lierTexte(st, 1, QStringLiteral("Abonné %1").arg(a).toUtf8());
                                   bench::lierTexte(st, 2, QStringLiteral("08%1").arg(a, 8, 10, QLatin1Char('0')).toUtf8());
                                   bench::lierTexte(st, 3, cleAbonne(a));
                               });
            bench::insererBrut("INSERT INTO prestation_abonnes (iu_client, nom_client, date_operation, heure_operation, montant, devise, idm, id_suc, "
                               "status, iu, status_paie, etat) VALUES (?, 'x', ?, '09:00', 10, ?, 'M1', 'S1', '0', ?, ?, 'ok')",
                               prestationsTotal, [](sqlite3_stmt* st, int p) {
                                   bench::lierTexte(st, 1, cleAbonne(p % abonnesTotal));
                                   bench::lierTexte(st, 2, QDate(2026, 3 + (p / abonnesTotal) % 10, 2).toString(Qt::ISODate).toUtf8());
                                   bench::lierTexte(st, 3, p % 4 ? "USD" : "FC");
                                   bench::lierTexte(st, 4, QStringLiteral("P%1").arg(p, 11, 10, QLatin1Char('0')).toUtf8());
                                   bench::lierTexte(st, 5, p % 3 ? "pending" : "paid");
                               });
            // One subscriber with 500 pending prestations, for the payment.
            bdd().db().execute(QStringLiteral("INSERT INTO abonnes_service (nom, idm, id_suc, iu, status) VALUES ('Gros client', 'M1', 'S1', 'GROS', '0')"));
        });
    }
};

Secteur& secteur()
{
    static Secteur s;
    return s;
}

const QByteArray sqlAbonnesBrut = "SELECT id, iu, nom, categorie, telephone, devise, zone, status, nombre_prestation, cout_unit_prestation FROM abonnes_service "
                                  "WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY nom COLLATE NOCASE ASC";
const QByteArray sqlTotauxBrut = "SELECT iu_client, devise, SUM(montant) AS total FROM prestation_abonnes WHERE idm = ? AND id_suc = ? "
                                 "AND status_paie = 'pending' AND status = '0' GROUP BY iu_client, devise";

// The register's data: the subscribers in name order and their pending totals, in one load.
void DonneesRegistre(benchmark::State& state)
{
    secteur();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            RegistreAbonnes r;
            r.lirePreferences();
            bench::executer(r._fetchData());
            n = r.affiches.size() + r.totaux.size();
        });
    bench::rapporterP95(state, c, 300, n);
}

// What the user waits for: the screen pushed, its zones and subscribers loaded, the table filled
// and drawn.
void OuvertureEcran(benchmark::State& state)
{
    secteur();
    Chrono c;
    qint64 n = 0;
    QWidget fenetre;
    fenetre.resize(1366, 800);
    fenetre.show();
    for (auto _ : state)
        c.mesurer([&] {
            auto* e = new AbonnesServiceScreen(&fenetre);
            e->setGeometry(0, 0, 1366, 800);
            e->show();
            while (!e->pret()) bench::attendreEvenement();
            e->repaint();
            n = e->findChild<QTableView*>(QStringLiteral("listeAbonnes"))->model()->rowCount();
            delete e;
        });
    bench::rapporterP95(state, c, 300, n);
}

void RegistreSqliteBrut(benchmark::State& state)
{
    secteur();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] { n = bench::lignesBrutes(sqlAbonnesBrut, {"M1", "S1"}) + bench::lignesBrutes(sqlTotauxBrut, {"M1", "S1"}); });
    bench::rapporterP95(state, c, 0, n);
}

// Each run pays the whole of 500 fresh pending prestations in one transaction.
void Paiement500(benchmark::State& state)
{
    secteur();
    auto& db = DatabaseService::instance();
    const QVariantMap abonne{{"iu", "GROS"}, {"nom", "Gros client"}};
    abonnes::ContextePaiement ctx;
    ctx.idm = "M1";
    ctx.idSuc = "S1";
    ctx.date = "2026-12-17";
    ctx.heure = "09:30";
    Chrono c;
    qint64 n = 0;
    int tour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.transaction([&](Transaction& t) {
            for (int i = 0; i < 500; ++i)
                t.db().execute(QStringLiteral("INSERT INTO prestation_abonnes (iu_client, nom_client, montant, devise, idm, id_suc, status, iu, status_paie, etat) "
                                              "VALUES ('GROS', 'Gros client', 10, 'USD', 'M1', 'S1', '0', ?, 'pending', 'ok')"),
                               {QStringLiteral("G%1-%2").arg(tour).arg(i)});
        });
        ++tour;
        const QList<QVariantMap> attente =
            db.rawQuery(QStringLiteral("SELECT * FROM prestation_abonnes WHERE idm = 'M1' AND id_suc = 'S1' AND iu_client = 'GROS' AND status = '0' "
                                       "AND status_paie = 'pending' ORDER BY id DESC"));
        state.ResumeTiming();
        c.mesurer([&] {
            const auto r = db.transaction([&](Transaction& t) {
                return abonnes::PaiementsAbonnes::enregistrer(t, abonne, attente, {{QStringLiteral("USD"), 5000.0}}, ctx, [] { return abonnes::nouvelleCle(); });
            });
            n = r.lignesRecu.size();
        });
    }
    bench::rapporterP95(state, c, 0, n);
}

void ImportTableur2000(benchmark::State& state)
{
    secteur();
    QList<QVariantMap> lignes;
    for (int i = 0; i < 2'000; ++i)
        lignes.append({{"nom", QStringLiteral("Importé %1").arg(i)}, {"telephone", QStringLiteral("09%1").arg(i, 8, 10, QLatin1Char('0'))},
                       {"nombre_prestation", "1"}, {"cout_unit_prestation", "12,5"}, {"devise", "USD"}, {"password", ""}});
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = bench::executer(AbonnesService::insertAbonnesBulk(lignes, QStringLiteral("S1"))).abonnes; });
    bench::rapporterP95(state, c, 0, n);
}

// The demo server in a process of its own, with a fresh store; the program's calls go to it
// while it lives, and to no server after.
struct ServeurEnfant : bench::ServeurEnfant {
    ServeurEnfant() : bench::ServeurEnfant({}, sansServeur) {}
};

ServeurEnfant*& serveurEchange()
{
    static ServeurEnfant* s = nullptr;
    return s;
}

QString debutMois() { return moisEchange + QStringLiteral("-01"); }
QString finMois() { return QDate::fromString(debutMois(), Qt::ISODate).addMonths(1).addDays(-1).toString(Qt::ISODate); }

qint64 compter(const char* sql) { return bdd().db().scalaire(QString::fromLatin1(sql), {moisEchange + QLatin1Char('%')}).toLongLong(); }

// A failure seen inside the timed loop is reported only after it, then the rate.
void conclure(benchmark::State& state, const QString& erreur, qint64 lignes, double ms)
{
    if (!erreur.isEmpty()) state.SkipWithError(erreur.toStdString().c_str());
    state.counters["lignes"] = double(lignes);
    state.counters["lignes_s"] = ms > 0 ? lignes / (ms / 1000) : 0;
}

// The subscribers (all) and the month's prestations sent in batches of 400, then marked sent.
void ExportServeur(benchmark::State& state)
{
    secteur();
    QString erreur;
    qint64 lignes = 0;
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        delete serveurEchange();
        serveurEchange() = new ServeurEnfant;
        bdd().execute(QStringLiteral("UPDATE abonnes_service SET etat = 'no'"));
        bdd().execute(QStringLiteral("UPDATE prestation_abonnes SET etat = 'no' WHERE date_operation LIKE ?"), {moisEchange + QLatin1Char('%')});
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const bool a = bench::executer(AbonnesService::_exportTable(QStringLiteral("abonnes_service"), QStringLiteral("S1"), QStringLiteral("M1"),
                                                                    QStringLiteral("abonnes_service"), QStringLiteral("/zolt/mob/sync_abonnes_service.php"), {}, {}));
        const bool b = bench::executer(AbonnesService::_exportTable(QStringLiteral("prestation_abonnes"), QStringLiteral("S1"), QStringLiteral("M1"),
                                                                    QStringLiteral("prestation_abonnes"), QStringLiteral("/zolt/mob/sync_prestation_abonnes.php"),
                                                                    debutMois(), finMois()));
        ms = t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        if (!a || !b) erreur = QStringLiteral("le serveur a refusé l'export");
        lignes = bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM abonnes_service WHERE etat = 'ok'")).toLongLong() +
                 compter("SELECT COUNT(*) FROM prestation_abonnes WHERE etat = 'ok' AND date_operation LIKE ?");
        state.ResumeTiming();
    }
    conclure(state, erreur, lignes, ms);
}

// Another device fetches the exported rows from the server: every subscriber and the month's
// prestations, merged by key into its empty base.
void ImportServeur(benchmark::State& state)
{
    QString erreur;
    qint64 lignes = 0;
    double ms = 0;
    if (!serveurEchange()) {
        state.SkipWithError("l'export n'a pas tourné");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto appareil = std::make_unique<QTemporaryDir>();
        bench::ouvrirMaison(*appareil, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Caisse"}, {"devise", "FC"}, {"internet_only", "non"}});
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        try {
            bench::executer(AbonnesService::_importTable(QStringLiteral("S1"), QStringLiteral("M1"), QStringLiteral("abonnes_service"),
                                                         QStringLiteral("abonnes_service"), QStringLiteral("/zolt/mob/recuperer_abonnes_service.php"), {}, {}));
            bench::executer(AbonnesService::_importTable(QStringLiteral("S1"), QStringLiteral("M1"), QStringLiteral("prestation_abonnes"),
                                                         QStringLiteral("prestation_abonnes"), QStringLiteral("/zolt/mob/recuperer_prestation_abonnes.php"),
                                                         debutMois(), finMois()));
        } catch (const std::exception& e) {
            erreur = QString::fromUtf8(e.what());
        }
        ms = t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        lignes = bdd().db().scalaire(QStringLiteral("SELECT (SELECT COUNT(*) FROM abonnes_service) + (SELECT COUNT(*) FROM prestation_abonnes)")).toLongLong();
        reinitialiserServices();
        state.ResumeTiming();
    }
    if (lignes == 0 && erreur.isEmpty()) erreur = QStringLiteral("aucune ligne importée");
    conclure(state, erreur, lignes, ms);
    delete serveurEchange();
    serveurEchange() = nullptr;
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    const auto enregistrer = bench::enregistrerMs;
    enregistrer("registre : abonnés et totaux dus, 20 000 abonnés, 200 000 prestations (cible p95 < 300 ms)", DonneesRegistre, 20);
    enregistrer("écran des abonnés ouvert, tableau rempli et dessiné (cible p95 < 300 ms)", OuvertureEcran, 20);
    enregistrer("registre et totaux dus, mêmes requêtes sur sqlite3 brut", RegistreSqliteBrut, 20);
    enregistrer("paiement réparti sur 500 prestations", Paiement500, 5);
    enregistrer("import d'un tableur de 2 000 lignes", ImportTableur2000, 2);
    enregistrer("export vers le serveur (processus à part) : abonnés et un mois de prestations", ExportServeur, 1);
    enregistrer("import depuis le serveur dans un second appareil : abonnés et un mois de prestations", ImportServeur, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A filter that ran the export without the import still stops the server it started.
    delete serveurEchange();
    serveurEchange() = nullptr;
}
