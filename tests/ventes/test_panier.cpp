// The cart writer: lines, opening balance, lots and stock written together or not at all, and
// the cart's figures read back.
#include "panier_fixture.h"

using namespace zolt;
using namespace zolt::test;

namespace {

// Runs the functions of Panier against the test database and judges them by the rows left behind:
// produit() inserts a product and returns its id, fiche() gives the product row handed to an add,
// and lignesDe(), stock() and reports() read the outcome back. Preferences are shared state that
// several tests switch, so a preference must be set before the call it is meant to govern.
// Expected stocks follow one rule, opening quantity minus the pieces on the product's sale lines.
class PanierTest : public AvecPanier {};

// Adds the same product twice. The first add inserts the line and one opening entry; the second
// finds that line, adds to it and leaves the entry count at 1.
TEST_F(PanierTest, ATapWritesTheLineTheOpeningBalanceAndTheNewStockThenGrowsTheSameLine)
{
    // The purchase price of 600 and selling price of 1 000 expected below are not passed here.
    // They come from the fixture's defaults, so changing those defaults breaks the totals.
    const qint64 id = produit("Savon", "600100", 10, {{"tva", 16.0}, {"remise", 50.0}, {"qte_par_gros", 12.0}});
    auto r = Panier::ajouter(fiche(id), 2, ctx(), droits());
    EXPECT_FALSE(r.etaitAuPanier);
    // Must stop the test when empty, because the next line dereferences the optional.
    ASSERT_TRUE(r.nouveauStock);
    EXPECT_DOUBLE_EQ(*r.nouveauStock, 8);
    EXPECT_DOUBLE_EQ(stock(id), 8);
    EXPECT_EQ(reports("600100"), 1);
    Lignes l = lignesDe(id);
    ASSERT_EQ(l.size(), 1);
    // This reference points into l, so v must not be read once l is reassigned after the second
    // add.
    const QVariantMap& v = l.first();
    // The product's discount is per piece, 50 x 2 = 100. The tax is a percentage of the total
    // before discount: 16 % of 2 000 = 320, where taxing the discounted 1 900 would give 304.
    const QList<QPair<const char*, QVariant>> attendu{
        {"produit", "Savon"}, {"qte", 2.0}, {"qte_vente", 2.0}, {"pa", 600.0}, {"pv", 1000.0}, {"mois", "03"},
        {"annee", "2026"}, {"id_categorie", "C1"}, {"facture", "7"}, {"date_operation", "2026-03-05"},
        {"remise", 100.0}, {"tva", 320.0}, {"user", "Kasa Mbuyi"}, {"status", "3"}, {"idm", "M1"}, {"id_suc", "S1"},
        {"tot_pa", 1200.0}, {"tot_pv", 2000.0}, {"mode_paiement", "Cash"}, {"operation", "Sortie"},
        {"id_user", "kasa@boutique.cd"}, {"barcode", "600100"}, {"nature", "Produit"}, {"controle_stock", "oui"},
        {"vendre_sans_stock", "non"}, {"vente_stock_insuffisant", "non"}, {"devise", "FC"}, {"qte_par_gros", 12.0},
        {"unite_vente", "detail"}, {"pv_gros", 1000.0}, {"numero_lot", ""}, {"date_expiration", ""}};
    // Comparing as text lets 2.0 match a column that comes back as the integer 2. A NULL column
    // also reads as empty text, so the lot and expiry columns may hold NULL or "".
    for (const auto& [col, val] : attendu) EXPECT_EQ(v.value(col).toString(), val.toString()) << col;
    EXPECT_TRUE(v.value("iu").toString().startsWith("VEK7")) << v.value("iu").toString().toStdString();

    r = Panier::ajouter(fiche(id), 1, ctx(), droits());
    EXPECT_TRUE(r.etaitAuPanier);
    l = lignesDe(id);
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l.first().value("qte").toDouble(), 3);
    EXPECT_DOUBLE_EQ(l.first().value("tot_pv").toDouble(), 3000);
    // The discount follows the grown quantity, 50 x 3 = 150, instead of staying at the 100 of the
    // first add.
    EXPECT_DOUBLE_EQ(l.first().value("remise").toDouble(), 150);
    EXPECT_DOUBLE_EQ(stock(id), 7);
    EXPECT_EQ(reports("600100"), 1);
}

