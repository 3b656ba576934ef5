// The long copies from the server, each at 5,000 received rows in fifty batches or more whatever
// the machine: the online mode's whole copy of the products (with the branch's opening balances
// rebuilt after it), and the server import's products step (unpaged) and sales step (pages of
// 2,000 rows). Each commits in short batches on the window's thread, so a writer of another
// process that asks for the lock every few milliseconds gets it between two batches and never
// waits long beside the copy's length; every row lands once, each product's stock is the server's,
// the totals the database keeps equal their rows, and the same download written again doubles
// nothing.
#include "catalogue/import_produits_service.h"
#include "outils_sync.h"
#include "services/dashboard_import_service.h"
#include "services/ecriture_par_lots.h"
#include "services/mirror_service.h"
#include "services/stock_service.h"
#include "sonde_verrou.h"
#include <QJsonObject>
#include <cmath>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

constexpr int lignesRecues = 5000;
constexpr int lignesParLot = 25;

struct CasImport {
    const char* nom;
    // What the server holds for the copy.
    void (*serveurTient)(demo::ServeurDemo& s);
    // The copy; false when it reported a failure.
    QCoro::Task<bool> (*copier)();
    // The rows the copy lands, and the key that tells them apart.
    const char* table;
    const char* condition;
    const char* cle;
    // The copy's units in a batch: a group of rows (sale lines with the stock of the products
    // they touched, products with their opening balances).
    int unitesParLot;
};

// Products of branch S1, each of its own barcode, with a stock the server counts (1 to 7).
void produitsServeur(demo::ServeurDemo& s) { demo::stockerLignes(s, "produits", "M1", produitsDuServeur(lignesRecues)); }

// Sale lines of another device, of a day of the year the import covers.
void ventesServeur(demo::ServeurDemo& s) { demo::stockerLignes(s, "ventes", "M1", ventesDUnAutreAppareil(lignesRecues, QStringLiteral("2026-06-01"))); }

QCoro::Task<bool> copieEnLigne()
{
    auto& p = PreferencesService::instance().init();
    p.setString("internet_only", "oui");
    // A whole copy each time, as after a day without one.
    p.remove(MirrorService::cleMaj("M1", "S1"));
    MirrorService::instance().reinitialiser();
    co_await MirrorService::instance().importProduitsDelta(true);
    p.setString("internet_only", "non");
    // The cursor is kept only once every row is written.
    co_return !p.texte(MirrorService::cleMaj("M1", "S1")).isEmpty();
}

QCoro::Task<bool> etapeImport(const char* libelle)
{
    for (const auto& e : DashboardImportService::_buildSteps({}))
        if (e.libelle == QLatin1String(libelle))
            co_return (co_await DashboardImportService::executer(e, DashboardImportService::contexte(QDate(2026, 1, 1), QDate(2026, 12, 31)))).ok;
    co_return false;
}

const CasImport cas[] = {
    {"copie_des_produits_en_ligne", produitsServeur, copieEnLigne, "produits", "idm = 'M1' AND id_suc = 'S1'", "barcode", 1},
    {"etape_produits_de_l_import", produitsServeur, [] { return etapeImport("Produits"); }, "produits", "idm = 'M1' AND id_suc = 'S1'", "barcode", 1},
    {"etape_ventes_de_l_import", ventesServeur, [] { return etapeImport("Ventes"); }, "ventes", "idm = 'M1' AND iu LIKE 'VR%'", "iu", 1},
};

void PrintTo(const CasImport& c, std::ostream* os) { *os << c.nom; }

class ImportsParLots : public SyncTest, public ::testing::WithParamInterface<CasImport> {
protected:
    // The copy run to its end.
    bool copierJusquAuBout()
    {
        bool ok = false, fini = false;
        std::exception_ptr erreur;
        auto enveloppe = [](QCoro::Task<bool> t, bool& r) -> QCoro::Task<> { r = co_await t; };
        executerEnBoucle(enveloppe(GetParam().copier(), ok), [&](std::exception_ptr e) {
            erreur = e;
            fini = true;
        });
        attendreQue([&] { return fini; }, 600000);
        if (erreur) std::rethrow_exception(erreur);
        return fini && ok;
    }
    double scalaire(const QString& sql) { return bdd().db().scalaire(sql).toDouble(); }
    int recues()
    {
        const CasImport& c = GetParam();
        return int(scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(QLatin1String(c.table), QLatin1String(c.condition))));
    }
    // What a second copy must leave as it found: the rows, the stock, the opening balances and
    // the takings per table.
    QString empreinte()
    {
        return bdd().db().scalaire(QStringLiteral("SELECT (SELECT COUNT(*) FROM ventes) || ':' || (SELECT COUNT(*) FROM produits) || ':' || "
                                                  "(SELECT TOTAL(qte) FROM produits) || ':' || (SELECT COUNT(*) FROM entre_sorties) || ':' || "
                                                  "(SELECT TOTAL(qte) FROM entre_sorties) || ':' || (SELECT TOTAL(montant) FROM recettes_courses)"))
            .toString();
    }
};

