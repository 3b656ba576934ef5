// A product's stock equals its journal after each road of the cash register that writes its sale
// lines (a scan, a quantity changed, a line taken out, the sale validated), then the validated
// line deleted from the sales history, compared through the one list of kept totals.
#include "historique/suppression_vente.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/schema/totaux_liste.h"
#include "test_caisse_fixture.h"
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

// Runs five cash register operations in a row on two products and, after each one, checks that no
// gap shows between the kept stock and its recomputed value, and that both stocks have the
// expected number. The steps share one database and one cart, so each starts from what the
// previous one left and their order matters. The clock stays fixed for the length of a test and is
// released before the base fixture is torn down.
class TotauxStockCaisse : public CaissierTest {
protected:
    void SetUp() override
    {
        CaissierTest::SetUp();
        prefs().setString("secteur", "PHARMACIE");
        Horloge::fixer(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    }
    void TearDown() override
    {
        Horloge::liberer();
        CaissierTest::TearDown();
    }
    static qint64 article(const QString& nom, const QString& code, double qte)
    {
        return bdd().insert("produits", {{"produit", nom}, {"barcode", code}, {"qte", qte}, {"pa", 50.0}, {"pv", 100.0}, {"nature", "Produit"}, {"devise", "FC"},
                                         {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"id_categorie", "CAT1"}});
    }
    static QVariantMap fiche(qint64 id) { return bdd().rawQuery("SELECT * FROM produits WHERE id = ?", {id}).value(0); }
    static double stock(qint64 id) { return bdd().db().scalaire("SELECT qte FROM produits WHERE id = ?", {id}).toDouble(); }
    // Gives one text line per gap, with the key, the kept value and the fresh one. No gap gives an
    // empty string, so a failed comparison prints the products that differ.
    static std::string ecartsStock()
    {
        std::string r;
        for (const auto& e : totaux::ecarts(bdd().db(), "produits.qte"))
            r += e.cle.toStdString() + " " + std::to_string(e.tenu) + " / " + std::to_string(e.frais) + "\n";
        return r;
    }
};

TEST_F(TotauxStockCaisse, EveryRoadOfTheRegisterLeavesTheStockEqualToItsJournal)
{
    const qint64 a = article("Paracetamol", "12345678", 10), b = article("Amoxicilline", "30000001", 5);
    // Call it only once the cart is filled: the total is read from the cart lines at that moment,
    // and the amount received is set equal to it.
    const auto vente = [] {
        VenteCaisse v;
        v.client = "Mama Tshala";
        v.telephone = "0812345678";
        v.devise = "FC";
        v.totalTtc = CaisseService::totaux(CaisseService::lignesPanier("U7", "M1", "S1"), 0, false).ttc;
        v.montantRecu = QString::number(v.totalTtc);
        return v;
    };
    // qa and qb are the stocks expected for the first and second product once faire has run.
    struct Route {
        const char* quoi;
        std::function<void()> faire;
        double qa, qb;
    };
    // The lambdas read fiche() and stock() when they run, not when the list is built. The second
    // step therefore passes a stock of 7 and an old quantity of 3, and a new quantity of 4 leaves
    // 7 + 3 - 4 = 6.
    const QList<Route> routes{
        {"un article scanné deux fois", [&] {
             CaisseService::ajouterLocal(fiche(a), 2);
             CaisseService::ajouterLocal(fiche(a), 1);
         },
         7, 5},
        {"sa quantité changée", [&] { CaisseService::modifierLocal(QString::number(a), false, 4, 0, 100, stock(a), 3); }, 6, 5},
        {"un second article, puis sa ligne retirée", [&] {
             // Two pieces take the stock from 5 to 3, then the quantity of 0 gives them back.
             CaisseService::ajouterLocal(fiche(b), 2);
             CaisseService::modifierLocal(QString::number(b), false, 0, 0, 100, stock(b), 2);
         },
         6, 5},
        {"la vente validée", [&] {
             // The scan alone lowers the stock from 5 to 4; validating must not take the piece a
             // second time.
             CaisseService::ajouterLocal(fiche(b), 1);
             EXPECT_FALSE(CaisseService::validerLocal(vente()).isEmpty());
         },
         6, 4},
        {"la ligne vendue supprimée de l'historique", [&] {
             // Validated lines have status '0'. Deleting this one returns its 4 pieces, 6 + 4 =
             // 10, and leaves the other product at 4.
             const qint64 id = bdd().db().scalaire("SELECT id FROM ventes WHERE id_produit = ? AND status = '0'", {a}).toLongLong();
             EXPECT_FALSE(SuppressionVente::supprimerLocale(bdd(), id, "M1", "S1", "Kasa").isEmpty());
         },
         10, 4},
    };
    for (const Route& r : routes) {
        r.faire();
        EXPECT_EQ(ecartsStock(), "") << r.quoi;
        EXPECT_DOUBLE_EQ(stock(a), r.qa) << r.quoi;
        EXPECT_DOUBLE_EQ(stock(b), r.qb) << r.quoi;
    }
}
}
