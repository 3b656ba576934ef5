// The learners of a school's local network on a branch of 20,000 learners and 200,000 fee
// payments: the serving device's search at each keystroke and the client's list route over
// loopback (target p95 under 30 ms) beside the same query on raw sqlite3, the collection list of
// a 300-learner class for a fee other than the school fee (PDF included) and the merge of a
// 10,000-learner download.
#include "mesures.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/apprenants_reseau_screen.h"
#include "plateforme/horloge.h"
#include "plateforme/secrets.h"
#include "services/database_service.h"
#include "synchronisation/client_serveur_local.h"
#include "synchronisation/server_api.h"
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

constexpr int apprenants = 20'000;
constexpr int paiements = 200'000;
const QStringList frappes{"N", "No", "Nom", "Nom1", "Nom12", "Nom123", "Nom1234", "0", "08", "081", "M", "C3"};

struct Ecole {
    QTemporaryDir dossier;
    quint16 port = 0;
    QString cle;
    Ecole()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"devise", "USD"}, {"annee", "2025-2026"}});
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            for (int a = 0; a < apprenants; ++a)
                db.execute(QStringLiteral("INSERT INTO apprenants (nom, postnom, prenom, sexe, classe, section, optiona, code, iu, idm, id_suc, tot_frais, "
                                          "tel_tutaire, status) VALUES (?, ?, ?, ?, ?, 'SC', 'BIO', ?, ?, 'M1', 'S1', 500, ?, '0')"),
                           {QStringLiteral("Nom%1").arg(a), QStringLiteral("Post%1").arg(a % 311), QStringLiteral("Prenom%1").arg(a % 977),
                            a % 2 ? QStringLiteral("M") : QStringLiteral("F"), QStringLiteral("C%1").arg(a / 300),
                            QStringLiteral("MAT%1").arg(a, 6, 10, QLatin1Char('0')), QStringLiteral("IU%1").arg(a),
                            QStringLiteral("08%1").arg(a, 8, 10, QLatin1Char('0'))});
            for (int p = 0; p < paiements; ++p)
                db.execute(QStringLiteral("INSERT INTO ventes (iu, facture, barcode, id_categorie, operation, pv, tot_pv, devise, nature, date_operation, "
                                          "idm, id_suc, status) VALUES (?, ?, ?, ?, '2025-2026', 10, 10, 'USD', 'PAIEMENT FRAIS', '2025-10-01', 'M1', 'S1', 0)"),
                           {QStringLiteral("V%1").arg(p), QStringLiteral("FS%1").arg(p), QStringLiteral("MAT%1").arg(p % apprenants, 6, 10, QLatin1Char('0')),
                            p % 3 ? QStringLiteral("FRSC") : QStringLiteral("TRANS")});
            db.execute(QStringLiteral("INSERT INTO fraisAutres (code, nom, montant, idm, id_suc, status, iu) VALUES ('TRANS', 'Transport', 40, 'M1', 'S1', '0', 'F1')"));
        });
        QTcpServer libre;
        libre.listen(QHostAddress::LocalHost, 0);
        port = libre.serverPort();
        libre.close();
        qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
        QCoro::waitFor(ServeurLocal::instance().startServer(QStringLiteral("127.0.0.1")));
        cle = QCoro::waitFor(Secrets::lire(QString::fromLatin1(ServeurLocal::cleSecrete))).value_or(QString());
    }
};

Ecole& ecole()
{
    static Ecole e;
    return e;
}

void Frappe(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state) c.mesurer([&] { n = apprenants_reseau::rechercher(QStringLiteral("M1"), QStringLiteral("S1"), frappes[i++ % frappes.size()]).size(); });
    bench::rapporterP95(state, c, 30, n);
}

void FrappeBrute(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            const QByteArray motif = "%" + frappes[i++ % frappes.size()].toUtf8() + "%";
            n = bench::lignesBrutes("SELECT * FROM apprenants WHERE idm = ? AND id_suc = ? AND status = '0' AND (sexe LIKE ?3 OR postnom LIKE ?3 OR "
                                    "prenom LIKE ?3 OR code LIKE ?3 OR tel_mere LIKE ?3 OR tel_pere LIKE ?3 OR nom LIKE ?3 OR tel_tutaire LIKE ?3 OR "
                                    "section LIKE ?3 OR classe LIKE ?3 OR optiona LIKE ?3)",
                                    {"M1", "S1", motif});
        });
    bench::rapporterP95(state, c, 0, n);
}

void RouteListe(benchmark::State& state)
{
    Ecole& e = ecole();
    const QString adresse = QStringLiteral("http://127.0.0.1:%1").arg(e.port);
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            const QString chemin = QStringLiteral("/apprenants/M1/S1/") + client_serveur_local::segment(frappes[i++ % frappes.size()]);
            const ReponseServeurLocal r = QCoro::waitFor(client_serveur_local::appeler(adresse, e.cle, "GET", chemin));
            n = r.corps.size();
        });
    bench::rapporterP95(state, c, 30, n);
}

void RecouvrementAutreFrais(benchmark::State& state)
{
    ecole();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = rapportRecouvrementReseau("BIO", "SC", "C7", "0", "TRANS", "2025-2026").rangs.size(); });
    bench::rapporterP95(state, c, 0, n);
}

void FusionTelechargement(benchmark::State& state)
{
    ecole();
    QJsonArray data;
    for (int a = 0; a < 10'000; ++a)
        data.append(QJsonObject{{"code", QStringLiteral("MAT%1").arg(a * 2, 6, 10, QLatin1Char('0'))}, {"idm", "M1"}, {"id_suc", "S1"},
                                {"nom", QStringLiteral("Nom%1").arg(a * 2)}, {"prenom", "P"}, {"status", "0"}, {"tot_frais", 500}});
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = fusionnerApprenantsReseau(data); });
    bench::rapporterP95(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 30)));
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    enregistrer("serveur local, recherche à chaque frappe, 20 000 apprenants (cible p95 < 30 ms)", Frappe, 60);
    enregistrer("serveur local, recherche à chaque frappe, sqlite3 brut", FrappeBrute, 60);
    enregistrer("client, route /apprenants/ sur la boucle locale (cible p95 < 30 ms)", RouteListe, 60);
    enregistrer("recouvrement d'un autre frais, classe de 300 apprenants (lignes et PDF)", RecouvrementAutreFrais, 5);
    enregistrer("fusion d'un téléchargement de 10 000 apprenants", FusionTelechargement, 3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