TEST_P(ImportsParLots, CinqMilleLignesRecuesLaissentLeVerrouAuxAutresEtNeDoublentRien)
{
    const CasImport& c = GetParam();
    c.serveurTient(serveur());

    EcritureParLots::fixerUnitesParLot(c.unitesParLot);
    bool copiee = false;
    const SondeVerrou::Bilan s = SondeVerrou::pendant(DatabaseService::instance().chemin(), [&] { copiee = copierJusquAuBout(); });
    ASSERT_TRUE(copiee);
    EXPECT_EQ(s.ecart(20), "") << s.resume();

    // Every row once.
    EXPECT_EQ(recues(), lignesRecues);
    EXPECT_EQ(int(scalaire(QStringLiteral("SELECT COUNT(DISTINCT %1) FROM %2 WHERE %3")
                               .arg(QLatin1String(c.cle), QLatin1String(c.table), QLatin1String(c.condition)))),
              lignesRecues);
    if (QLatin1String(c.table) == QLatin1String("produits")) {
        // Each product holds the server's stock, and its journal (one opening balance) says so.
        EXPECT_EQ(int(scalaire(QStringLiteral("SELECT COUNT(*) FROM produits WHERE idm = 'M1' AND qte <> CAST(substr(barcode, 2) AS INTEGER) % 7 + 1"))), 0);
        EXPECT_EQ(int(scalaire(QStringLiteral("SELECT COUNT(*) FROM entre_sorties WHERE idm = 'M1' AND operation = 'Report initial'"))), lignesRecues);
        EXPECT_EQ(scalaire(QStringLiteral("SELECT TOTAL(qte) FROM entre_sorties WHERE idm = 'M1' AND operation = 'Report initial'")),
                  scalaire(QStringLiteral("SELECT TOTAL(qte) FROM produits WHERE idm = 'M1'")));
    } else {
        // A line in ten was sold on a table, at 2 USD.
        EXPECT_EQ(scalaire(QStringLiteral("SELECT TOTAL(montant) FROM recettes_courses WHERE idm = 'M1' AND id_suc = 'S1' AND devise = 'USD'")),
                  2.0 * (lignesRecues / 10));
    }
    EXPECT_EQ(ecartsDesTotaux(), QString());

    // The same download written again: nothing doubles, no total moves.
    const QString avant = empreinte();
    ASSERT_TRUE(copierJusquAuBout());
    EXPECT_EQ(empreinte(), avant);
    EXPECT_EQ(ecartsDesTotaux(), QString());
}

INSTANTIATE_TEST_SUITE_P(Copies, ImportsParLots, ::testing::ValuesIn(cas), [](const auto& i) { return std::string(i.param.nom); });
}

namespace {
// Two writers of the same products at once: a spreadsheet import in a worker and the online
// mode's whole copy on the window's thread, each in short batches, each deciding from the file in
// the batch that writes a row. Whichever writes a product first, the other finds it: every barcode
// has one product row and at most one opening balance, and every stock equals its journal.
class DeuxEcrivainsDesProduits : public SyncTest {};

TEST_F(DeuxEcrivainsDesProduits, UnImportEtLaCopieEnLigneDesMemesProduitsLesEcriventUneFois)
{
    constexpr int n = lignesRecues;
    demo::stockerLignes(serveur(), "produits", "M1", produitsDuServeur(n));
    QList<LigneImport> feuille;
    for (int i = 0; i < n; ++i)
        feuille << ProduitsExcelService::parser({{QStringLiteral("Article %1").arg(i), "1", "2", "4", "Rayon", "1", "", "Produit",
                                                  QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), "USD"}})
                       .value(0);
    EcritureParLots::fixerUnitesParLot(lignesParLot);
    const qint64 base = EcritureParLots::lotsCommisDesTravaux();
    ProduitsExcelService service(bdd());
    auto import = service.importer(std::move(feuille), {});
    // The import well under way when the copy starts.
    attendreQue([&] { return EcritureParLots::lotsCommisDesTravaux() - base >= 2; }, 600000);
    const qint64 avantCopie = EcritureParLots::lotsCommisDesTravaux() - base;
    ASSERT_TRUE(attendre(copieEnLigne()));
    const qint64 pendantCopie = EcritureParLots::lotsCommisDesTravaux() - base - avantCopie;
    attendre(std::move(import));
    // The two met: the import committed batches while the copy ran.
    EXPECT_GT(pendantCopie, 0);

    auto& db = bdd().db();
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM produits WHERE idm = 'M1' AND id_suc = 'S1'").toInt(), n);
    EXPECT_EQ(db.scalaire("SELECT COUNT(DISTINCT barcode) FROM produits WHERE idm = 'M1' AND id_suc = 'S1'").toInt(), n);
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM (SELECT barcode FROM entre_sorties WHERE idm = 'M1' AND id_suc = 'S1' "
                          "AND operation = 'Report initial' GROUP BY barcode HAVING COUNT(*) > 1)")
                  .toInt(),
              0);
    QStringList ecarts;
    for (const auto& p : db.query("SELECT barcode, qte FROM produits WHERE idm = 'M1' AND id_suc = 'S1'"))
        if (std::abs(StockService::sommeJournal(db, p.value("barcode"), "S1", "M1", false) - p.value("qte").toDouble()) > 1e-6)
            ecarts << p.value("barcode").toString();
    EXPECT_EQ(ecarts.join(' '), QString());
    EXPECT_EQ(ecartsDesTotaux(), QString());
}
}
