// The program closed in the middle of a long work, by its window, a SIGTERM or a Ctrl+C, in a child
// process that ends as the host does: its event loop ends, `Application::terminer`, then the exit
// handlers that destroy the statics the works use. The child counts its worker's batches (in
// units, so that the moment is the same on any machine) and, at the chosen batch's end, closes its
// window or tells its parent, which sends the signal; that worker goes on only once the end is
// asked. It must leave with status 0 within a wide margin, its work stopped at that batch's end
// with the batch kept, and the same work run again at the next start completes it once.
#include "abonnes/abonnes_import_export_service.h"
#include "catalogue/import_produits_service.h"
#include "demarrage/application.h"
#include "ecole/apprenants_excel_service.h"
#include "fixture.h"
#include "inventaire/inventaire_service.h"
#include "lignes_recues.h"
#include "plateforme/horloge.h"
#include "plateforme/signal_fin.h"
#include "processus_enfant.h"
#include "scripts_sync.h"
#include "services/dashboard_import_service.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_par_lots.h"
#include "services/stock_service.h"
#include "services/travail_en_fond.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <vector>

using namespace zolt;
using namespace zolt::test;

namespace test_fin_programme {

constexpr int nbInventaire = 300;
constexpr int nbApprenants = 1000;   // enrolled by groups of 100: a unit each
constexpr int nbAbonnes = 400;
constexpr int nbProduits = 600;
constexpr int nbReparation = 6000;   // slices of 2,000 products: a unit each
constexpr int nbTableur = 20000;     // a sheet's rows: its reading is cut, it commits nothing
constexpr int nbVentesRecues = 6000; // three pages of the server import's sales, by groups of 50: four to a batch

// The event loop turned until a task ends, for the seeding.
struct Attente : ZoltTest {
    using ZoltTest::attendre;
};

QString code(const char* prefixe, int i) { return QLatin1String(prefixe) + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }

// ---- The works, as the program runs them, on the child's side

void semerInventaire()
{
    auto& db = DatabaseService::instance();
    db.transaction([](Transaction& t) {
        for (int i = 0; i < nbInventaire; ++i)
            t.insert("produits", {{"produit", QStringLiteral("Compté %1").arg(i)}, {"barcode", code("81", i)}, {"pa", 2.0}, {"pv", 3.0}, {"qte", 10.0},
                                  {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}, {"etat", "ok"}});
    });
    InventaireService s;
    const QString session = Attente::attendre(s.creer("2026-12-18", "S1", ""));
    // Every count differs from the stock of 10: each line moves its product.
    for (int i = 0; i < nbInventaire; ++i)
        Attente::attendre(s.sauverLigne(session, code("81", i), "S1", QStringLiteral("Compté %1").arg(i), 5 + i % 4, 2, 10));
}
QCoro::Task<> validerInventaire()
{
    const QString session = bdd().db().scalaire("SELECT code FROM inventaires LIMIT 1").toString();
    co_await InventaireService().valider(session, "S1");
}

QCoro::Task<> importerApprenants()
{
    QList<ApprenantsExcelService::Ligne> l;
    for (int i = 0; i < nbApprenants; ++i) {
        ApprenantsExcelService::Ligne x;
        for (const QString& c : ApprenantsExcelService::cles()) x.insert(c, QString());
        x.insert("nom", QStringLiteral("Nom%1").arg(i));
        x.insert("postnom", "P");
        x.insert("prenom", QStringLiteral("Pre%1").arg(i));
        l << x;
    }
    ApprenantsExcelService s;
    co_await s.importer(std::move(l), "6B", {}, "", "");
}

QCoro::Task<> importerAbonnes()
{
    QList<QVariantMap> l;
    for (int i = 0; i < nbAbonnes; ++i)
        l << QVariantMap{{"nom", QStringLiteral("Abonné %1").arg(i)}, {"telephone", code("08", i)}, {"nombre_prestation", "2"},
                         {"cout_unit_prestation", "5"}, {"devise", "USD"}};
    co_await AbonnesService::insertAbonnesBulk(std::move(l), "S1");
}

QCoro::Task<> importerProduits()
{
    QList<LigneImport> l;
    for (int i = 0; i < nbProduits; ++i)
        l << ProduitsExcelService::parser({{QStringLiteral("Article %1").arg(i), "10", "12", "3", "Rayon", "1", "", "Produit", code("62", i), "USD"}}).value(0);
    ProduitsExcelService s(bdd());
    co_await s.importer(std::move(l), {});
}

// A sheet of products in the profile's folder, read and imported as the import screen does.
QString cheminTableur() { return QFileInfo(bdd().chemin()).dir().filePath(QStringLiteral("produits.csv")); }
void semerTableur()
{
    QFile f(cheminTableur());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray texte = "Produit,Prix d'Achat,Prix de Vente,Qté,Catégorie,Stock minimum,Date expiration,Nature,Code barre,Devise\n";
    for (int i = 0; i < nbTableur; ++i)
        texte += QStringLiteral("Feuille %1,10,12,3,Rayon,1,,Produit,%2,USD\n").arg(i).arg(code("64", i)).toUtf8();
    f.write(texte);
}
QCoro::Task<> importerTableur()
{
    QList<LigneImport> l = co_await ProduitsExcelService::lireFichier(cheminTableur());
    ProduitsExcelService s(bdd());
    co_await s.importer(std::move(l), {});
}

// The server import's sales step, on the window's thread: sale lines of another device of 500
// products here (BC0000 to BC0499, a stock of 20 each), twelve lines of each.
void semerVentesRecues() { produitsAvecJournal(bdd().db(), 500, 1, 20); }
QCoro::Task<> importerVentes()
{
    for (const auto& e : DashboardImportService::_buildSteps({}))
        if (e.libelle == QLatin1String("Ventes")) {
            const ResultatEtape r = co_await DashboardImportService::executer(e, DashboardImportService::contexte(QDate(2026, 1, 1), QDate(2026, 12, 31)));
            if (!r.ok) std::printf("ECHEC\n");
            co_return;
        }
}

// Products whose cached 99 their journal (an entry of 5, a sale of 2) contradicts: the start's
// repair, as the synchronisation starts it, sets each at 3.
void semerReparation()
{
    SqliteDb& db = bdd().db();
    db.exec("BEGIN");
    db.execute("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1) "
               "INSERT INTO produits (produit, barcode, qte, pa, pv, nature, idm, id_suc, status, etat) "
               "SELECT 'Réparé ' || i, printf('RP%07d', i), 99, 1, 2, 'Produit', 'M1', 'S1', '0', 'ok' FROM k",
               {nbReparation});
    db.execute("INSERT INTO entre_sorties (produit, barcode, qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
               "SELECT produit, barcode, 5, 'Entree', '0', idm, id_suc, 'E' || barcode, 'E' || barcode, '2026-01-02', 'ok' FROM produits "
               "WHERE barcode LIKE 'RP%'");
    db.execute("INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, status, nature, idm, id_suc, iu, date_operation, etat) "
               "SELECT produit, barcode, 2, 2, 4, '0', 'Produit', idm, id_suc, 'V' || barcode, '2026-01-03', 'ok' FROM produits "
               "WHERE barcode LIKE 'RP%'");
    db.exec("COMMIT");
}
QCoro::Task<> reparer()
{
    auto ecriture = ecrireEnFond(bdd().chemin(), [](Transaction& t, const RapportEcriture&) {
        return StockService::autoGuerison(t.db(), QStringLiteral("M1"), QStringLiteral("S1"), [&t] { t.pointDeLot(); });
    });
    co_await std::move(ecriture);
}

struct Travail {
    const char* nom;
    int unitesParLot;
    void (*semer)();
    QCoro::Task<> (*lancer)();
    // Its batches are committed on the window's thread (a download's), not by a worker.
    bool surLaFenetre = false;
};
const QList<Travail>& travaux()
{
    static const QList<Travail> t = {{"inventaire", 20, &semerInventaire, &validerInventaire},
                                     {"apprenants", 1, nullptr, &importerApprenants},
                                     {"abonnes", 20, nullptr, &importerAbonnes},
                                     {"produits", 20, nullptr, &importerProduits},
                                     {"reparation", 1, &semerReparation, &reparer},
                                     {"tableur", 200, &semerTableur, &importerTableur},
                                     {"ventes_recues", 4, &semerVentesRecues, &importerVentes, true}};
    return t;
}
const Travail* travail(const QString& nom)
{
    for (const Travail& t : travaux())
        if (nom == QLatin1String(t.nom)) return &t;
    return nullptr;
}

class EnfantFin : public ZoltTest {};

// Runs the works named in ZOLT_TEST_FIN_TRAVAUX (the first one counted) on the profile; with
// ZOLT_TEST_FIN_MODE set, the program ends at the end of the counted work's batch number
// ZOLT_TEST_FIN_APRES, by its window ("fenetre"), by a SIGTERM its parent sends ("sigterm") or by
// the SIGINT of a Ctrl+C, pressed twice ("sigint").
TEST_F(EnfantFin, DISABLED_Travaille)
{
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_FIN").isEmpty()) GTEST_SKIP() << "lancé par FinProgramme";
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"},
                                                      {"idsuc", "S1"},
                                                      {"id", "U7"},
                                                      {"nom", "Agent"},
                                                      {"email", "agent@zolt.cd"},
                                                      {"devise", "USD"},
                                                      {"annee", "2025-2026"},
                                                      {"secteur", "ECOLE"},
                                                      {"internet_only", "non"}})
        prefs().setString(k, v);
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    std::fflush(stdout);
    QList<const Travail*> lances;
    for (const QString& nom : qEnvironmentVariable("ZOLT_TEST_FIN_TRAVAUX").split(',')) {
        const Travail* t = travail(nom);
        ASSERT_NE(t, nullptr) << nom.toStdString();
        lances << t;
    }
    // The seeding, once: the run after the cut one finds it done.
    if (!prefs().getBool("seme").value_or(false)) {
        for (const Travail* t : lances)
            if (t->semer) t->semer();
        prefs().setBool("seme", true);
    }
    EcritureParLots::fixerUnitesParLot(lances.first()->unitesParLot);
    const QString mode = qEnvironmentVariable("ZOLT_TEST_FIN_MODE");
    if (mode.isEmpty()) {
        for (const Travail* t : lances) attendre(t->lancer());
        std::printf("FINI\n");
        return;
    }

    // The first worker that commits is the counted work's (it starts first); at the end of its
    // chosen batch it asks the end, and goes on only once the program has asked it.
    const int apres = qEnvironmentVariableIntValue("ZOLT_TEST_FIN_APRES");
    QMainWindow fenetre;
    fenetre.show();
    QApplication::setQuitOnLastWindowClosed(true);
    quitterSurSignalDeFin();
    QThread* ici = QThread::currentThread();
    static std::atomic<QThread*> compte{nullptr};
    static std::atomic<int> commits{0};
    // A work of the window's thread counts that thread's commits, and goes on at once: the end
    // comes between two of its batches, when its event loop turns.
    const bool surLaFenetre = lances.first()->surLaFenetre;
    SqliteDb::observerPas([ici, apres, mode, surLaFenetre, f = &fenetre](const PasInstruction& m) {
        if ((QThread::currentThread() == ici) != surLaFenetre || m.sql != QLatin1String("COMMIT")) return;
        QThread* attendu = nullptr;
        compte.compare_exchange_strong(attendu, QThread::currentThread());
        if (compte.load() != QThread::currentThread() || ++commits != apres) return;
        std::printf("FERMETURE\n");
        std::fflush(stdout);
        if (mode == QLatin1String("fenetre")) QMetaObject::invokeMethod(f, &QWidget::close, Qt::QueuedConnection);
        if (surLaFenetre) return;
        QElapsedTimer t;
        t.start();
        while (!finDuProgrammeDemandee() && t.elapsed() < 10000) QThread::msleep(1);
    });
    std::vector<QCoro::Task<>> taches;
    for (const Travail* t : lances) taches.push_back(t->lancer());
    // At the work's start, its first step under way in a worker (a sheet's reading commits
    // nothing): the end is asked once the event loop turns.
    if (apres == 0) {
        std::printf("FERMETURE\n");
        std::fflush(stdout);
        if (mode == QLatin1String("fenetre")) QMetaObject::invokeMethod(&fenetre, &QWidget::close, Qt::QueuedConnection);
    }
    const int code = QApplication::exec();
    // As the host's main: the works are stopped and waited for, then the statics go.
    Application::terminer();
    std::printf("SORTIE\n");
    std::fflush(stdout);
    std::exit(code);
}

