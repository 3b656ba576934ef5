// A products sheet imported in a child process killed half-way, then the same sheet imported
// again on the same profile: the killed run kept the whole batches it committed, and the second
// one completes the import without doubling a product (by its barcode) or a movement (by its
// key), reporting the products already there as ignored.
#include "catalogue/import_produits_service.h"
#include "fixture.h"
#include "processus_enfant.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include "services/ecriture_par_lots.h"
#include <QFile>
#include <atomic>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace test_arret_import_produits {

constexpr int nbLignes = 3000;
constexpr int arretA = 2000;

class EnfantImportProduits : public ZoltTest {};
class ArretImportProduits : public ArretEnfantTest {};

TEST_F(EnfantImportProduits, DISABLED_Importe)
{
    const QString profil = entrerDansLeProfil("ZOLT_TEST_ENFANT_IMPORT_PRODUITS");
    if (profil.isEmpty()) GTEST_SKIP() << "lancé par ArretImportProduits";
    for (auto [k, v] : QList<QPair<QString, QString>>{
             {"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Amani"}, {"email", "amani@ex.cd"}, {"id", "U7"}, {"devise", "USD"}, {"internet_only", "non"}})
        prefs().setString(k, v);
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    // The same sheet for both runs; one row in ten without a barcode, which the import makes.
    const QString feuille = profil + QStringLiteral("/produits.csv");
    if (!QFile::exists(feuille)) {
        QFile f(feuille);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Produit;Prix d'Achat;Prix de Vente;Qté;Catégorie;Stock minimum;Date expiration;Nature;Code barre;Devise\n");
        for (int i = 0; i < nbLignes; ++i)
            f.write(QStringLiteral("Article %1;10;12;%2;Rayon %3;2;;Produit;%4;USD\n")
                        .arg(i)
                        .arg(1 + i % 5)
                        .arg(i % 7)
                        .arg(i % 10 == 0 ? QString() : QStringLiteral("61%1").arg(i, 8, 10, QLatin1Char('0')))
                        .toUtf8());
    }
    std::printf("AVANT=%d\n", db.db().scalaire("SELECT COUNT(*) FROM produits").toInt());
    std::fflush(stdout);
    // Batches of 100 rows on any machine: the run that stops has committed the first 19 of them.
    EcritureParLots::fixerUnitesParLot(100);
    if (qEnvironmentVariableIsSet("ZOLT_TEST_ARRET_IMPORT_PRODUITS")) {
        static std::atomic<int> vues{0};
        SqliteDb::observerPas([](const PasInstruction& m) {
            if (!m.sql.startsWith(QLatin1String("INSERT")) || !m.sql.contains(QLatin1String("entre_sorties"))) return;
            if (++vues != arretA) return;
            std::printf("DANS_LA_TRANSACTION\n");
            std::fflush(stdout);
            for (;;) ::pause();
        });
    }
    QList<LigneImport> lignes = attendre(ProduitsExcelService::lireFichier(feuille));
    ProduitsExcelService service(db);
    const ResultatImport r = attendre(service.importer(std::move(lignes), {}));
    std::printf("IMPORTES=%d IGNORES=%d\n", r.imported, r.ignored);
}

int valeurApres(const QByteArray& sortie, const QByteArray& nom)
{
    const int debut = sortie.indexOf(nom + '=');
    if (debut < 0) return -1;
    int fin = debut + nom.size() + 1;
    while (fin < sortie.size() && std::isdigit(uchar(sortie.at(fin)))) ++fin;
    return sortie.mid(debut + nom.size() + 1, fin - debut - nom.size() - 1).toInt();
}

TEST_F(ArretImportProduits, LaMemeFeuilleImporteeApresUnArretCompleteLImportSansDoublon)
{
    QByteArray sortie;
    int code = -1;
    ASSERT_NO_FATAL_FAILURE(arreterPuisRelancer(
        {"EnfantImportProduits.DISABLED_Importe", "ZOLT_TEST_ENFANT_IMPORT_PRODUITS", "ZOLT_TEST_ARRET_IMPORT_PRODUITS"}, sortie, code));
    ASSERT_EQ(code, 0) << sortie.toStdString();
    // Whole batches were kept, short of the one the import stopped in.
    const int avant = valeurApres(sortie, "AVANT");
    EXPECT_EQ(avant, arretA - 100) << sortie.toStdString();
    // The second run reports what the first wrote as already there, and writes the rest.
    EXPECT_EQ(valeurApres(sortie, "IGNORES"), avant) << sortie.toStdString();
    EXPECT_EQ(valeurApres(sortie, "IMPORTES"), nbLignes - avant) << sortie.toStdString();

    sqlite3* db = ouvrirBaseEnfant(sortie);
    ASSERT_NE(db, nullptr) << sortie.toStdString();
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM produits"), nbLignes);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT barcode) FROM produits"), nbLignes);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT produit) FROM produits"), nbLignes);
    // One opening movement per product, each under a key of its own, carrying the product's stock.
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM entre_sorties"), nbLignes);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT num) FROM entre_sorties"), nbLignes);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM (SELECT barcode FROM entre_sorties GROUP BY barcode HAVING COUNT(*) > 1)"), 0);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM produits p WHERE ABS(p.qte - (SELECT SUM(e.qte) FROM entre_sorties e WHERE e.barcode = p.barcode)) > 0.0001"), 0);
    // Each category once, whichever run made it.
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM categories"), 7);
    sqlite3_close(db);
}
}