// The quantity added is counted in pieces even when the line is sold in packs: the line's own unit
// turns the new piece total back into packs.
TEST_F(PanierTest, ARepeatAddKeepsTheLinesOwnPriceAndUnit)
{
    const qint64 id = produit("Eau", "600200", 100, {{"qte_par_gros", 12.0}});
    Panier::ajouter(fiche(id), 1, ctx(), droits());
    // The line was edited to two packs of 12 at 9 000 each.
    bdd().execute("UPDATE ventes SET qte = 24, qte_vente = 2, pv = 9000, tot_pv = 18000, pa = 7200, tot_pa = 14400, unite_vente = 'gros'");
    // 24 + 12 = 36 pieces, which at 12 to a pack is 3 packs, and 3 x 9 000 = 27 000. Going back to
    // the product's piece price of 1 000 would give 36 000.
    Panier::ajouter(fiche(id), 12, ctx(), droits());
    const QVariantMap v = lignesDe(id).value(0);
    EXPECT_DOUBLE_EQ(v.value("qte").toDouble(), 36);
    EXPECT_DOUBLE_EQ(v.value("qte_vente").toDouble(), 3);
    EXPECT_DOUBLE_EQ(v.value("pv").toDouble(), 9000);
    EXPECT_DOUBLE_EQ(v.value("tot_pv").toDouble(), 27000);
    EXPECT_EQ(v.value("unite_vente").toString(), "gros");
    // The stock is recomputed from the sale lines, 100 - 36 = 64. The direct UPDATE did not touch
    // the stock, so merely taking 12 off the 99 left by the first add would give 87.
    EXPECT_DOUBLE_EQ(stock(id), 64);
}

TEST_F(PanierTest, TheStockRuleDecidesTheOpeningBalanceAndTheRecompute)
{
    // One combination of nature and stock preference; etapes says whether the opening entry and
    // the stock recompute are expected to happen.
    struct Cas {
        const char* nom;
        const char* nature;
        const char* sansStock;
        bool etapes;
    };
    const Cas cas[] = {
        {"produit", "Produit", "non", true},
        {"produit vendu sans stock", "Produit", "oui", false},
        {"service", "Service", "non", false},
        {"autre nature", "Bien", "non", false},
    };
    int n = 0;
    for (const Cas& c : cas) {
        prefs().setString("vendre_sans_stock", c.sansStock);
        // A new barcode per case, 701 to 704, keeps the count of opening entries apart from those
        // of the earlier products.
        const QString bc = QString("70%1").arg(++n);
        const qint64 id = produit(c.nom, bc, 5, {{"nature", c.nature}});
        const auto r = Panier::ajouter(fiche(id), 1, ctx(), droits());
        // The optional stays empty when no recompute took place, so a caller can tell "stock not
        // managed" from a new stock of 0.
        EXPECT_EQ(r.nouveauStock.has_value(), c.etapes) << c.nom;
        EXPECT_EQ(reports(bc), c.etapes ? 1 : 0) << c.nom;
        EXPECT_DOUBLE_EQ(stock(id), c.etapes ? 4 : 5) << c.nom;
        // The line records the preference itself, not the outcome of the rule: the service is sold
        // without touching stock, yet its line says "non".
        EXPECT_EQ(lignesDe(id).value(0).value("vendre_sans_stock").toString(), c.sansStock == QString("oui") ? "oui" : "non") << c.nom;
    }
}