// ---- The parent's side

struct Cas {
    const char* travaux;
    const char* mode;
    int apres;
    // The units the cut run leaves written, as the counted work counts them (-1: not counted).
    int laisses;
};

class FinProgramme : public ArretEnfantTest, public ::testing::WithParamInterface<Cas> {
protected:
    // The child run on the profile: its output, its end.
    struct Issue {
        QByteArray sortie;
        QProcess::ExitStatus statut = QProcess::CrashExit;
        int code = -1;
        qint64 apresFermetureMs = -1;   // from the moment it was told to end to its exit
    };
    Issue lancer(const Cas& c, bool couper)
    {
        const CasEnfant cas{"EnfantFin.DISABLED_Travaille", "ZOLT_TEST_ENFANT_FIN", "ZOLT_TEST_FIN_COUPE"};
        QList<QPair<QString, QString>> env{{"ZOLT_TEST_FIN_TRAVAUX", QString::fromLatin1(c.travaux)}};
        if (couper) env << qMakePair(QStringLiteral("ZOLT_TEST_FIN_MODE"), QString::fromLatin1(c.mode))
                        << qMakePair(QStringLiteral("ZOLT_TEST_FIN_APRES"), QString::number(c.apres));
        auto p = lancerEnfant(cas, profil(), serveur().url(), couper, env);
        Issue r;
        QElapsedTimer depuis;
        const bool fini = attendreQue([&] {
            r.sortie += p->readAll();
            if (!depuis.isValid() && r.sortie.contains("FERMETURE")) {
                depuis.start();
                if (QByteArray(c.mode) == "sigterm") ::kill(pid_t(p->processId()), SIGTERM);
                // An impatient user presses Ctrl+C again while the end runs: the same end.
                if (QByteArray(c.mode) == "sigint")
                    for (int i = 0; i < 2; ++i) ::kill(pid_t(p->processId()), SIGINT);
            }
            return p->state() == QProcess::NotRunning;
        }, 120000);
        if (!fini) {
            p->kill();
            p->waitForFinished(10000);
        }
        r.sortie += p->readAll();
        if (depuis.isValid()) r.apresFermetureMs = depuis.elapsed();
        r.statut = p->exitStatus();
        r.code = fini ? p->exitCode() : -1;
        return r;
    }
};

