// An inventory's validation killed half-way through its lines in a child process, then run again
// on the same profile: the killed run kept the whole batches it committed and left the session
// open, and the second one moves every other counted product by its gap, writes no movement
// twice, counts the whole session in its figures and leaves it validated once. Its batches are
// counted in lines, so that where the kill falls is the same on any machine.
#include "fixture.h"
#include "inventaire/inventaire_service.h"
#include "plateforme/horloge.h"
#include "processus_enfant.h"
#include "services/database_service.h"
#include "services/ecriture_par_lots.h"
#include <atomic>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace test_arret_inventaire {

constexpr int nbProduits = 300;
constexpr int lignesParLot = 20;
// The kill falls in the eighth batch, at its tenth line: seven batches committed.
constexpr int ligneDeLArret = nbProduits / 2;

QString codeBarre(int i) { return QStringLiteral("80%1").arg(i, 6, 10, QLatin1Char('0')); }

class EnfantInventaire : public ZoltTest {
protected:
    // Products counted at 5 + i % 4 against their stock as the count screen shows it: for every
    // other one its journal's 20, for the others their cached 10, their journal not started.
    static double theorique(int i) { return i % 2 ? 20 : 10; }
    void semer(DatabaseService& db, const QString& code)
    {
        InventaireService s;
        db.transaction([&](Transaction& t) {
            for (int i = 0; i < nbProduits; ++i) {
                t.insert("produits", {{"produit", QStringLiteral("Produit %1").arg(i)}, {"barcode", codeBarre(i)}, {"pa", 2.0}, {"pv", 3.0},
                                      {"qte", 10.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}, {"etat", "ok"}});
                if (i % 2)
                    t.insert("entre_sorties", {{"barcode", codeBarre(i)}, {"operation", "Report initial"}, {"qte", 20.0}, {"status", "0"},
                                               {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", "2026-12-01"},
                                               {"iu", QStringLiteral("RI%1").arg(i)}, {"num", QStringLiteral("RI%1").arg(i)}, {"etat", "ok"}});
            }
        });
        for (int i = 0; i < nbProduits; ++i)
            attendre(s.sauverLigne(code, codeBarre(i), "S1", QStringLiteral("Produit %1").arg(i), 5 + i % 4, 2, theorique(i)));
    }
};
class ArretInventaire : public ArretEnfantTest {};

TEST_F(EnfantInventaire, DISABLED_Valide)
{
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_INVENTAIRE").isEmpty()) GTEST_SKIP() << "lancé par ArretInventaire";
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"internet_only", "non"}})
        prefs().setString(k, v);
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    QString code = db.db().scalaire("SELECT code FROM inventaires LIMIT 1").toString();
    if (code.isEmpty()) {
        code = attendre(InventaireService().creer("2026-12-18", "S1", ""));
        semer(db, code);
    }
    std::printf("AVANT=%d STATUT=%s\n", db.db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Inventaire'").toInt(),
                qPrintable(db.db().scalaire("SELECT statut FROM inventaires").toString()));
    std::fflush(stdout);
    EcritureParLots::fixerUnitesParLot(lignesParLot);
    if (qEnvironmentVariableIsSet("ZOLT_TEST_ARRET_INVENTAIRE")) {
        // Half of the lines written: it stops there for good, inside a batch.
        static std::atomic<int> vues{0};
        SqliteDb::observerPas([](const PasInstruction& m) {
            if (!m.sql.contains(QLatin1String("AND num = ?"))) return;
            if (++vues != ligneDeLArret) return;
            std::printf("DANS_LA_TRANSACTION\n");
            std::fflush(stdout);
            for (;;) ::pause();
        });
    }
    const QVariantMap r = attendre(InventaireService().valider(code, "S1"));
    std::printf("ECARTS=%d\n", r.value("nb_ecarts").toInt());
}

TEST_F(ArretInventaire, UneValidationTueeEnCoursAjusteChaqueProduitUneFoisALaReprise)
{
    QByteArray sortie;
    int code = -1;
    ASSERT_NO_FATAL_FAILURE(arreterPuisRelancer({"EnfantInventaire.DISABLED_Valide", "ZOLT_TEST_ENFANT_INVENTAIRE", "ZOLT_TEST_ARRET_INVENTAIRE"},
                                                sortie, code));
    ASSERT_EQ(code, 0) << sortie.toStdString();
    // The killed run kept its committed batches, the lines before the batch it stopped in, and
    // left the session open.
    const int debut = sortie.indexOf("AVANT=");
    ASSERT_GE(debut, 0) << sortie.toStdString();
    const int avant = sortie.mid(debut + 6, sortie.indexOf(' ', debut) - debut - 6).toInt();
    EXPECT_EQ(avant, (ligneDeLArret - 1) / lignesParLot * lignesParLot) << sortie.toStdString();
    EXPECT_TRUE(sortie.contains("STATUT=en_cours")) << sortie.toStdString();
    // Each product is adjusted: its count never equals its theoretical stock. The figures count
    // the movements of the cut run too.
    const int ajustables = nbProduits;
    EXPECT_TRUE(sortie.contains(QByteArray("ECARTS=") + QByteArray::number(ajustables))) << sortie.toStdString();

    sqlite3* db = ouvrirBaseEnfant(sortie);
    ASSERT_NE(db, nullptr) << sortie.toStdString();
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Inventaire'"), ajustables);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM (SELECT barcode FROM entre_sorties WHERE operation = 'Inventaire' GROUP BY barcode HAVING COUNT(*) > 1)"), 0);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM produits p JOIN inventaire_lignes l ON l.barcode = p.barcode WHERE ABS(p.qte - l.stock_compte) > 0.0001"), 0);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM inventaires WHERE statut = 'valide'"), 1);
    EXPECT_EQ(valeurSql(db, "SELECT nb_ecarts FROM inventaires"), ajustables);
    // The value of the gaps: the whole session's, as its lines give them, and as its movements hold them.
    EXPECT_NEAR(valeurSql(db, "SELECT valeur_ecart FROM inventaires"),
                valeurSql(db, "SELECT SUM((stock_compte - stock_theorique) * pa) FROM inventaire_lignes"), 1e-6);
    EXPECT_NEAR(valeurSql(db, "SELECT valeur_ecart FROM inventaires"),
                valeurSql(db, "SELECT SUM(qte * pa) FROM entre_sorties WHERE operation = 'Inventaire'"), 1e-6);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM entre_sorties e JOIN inventaire_lignes l ON l.barcode = e.barcode "
                            "WHERE e.operation = 'Inventaire' AND ABS(e.qte - (l.stock_compte - l.stock_theorique)) > 1e-9"),
              0);
    // Each product's opening balance is laid once too.
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM (SELECT barcode FROM entre_sorties WHERE operation = 'Report initial' GROUP BY barcode HAVING COUNT(*) > 1)"), 0);
    sqlite3_close(db);
}
}