TEST_F(PanierTest, LotsSplitTheQuantityAndARepeatGrowsEachLotsOwnLine)
{
    prefs().setString("gerer_les_produits_avec_date_expiration", "oui");
    const qint64 id = produit("Sirop", "600300", 12);
    QString ordreVu;
    // A stock of -1 cannot come from the product, so the check below fails if the reader was not
    // called.
    double stockVu = -1;
    Panier::Options o;
    // Stands in for the lot reader and notes what it is given. It puts up to 2 pieces in lot A and
    // the rest in B, so 3 pieces become 2 and 1.
    o.lots = [&](Transaction&, const QString&, const QString&, const QString&, double stock, const QString& ordre, double q) {
        ordreVu = ordre;
        stockVu = stock;
        return QList<PartLot>{{"A", "2026-04-01", std::min(q, 2.0)}, {"B", "2026-09-01", q - std::min(q, 2.0)}};
    };
    auto r = Panier::ajouter(fiche(id), 3, ctx(), droits(), o);
    EXPECT_EQ(ordreVu, "croissant");
    // The reader sees the stock as it was before this sale, 12 and not 9.
    EXPECT_DOUBLE_EQ(stockVu, 12);
    Lignes l = lignesDe(id);
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("numero_lot").toString(), "A");
    EXPECT_EQ(l[0].value("date_expiration").toString(), "2026-04-01");
    EXPECT_DOUBLE_EQ(l[0].value("qte").toDouble(), 2);
    EXPECT_DOUBLE_EQ(l[0].value("tot_pv").toDouble(), 2000);
    EXPECT_EQ(l[1].value("numero_lot").toString(), "B");
    EXPECT_DOUBLE_EQ(l[1].value("qte").toDouble(), 1);
    // Two lines written by one add still need distinct iu values.
    EXPECT_NE(l[0].value("iu"), l[1].value("iu"));
    EXPECT_DOUBLE_EQ(stock(id), 9);

    prefs().setString("ordre_lots_vente", "decroissant");
    // The reader is handed the 3 pieces of this add, not the cart's total of 6: A grows by 2 to 4
    // and B by 1 to 2. Splitting 6 would have given 2 and 4.
    Panier::ajouter(fiche(id), 3, ctx(), droits(), o);
    EXPECT_EQ(ordreVu, "decroissant");
    l = lignesDe(id);
    ASSERT_EQ(l.size(), 2);
    EXPECT_DOUBLE_EQ(l[0].value("qte").toDouble(), 4);
    EXPECT_DOUBLE_EQ(l[1].value("qte").toDouble(), 2);

    // Without expiry management the reader is not asked.
    prefs().setString("gerer_les_produits_avec_date_expiration", "non");
    // Clears the order noted by the previous add, which would otherwise look like a new call.
    ordreVu.clear();
    Panier::ajouter(fiche(id), 1, ctx(), droits(), o);
    EXPECT_TRUE(ordreVu.isEmpty());
    // The piece sold without a lot gets a third line; it is not added to the line of A or B.
    EXPECT_EQ(lignesDe(id).size(), 3);
}

TEST_F(PanierTest, AFailureInsideTheTransactionLeavesNothingBehind)
{
    prefs().setString("gerer_les_produits_avec_date_expiration", "oui");
    const qint64 id = produit("Sirop", "600400", 12);
    Panier::Options o;
    // The insert goes through the add's own transaction before the throw, so the count of 0 below
    // proves a rollback and not just an early exit. The return type is spelled out because a body
    // that only throws would be deduced as void.
    o.lots = [](Transaction& t, const QString&, const QString&, const QString&, double, const QString&, double) -> QList<PartLot> {
        t.execute("INSERT INTO ventes (produit, status, idm, id_suc, facture, id_produit) VALUES ('x', '3', 'M1', 'S1', '7', '999')");
        throw std::runtime_error("disque plein");
    };
    EXPECT_THROW(Panier::ajouter(fiche(id), 2, ctx(), droits(), o), std::runtime_error);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 0);
    EXPECT_EQ(reports("600400"), 0);
    EXPECT_DOUBLE_EQ(stock(id), 12);

    QVariantMap sansId = fiche(id);
    // An id that is not a number and an infinite quantity are refused with an exception, and
    // neither leaves a line.
    sansId["id"] = "abc";
    EXPECT_THROW(Panier::ajouter(sansId, 1, ctx(), droits()), std::runtime_error);
    EXPECT_THROW(Panier::ajouter(fiche(id), std::numeric_limits<double>::infinity(), ctx(), droits()), std::runtime_error);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 0);
}

