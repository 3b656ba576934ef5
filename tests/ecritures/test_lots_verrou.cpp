// Each long work of the program (the spreadsheet imports of products, learners and subscribers,
// an inventory's validation, the margin recompute) in a hundred batches or more, counted so on any
// machine, with a writer of another process asking for the write lock every two milliseconds: it
// gets the lock many times in the middle of the work, and never waits as long as a quarter of
// the work. Written in one transaction, the work would let it in not once and keep it waiting
// for nearly all of it.
#include "abonnes/abonnes_import_export_service.h"
#include "catalogue/import_produits_service.h"
#include "ecole/apprenants_excel_service.h"
#include "fixture.h"
#include "inventaire/inventaire_service.h"
#include "plateforme/horloge.h"
#include "profil/marge_commerciale.h"
#include "services/database_service.h"
#include "services/ecriture_par_lots.h"
#include "services/sqlite_db.h"
#include <qcoro/qcorofuture.h>
#include "sonde_verrou.h"
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace test_lots_verrou {

// A long road: what it needs written first, then the work itself, which answers how many rows it
// wrote.
struct Route {
    const char* nom;
    std::function<void()> semer;
    std::function<int()> lancer;
    const char* compte;   // the rows it must have written
    int attendu;
    // Units of the work per batch (0: the work cuts its batches itself).
    int unitesParLot;
};

class LotsVerrou : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"},      {"idsuc", "S1"},          {"nom", "Amani"},
                                                          {"email", "a@ex.cd"}, {"id", "U7"},           {"devise", "USD"},
                                                          {"internet_only", "non"}, {"annee", "2025-2026"}})
            prefs().setString(k, v);
    }
    static QList<Route> routes();
};

// Each road in two hundred batches, but the learners' (a unit is a hundred learners: 80 batches)
// and the margin's (groups of a hundred products of its own: 100).
constexpr int nbProduits = 4000;
constexpr int nbApprenants = 8000;
constexpr int nbAbonnes = 2000;
constexpr int nbComptes = 400;
constexpr int nbMouvements = 40000;
constexpr int nbMarge = 10000;

QString inventaire;

QList<Route> LotsVerrou::routes()
{
    return {
        {"import de produits", [] {},
         [] {
             QList<LigneImport> l;
             for (int i = 0; i < nbProduits; ++i)
                 l << ProduitsExcelService::parser({{QStringLiteral("Article %1").arg(i), "10", "12", "3", QStringLiteral("Rayon %1").arg(i % 9), "1", "",
                                                     "Produit", QStringLiteral("62%1").arg(i, 8, 10, QLatin1Char('0')), "USD"}})
                          .value(0);
             ProduitsExcelService s(bdd());
             return attendre(s.importer(std::move(l), {})).imported;
         },
         "SELECT COUNT(*) FROM produits WHERE barcode LIKE '62%'", nbProduits, 20},
        {"import d'apprenants", [] {},
         [] {
             QList<ApprenantsExcelService::Ligne> l;
             for (int i = 0; i < nbApprenants; ++i)
                 l << ApprenantsExcelService::Ligne{{"nom", QStringLiteral("Nom%1").arg(i)}, {"postnom", "P"}, {"prenom", QStringLiteral("Pre%1").arg(i)},
                                                    {"sexe", "M"}};
             ApprenantsExcelService s;
             return attendre(s.importer(std::move(l), "6e", {}, "", "")).value("imported");
         },
         "SELECT COUNT(*) FROM apprenants", nbApprenants, 1},
        {"import d'abonnés", [] {},
         [] {
             QList<QVariantMap> l;
             for (int i = 0; i < nbAbonnes; ++i)
                 l << QVariantMap{{"nom", QStringLiteral("Abonné %1").arg(i)}, {"telephone", QStringLiteral("08%1").arg(i)}, {"nombre_prestation", "1"},
                                  {"cout_unit_prestation", "5"}, {"devise", "USD"}};
             return attendre(AbonnesService::insertAbonnesBulk(std::move(l), "S1")).abonnes;
         },
         "SELECT COUNT(*) FROM abonnes_service", nbAbonnes, 10},
        {"validation d'inventaire",
         [] {
             SqliteDb& db = bdd().db();
             db.exec("BEGIN");
             db.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                        "INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature, etat, iu) "
                        "SELECT 'Compté ' || i, 'INV' || i, 2, 3, 10, 'M1', 'S1', '0', 'Produit', 'ok', 'PI' || i FROM n",
                        {nbComptes});
             // The journal of a shop: many movements over every product.
             db.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                        "INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc, date_operation, iu, num, etat) "
                        "SELECT 'INV' || (i % ?), CASE WHEN i % 3 = 0 THEN 'Sortie' ELSE 'Entree' END, 1, '0', 'M1', 'S1', '2026-01-01', "
                        "'MV' || i, 'MV' || i, 'ok' FROM n",
                        {nbMouvements, nbComptes});
             db.exec("COMMIT");
             InventaireService s;
             inventaire = attendre(s.creer("2026-12-18", "S1", ""));
             for (int i = 0; i < nbComptes; ++i)
                 attendre(s.sauverLigne(inventaire, QStringLiteral("INV%1").arg(i), "S1", QStringLiteral("Compté %1").arg(i), 1000 + i, 2, 10));
         },
         [] { return attendre(InventaireService().valider(inventaire, "S1")).value("nb_ecarts").toInt(); },
         "SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Inventaire'", nbComptes, 2},
        {"marge commerciale",
         [] {
             bdd().db().execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                                "INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature, etat, iu) "
                                "SELECT 'Marge ' || i, 'MG' || i, 100, 100, 2, 'M2', 'S2', '0', 'Produit', 'ok', 'PM' || i FROM n",
                                {nbMarge});
         },
         [] { return attendre(MargeCommerciale::appliquer(&bdd(), "M2", "S2", 20)).misAJour; },
         "SELECT COUNT(*) FROM produits WHERE idm = 'M2' AND pv = 120", nbMarge, 0},
    };
}

TEST_F(LotsVerrou, UnAutreProcessusObtientLeVerrouAuMilieuDUnLongTravailEtNAttendJamaisLeQuartDuTravail)
{
    for (const Route& r : routes()) {
        SCOPED_TRACE(r.nom);
        r.semer();
        // The copy of the log the seeding grew is over before the work starts: it is the work's
        // own hold on the lock that is measured.
        attendre([]() -> QCoro::Task<> { co_await SqliteDb::copierJournal(bdd().chemin()); }());
        EcritureParLots::fixerUnitesParLot(r.unitesParLot);
        int ecrites = -1;
        const SondeVerrou::Bilan b = SondeVerrou::pendant(bdd().chemin(), [&] { ecrites = r.lancer(); });
        EcritureParLots::fixerUnitesParLot(0);
        EXPECT_EQ(b.ecart(20), "") << b.resume();
        EXPECT_EQ(ecrites, r.attendu);
        EXPECT_EQ(bdd().db().scalaire(QString::fromLatin1(r.compte)).toInt(), r.attendu);
    }
}
}