TEST_P(FinProgramme, SeFermeProprementPendantLeTravailQueLeDemarrageSuivantTermineUneFois)
{
    const Cas c = GetParam();
    // What the server holds for the downloads, sent by another device.
    if (QByteArray(c.travaux).split(',').contains("ventes_recues"))
        demo::stockerLignes(serveur(), "ventes", "M1", ventesDUnAutreAppareil(nbVentesRecues, QStringLiteral("2026-06-01")));
    const Issue coupe = lancer(c, true);
    ASSERT_TRUE(coupe.sortie.contains("FERMETURE")) << coupe.sortie.toStdString();
    EXPECT_EQ(coupe.statut, QProcess::NormalExit) << coupe.sortie.toStdString();
    EXPECT_EQ(coupe.code, 0) << coupe.sortie.toStdString();
    EXPECT_TRUE(coupe.sortie.contains("SORTIE")) << coupe.sortie.toStdString();
    // A batch's length and the close, on a loaded machine: far below this.
    EXPECT_GE(coupe.apresFermetureMs, 0);
    EXPECT_LT(coupe.apresFermetureMs, 20000) << coupe.sortie.toStdString();
    sqlite3* db = ouvrirBaseEnfant(coupe.sortie);
    ASSERT_NE(db, nullptr) << coupe.sortie.toStdString();
    const QByteArray travail = QByteArray(c.travaux).split(',').first();
    // The counted work stopped at the end of its chosen batch, that batch kept.
    const QMap<QByteArray, const char*> ecrits = {
        {"inventaire", "SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Inventaire'"},
        {"apprenants", "SELECT COUNT(*) FROM apprenants"},
        {"abonnes", "SELECT COUNT(*) FROM abonnes_service"},
        {"produits", "SELECT COUNT(*) FROM produits WHERE barcode LIKE '62%'"},
        {"reparation", "SELECT COUNT(*) FROM produits WHERE barcode LIKE 'RP%' AND ABS(qte - 3) < 0.0001"},
        {"tableur", "SELECT COUNT(*) FROM produits WHERE barcode LIKE '64%'"},
        {"ventes_recues", "SELECT COUNT(*) FROM ventes WHERE iu LIKE 'VR%'"}};
    const double avant = valeurSql(db, ecrits.value(travail));
    if (c.laisses >= 0 && c.apres > 0 && test_fin_programme::travail(QString::fromLatin1(travail))->surLaFenetre) {
        // A download's batches run on the window's thread: a batch whose rows a worker had
        // already handed over when the close was queued is written whole before the close is
        // read, so a busy machine may leave one batch more, never part of one nor all of them.
        const int parLot = c.laisses / c.apres;
        EXPECT_TRUE(avant == c.laisses || avant == c.laisses + parLot) << travail.toStdString() << " " << avant;
    } else if (c.laisses >= 0) {
        EXPECT_EQ(avant, c.laisses) << travail.toStdString();
    }
    sqlite3_close(db);

    const Issue suite = lancer(c, false);
    ASSERT_EQ(suite.code, 0) << suite.sortie.toStdString();
    ASSERT_TRUE(suite.sortie.contains("FINI")) << suite.sortie.toStdString();
    db = ouvrirBaseEnfant(suite.sortie);
    ASSERT_NE(db, nullptr);
    for (const QByteArray& t : QByteArray(c.travaux).split(',')) {
        SCOPED_TRACE(t.toStdString());
        if (t == "inventaire") {
            EXPECT_EQ(valeurSql(db, ecrits.value(t)), nbInventaire);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM (SELECT barcode FROM entre_sorties WHERE operation = 'Inventaire' GROUP BY barcode HAVING COUNT(*) > 1)"), 0);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM produits p JOIN inventaire_lignes l ON l.barcode = p.barcode WHERE ABS(p.qte - l.stock_compte) > 0.0001"), 0);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM inventaires WHERE statut = 'valide'"), 1);
        } else if (t == "apprenants") {
            EXPECT_EQ(valeurSql(db, ecrits.value(t)), nbApprenants);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT nom) FROM apprenants"), nbApprenants);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM inscriptions_ecole"), nbApprenants);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT matricule) FROM inscriptions_ecole"), nbApprenants);
        } else if (t == "abonnes") {
            EXPECT_EQ(valeurSql(db, ecrits.value(t)), nbAbonnes);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT nom) FROM abonnes_service"), nbAbonnes);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM prestation_abonnes"), 2 * nbAbonnes);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT iu) FROM prestation_abonnes"), 2 * nbAbonnes);
        } else if (t == "produits") {
            EXPECT_EQ(valeurSql(db, ecrits.value(t)), nbProduits);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT barcode) FROM produits WHERE barcode LIKE '62%'"), nbProduits);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM entre_sorties WHERE barcode LIKE '62%'"), nbProduits);
        } else if (t == "ventes_recues") {
            EXPECT_FALSE(suite.sortie.contains("ECHEC"));
            EXPECT_EQ(valeurSql(db, ecrits.value(t)), nbVentesRecues);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT iu) FROM ventes WHERE iu LIKE 'VR%'"), nbVentesRecues);
            // Each product sold twelve times once: 20 - 12, and its journal says so.
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM produits WHERE barcode LIKE 'BC%' AND ABS(qte - 8) > 0.0001"), 0);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM produits p WHERE barcode LIKE 'BC%' AND ABS(p.qte - (SELECT TOTAL(qte) FROM entre_sorties e "
                                    "WHERE e.barcode = p.barcode AND e.status = '0') + (SELECT TOTAL(qte) FROM ventes v WHERE v.barcode = p.barcode "
                                    "AND v.status = '0')) > 0.0001"),
                      0);
            // A line in ten was sold on a table, at 2 USD.
            EXPECT_EQ(valeurSql(db, "SELECT TOTAL(montant) FROM recettes_courses WHERE idm = 'M1' AND devise = 'USD'"), 2.0 * (nbVentesRecues / 10));
        } else if (t == "tableur") {
            EXPECT_EQ(valeurSql(db, ecrits.value(t)), nbTableur);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT barcode) FROM produits WHERE barcode LIKE '64%'"), nbTableur);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM entre_sorties WHERE barcode LIKE '64%'"), nbTableur);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM produits WHERE barcode LIKE '64%' AND ABS(qte - 3) > 0.0001"), 0);
        } else if (t == "reparation") {
            EXPECT_EQ(valeurSql(db, ecrits.value(t)), nbReparation);
            EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM (SELECT barcode FROM entre_sorties WHERE barcode LIKE 'RP%' AND operation = 'Report initial' "
                                    "GROUP BY barcode HAVING COUNT(*) > 1)"),
                      0);
        }
    }
    sqlite3_close(db);
}