// An edit sets the quantity, it does not add to it. Price and discount are given per unit sold,
// here per pack.
TEST_F(PanierTest, AnEditRewritesTheProductsLinesInItsUnitAndZeroTakesItOut)
{
    const qint64 id = produit("Eau", "600500", 100, {{"qte_par_gros", 12.0}, {"tva", 10.0}});
    Panier::ajouter(fiche(id), 1, ctx(), droits());
    Panier::Modification m;
    m.quantite = 2;
    m.remise = 100;
    m.prix = 9000;
    m.gros = true;
    // 2 packs of 12 make 24 pieces, the purchase price becomes 600 x 12 = 7 200, the total 2 x 9
    // 000 = 18 000 and the discount 2 x 100 = 200.
    auto r = Panier::modifier(id, "Produit", m, 99, ctx(), droits());
    Lignes l = lignesDe(id);
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l[0].value("qte").toDouble(), 24);
    EXPECT_DOUBLE_EQ(l[0].value("qte_vente").toDouble(), 2);
    EXPECT_EQ(l[0].value("unite_vente").toString(), "gros");
    EXPECT_DOUBLE_EQ(l[0].value("pa").toDouble(), 7200);
    EXPECT_DOUBLE_EQ(l[0].value("tot_pv").toDouble(), 18000);
    EXPECT_DOUBLE_EQ(l[0].value("remise").toDouble(), 200);
    EXPECT_DOUBLE_EQ(l[0].value("tva").toDouble(), 1800);
    // The amount is the total plus tax, 18 000 + 1 800; the discount of 200 is returned beside it
    // and not taken off.
    EXPECT_DOUBLE_EQ(r.montant, 19800);
    EXPECT_DOUBLE_EQ(r.remise, 200);
    EXPECT_DOUBLE_EQ(r.pieces, 24);
    EXPECT_EQ(r.devise, "FC");
    ASSERT_TRUE(r.nouveauStock);
    // Counted from the opening 100, since the edit replaces the first piece: 100 - 24 = 76, not 99
    // - 24 = 75.
    EXPECT_DOUBLE_EQ(*r.nouveauStock, 76);

    // A pack size of 0: the quantity stays in pieces, the unit says wholesale.
    const qint64 id2 = produit("Riz", "600501", 50);
    m.quantite = 3;
    // This product was not added first: an edit also writes the line when the cart has none.
    Panier::modifier(id2, "Produit", m, 50, ctx(), droits());
    EXPECT_DOUBLE_EQ(lignesDe(id2).value(0).value("qte").toDouble(), 3);
    EXPECT_EQ(lignesDe(id2).value(0).value("unite_vente").toString(), "gros");

    m.quantite = 0;
    r = Panier::modifier(id, "Produit", m, 76, ctx(), droits());
    EXPECT_TRUE(lignesDe(id).isEmpty());
    // With no line left, the full opening stock of 100 is back.
    EXPECT_DOUBLE_EQ(*r.nouveauStock, 100);
    EXPECT_DOUBLE_EQ(r.montant, 0);

    // The inner catch checks the message, then rethrows so that the outer macro can still check
    // the type. The quantity is still 0 here, so an unknown product is refused even for a removal.
    EXPECT_THROW(
        {
            try {
                Panier::modifier(4242, "Produit", m, 0, ctx(), droits());
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Produit non trouvé");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(PanierTest, AnEditWithLotsDrawsAgainOrTakesTheChosenLot)
{
    prefs().setString("gerer_les_produits_avec_date_expiration", "oui");
    const qint64 id = produit("Sirop", "600600", 40);
    Panier::Options o;
    // Fills L1 with 20 pieces and gives L2 the rest, so the quantities asked of it must stay above
    // 20.
    o.lots = [](Transaction&, const QString&, const QString&, const QString&, double, const QString&, double q) {
        return QList<PartLot>{{"L1", "2026-05-01", 20}, {"L2", "2026-06-01", q - 20}};
    };
    Panier::Modification m;
    m.quantite = 30;
    m.remise = 30;
    m.prix = 1000;
    Panier::modifier(id, "Produit", m, 40, ctx(), droits(), o);
    Lignes l = lignesDe(id);
    ASSERT_EQ(l.size(), 2);
    EXPECT_DOUBLE_EQ(l[0].value("qte").toDouble(), 20);
    EXPECT_DOUBLE_EQ(l[0].value("tot_pv").toDouble(), 20000);
    // The discount is split by pieces, 30 x 20 = 600 and 30 x 10 = 300, so the two lines add up to
    // 30 x 30 = 900.
    EXPECT_DOUBLE_EQ(l[0].value("remise").toDouble(), 600);
    EXPECT_DOUBLE_EQ(l[1].value("qte").toDouble(), 10);
    EXPECT_DOUBLE_EQ(l[1].value("remise").toDouble(), 300);
    EXPECT_EQ(l[1].value("numero_lot").toString(), "L2");

    m.lot = QString("L9");
    m.dateLot = "2027-01-01";
    m.quantite = 35;
    // A chosen lot bypasses the reader, which would have answered 20 and 15. Both earlier lines
    // give way to one line of 35, and the stock becomes 40 - 35 = 5.
    Panier::modifier(id, "Produit", m, 40, ctx(), droits(), o);
    l = lignesDe(id);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("numero_lot").toString(), "L9");
    EXPECT_EQ(l[0].value("date_expiration").toString(), "2027-01-01");
    EXPECT_DOUBLE_EQ(l[0].value("qte").toDouble(), 35);
    EXPECT_DOUBLE_EQ(stock(id), 5);
}

TEST_F(PanierTest, RemovingALineGivesItsQuantityBackAndAGoneProductOnlyLosesTheLine)
{
    const qint64 id = produit("Savon", "600700", 10);
    Panier::ajouter(fiche(id), 4, ctx(), droits());
    ASSERT_DOUBLE_EQ(stock(id), 6);
    auto s = Panier::supprimerLigne(lignesDe(id).value(0), ctx());
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(*s, 10);
    EXPECT_TRUE(lignesDe(id).isEmpty());

    Panier::ajouter(fiche(id), 1, ctx(), droits());
    // Keeps a copy of the line, since the removal works from the row it is handed, after the
    // product itself has been deleted.
    const QVariantMap ligne = lignesDe(id).value(0);
    bdd().execute("DELETE FROM produits WHERE id = ?", {id});
    // With no product there is no stock to give back, so the result is empty, but the line still
    // goes.
    EXPECT_FALSE(Panier::supprimerLigne(ligne, ctx()).has_value());
    EXPECT_TRUE(lignesDe(id).isEmpty());

    // Another user's line is not the cashier's to remove.
    const qint64 id2 = produit("Riz", "600701", 10);
    Panier::ajouter(fiche(id2), 1, ctx(), droits());
    // Moves the line to another user's cart by its facture value; the context still carries 7, so
    // the removal matches nothing and the row survives.
    bdd().execute("UPDATE ventes SET facture = '8'");
    Panier::supprimerLigne(bdd().rawQuery("SELECT * FROM ventes").value(0), ctx());
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 1);
}

TEST_F(PanierTest, TheFiguresCountOnlyTheUsersOpenLinesOfTheBranch)
{
    // The defaults describe a line of the open cart. Each of the last three rows changes one of
    // them (status, facture, branch), and its 999 would show in the sums if that filter were
    // dropped.
    auto ligne = [&](const QString& idp, double qte, double remise, double totPv, double tva, const QVariant& devise,
                     const QString& status = "3", const QString& facture = "7", const QString& suc = "S1") {
        bdd().insert("ventes", {{"id_produit", idp}, {"qte", qte}, {"remise", remise}, {"tot_pv", totPv}, {"tva", tva},
                                {"devise", devise}, {"status", status}, {"facture", facture}, {"idm", "M1"}, {"id_suc", suc}});
    };
    ligne("12", 2, 100, 1000, 0, "FC");
    ligne("12", 3, 0, 1400, 100, "FC");
    ligne("13", 0, 0, 0, 0, "FC");
    ligne("14", 1, 0, 10, 0, "USD");
    ligne("15", 1, 0, 5, 0, QVariant());
    ligne("12", 9, 0, 999, 0, "FC", "0");
    ligne("12", 9, 0, 999, 0, "FC", "3", "8");
    ligne("12", 9, 0, 999, 0, "FC", "3", "7", "S2");

    const auto f = Panier::chiffres({12, 13, 14, 99}, ctx());
    // Sums both rows of product 12: 2 + 3 pieces and 1 000 + 1 400 + 100 of tax = 2 500. The
    // discount is reported apart.
    EXPECT_EQ(f.value(12), (ChiffresProduit{5, 100, 2500}));
    EXPECT_EQ(f.value(14), (ChiffresProduit{1, 0, 10}));
    EXPECT_FALSE(f.contains(99));
    EXPECT_DOUBLE_EQ(f.value(13).totalCount, 0);
    EXPECT_TRUE(Panier::chiffres({}, ctx()).isEmpty());

    const auto t = Panier::totauxParDevise(ctx());
    EXPECT_EQ(t.keys(), (QStringList{"", "FC", "USD"}));
    // Unlike the figures per product, the total per currency leaves the tax out: 1 000 + 1 400 = 2
    // 400.
    EXPECT_DOUBLE_EQ(t.value("FC"), 2400);
    EXPECT_DOUBLE_EQ(t.value("USD"), 10);
    // A NULL currency is grouped under the empty key instead of being dropped or counted as FC.
    EXPECT_DOUBLE_EQ(t.value(""), 5);
    // Five rows are in the cart's scope, so this figure is not a plain row count.
    EXPECT_EQ(Panier::nombreLignes(ctx()), 4);
}

TEST_F(PanierTest, TheCurrencyRepairFillsThisMerchantsRowsOncePerRun)
{
    prefs().remove("devise");
    const qint64 a = produit("Sans devise", "1", 1, {{"devise", QVariant()}});
    const qint64 b = produit("Autre marchand", "2", 1, {{"devise", ""}, {"idm", "M2"}});
    bdd().insert("ventes", {{"produit", "x"}, {"idm", "M1"}, {"status", "0"}, {"devise", ""}, {"etat", "ok"}});
    // With no currency preference the repair falls back to FC. It fills NULL as well as empty
    // values, and reaches sale rows outside the open cart, such as this one of status 0.
    Panier::reparerDevises(prefs());
    EXPECT_EQ(fiche(a).value("devise").toString(), "FC");
    // A repaired product row also has its etat set to "no".
    EXPECT_EQ(fiche(a).value("etat").toString(), "no");
    EXPECT_EQ(fiche(b).value("devise").toString(), "");
    EXPECT_EQ(bdd().rawQuery("SELECT devise FROM ventes").value(0).value("devise").toString(), "FC");

    prefs().setString("devise", "USD");
    const qint64 c = produit("Plus tard", "3", 1, {{"devise", ""}});
    // The repair has already run, so this call changes nothing although the preference is now USD.
    // That memory outlives the call, and the test must start with it clear.
    Panier::reparerDevises(prefs());
    EXPECT_EQ(fiche(c).value("devise").toString(), "");
    // Forgetting the earlier run is what lets the next call fill the row, this time with USD.
    Panier::oublierReparationDevises();
    Panier::reparerDevises(prefs());
    EXPECT_EQ(fiche(c).value("devise").toString(), "USD");
}
}
