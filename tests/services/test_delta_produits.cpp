// Patching listed products with the rows changed elsewhere.
#include "services/delta_produits.h"
#include <gtest/gtest.h>

using namespace zolt;

namespace {
// Three products whose codes are deliberately mixed: 2002 is stored as an integer, the other two
// as text. Only the first row has a "devise", a key none of the patches below carry.
Lignes listeDeDepart()
{
    return {{{"id", 1}, {"barcode", "1001"}, {"produit", "Brochette"}, {"qte", 10.0}, {"pv", 1000.0}, {"pa", 400.0}, {"devise", "FC"}},
            {{"id", 2}, {"barcode", 2002}, {"produit", "Jus"}, {"qte", 4.0}, {"pv", 500.0}, {"pa", 200.0}},
            {{"id", 3}, {"barcode", "3003"}, {"produit", "Eau"}, {"qte", 9.0}, {"pv", 300.0}, {"pa", 100.0}}};
}

QStringList noms(const Lignes& l)
{
    QStringList r;
    for (const auto& p : l) r << p.value("produit").toString();
    return r;
}

// One row of the table: the patch `frais`, the return value expected from patcher, and the names
// expected in the full list, in order. When the names stay the same, as in "codeNumerique", only
// `change` shows that a row was matched.
struct CasDelta {
    const char* nom;
    Lignes frais;
    bool change;
    QStringList nomsApres;
};

class PatchProduits : public ::testing::TestWithParam<CasDelta> {};

TEST_P(PatchProduits, ChangesOnlyTheMatchedRowsOfEveryList)
{
    const CasDelta& c = GetParam();
    Lignes charges = listeDeDepart();
    // A separate list of the first two products, so "Eau" (3003) is in `charges` alone and a patch
    // for it matches in one list but not the other.
    Lignes affiches = charges.mid(0, 2);
    EXPECT_EQ(deltaProduits::patcher(c.frais, {&charges, &affiches}), c.change);
    EXPECT_EQ(noms(charges), c.nomsApres);
    QStringList affichesAttendus = c.nomsApres;
    // The shorter list never held "Eau", so its expectation is the full one without it: for
    // "retire", {"Jus", "Eau"} becomes {"Jus"}.
    affichesAttendus.removeAll("Eau");
    EXPECT_EQ(noms(affiches), affichesAttendus);
}

// A "status" of "1" takes a listed product out, while "0" leaves it in. An empty, absent or
// unlisted code changes nothing, even with "1".
INSTANTIATE_TEST_SUITE_P(
    Cas, PatchProduits,
    ::testing::Values(
        CasDelta{"renomme", {{{"barcode", "1001"}, {"qte", "7"}, {"pv", "1200,5"}, {"pa", 450}, {"produit", "Brochette royale"}, {"status", "0"}}}, true,
                 {"Brochette royale", "Jus", "Eau"}},
        // The code read as a number on one side and as text on the other is the same product.
        CasDelta{"codeNumerique", {{{"barcode", "2002"}, {"qte", 3}, {"pv", 500}, {"pa", 200}}}, true, {"Brochette", "Jus", "Eau"}},
        CasDelta{"sansNomGardeLeNom", {{{"barcode", "3003"}, {"qte", 1}, {"pv", 300}, {"pa", 100}, {"produit", QVariant()}}}, true,
                 {"Brochette", "Jus", "Eau"}},
        CasDelta{"retire", {{{"barcode", "1001"}, {"qte", 10}, {"pv", 1000}, {"pa", 400}, {"status", "1"}}}, true, {"Jus", "Eau"}},
        CasDelta{"sansCode", {{{"barcode", ""}, {"qte", 1}, {"status", "1"}}, {{"qte", 2}, {"status", "1"}}}, false, {"Brochette", "Jus", "Eau"}},
        CasDelta{"nonListe", {{{"barcode", "9999"}, {"qte", 1}, {"produit", "Autre"}, {"status", "1"}}}, false, {"Brochette", "Jus", "Eau"}},
        CasDelta{"aucun", {}, false, {"Brochette", "Jus", "Eau"}}),
    [](const auto& i) { return std::string(i.param.nom); });

TEST(PatchProduitsValeurs, FiguresAreReadAsNumbersAndTheLastRowOfACodeWins)
{
    Lignes l = listeDeDepart();
    const Lignes frais{{{"barcode", "1001"}, {"qte", 2}, {"pv", 900}, {"pa", 300}, {"produit", "Ancienne"}},
                       {{"barcode", "1001"}, {"qte", "7"}, {"pv", "1200,5"}, {"pa", QVariant()}, {"produit", "Brochette royale"}}};
    ASSERT_TRUE(deltaProduits::patcher(frais, {&l}));
    const QVariantMap p = l.value(0);
    EXPECT_EQ(p.value("produit").toString(), "Brochette royale");
    EXPECT_EQ(p.value("qte").typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(p.value("qte").toDouble(), 7);
    // The comma is a decimal separator here: "1200,5" must be stored as 1200.5.
    EXPECT_DOUBLE_EQ(p.value("pv").toDouble(), 1200.5);
    // A null figure becomes 0; neither the starting 400 nor the earlier row's 300 survives.
    EXPECT_DOUBLE_EQ(p.value("pa").toDouble(), 0);
    // What the patch does not carry stays.
    EXPECT_EQ(p.value("devise").toString(), "FC");
    EXPECT_EQ(p.value("id").toInt(), 1);
    EXPECT_DOUBLE_EQ(l.value(1).value("qte").toDouble(), 4);
}
}