// Each work cut at a few moments, by the window, a SIGTERM or a Ctrl+C; an import beside a validation.
INSTANTIATE_TEST_SUITE_P(Travaux, FinProgramme,
                         ::testing::Values(Cas{"inventaire", "fenetre", 2, 2 * 20}, Cas{"inventaire", "sigterm", 9, 9 * 20},
                                           Cas{"apprenants", "sigterm", 3, 3 * 100}, Cas{"abonnes", "fenetre", 5, 5 * 20},
                                           Cas{"produits", "fenetre", 1, 1 * 20}, Cas{"produits", "sigterm", 20, 20 * 20},
                                           Cas{"reparation", "sigterm", 3, -1}, Cas{"produits,inventaire", "fenetre", 3, -1},
                                           // Ctrl+C in the terminal that started the program.
                                           Cas{"inventaire", "sigint", 5, 5 * 20}, Cas{"apprenants", "sigint", 4, 4 * 100},
                                           Cas{"produits,inventaire", "sigint", 4, -1}, Cas{"ventes_recues", "sigint", 20, -1},
                                           // Closed while the sheet is read: nothing is written; by a SIGTERM the
                                           // reading may have ended before it arrives.
                                           Cas{"tableur", "fenetre", 0, 0}, Cas{"tableur", "sigterm", 0, -1},
                                           // Closed during the server import's second and third pages of sales.
                                           Cas{"ventes_recues", "fenetre", 15, 15 * 200}, Cas{"ventes_recues", "sigterm", 25, -1}),
                         [](const ::testing::TestParamInfo<Cas>& i) {
                             return QString::fromLatin1(i.param.travaux).replace(',', '_').toStdString() + "_" + i.param.mode + "_" +
                                    std::to_string(i.param.apres);
                         });
}
