// The gauging, out-of-stock and expiry screens, driven as the user sees them.
#include "inventaire/expired_products_screen.h"
#include "inventaire/jaugeage_screen.h"
#include "inventaire/stock_rupture_screen.h"
#include "outils_inventaire_tests.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QStackedWidget>

using namespace zolt;

namespace {

// Shared base of these tests: ouvrir() builds a window, pushes the screen under test on its
// navigator and keeps the window in f, so a test can drive the screen and then read the window's
// messages. The data and the online or offline mode must be set before ouvrir(), because the tests
// wait for the first load right after it.
class EcransSimples : public test::AvecInventaire {
protected:
    template <typename T>
    T* ouvrir(int largeur = 1366)
    {
        // Assigning f destroys the window of an earlier call, so a test that opens a second screen
        // must stop using the pointer it got for the first.
        f = std::make_unique<test::Fenetre>(largeur, 800);
        auto* e = new T;
        f->nav->push(e);
        return e;
    }
    // Reads each row's accessible text, one string per row, so a test can compare a whole card,
    // wording and number format included, without looking at the painting.
    static QStringList cartes(QStandardItemModel* m)
    {
        QStringList l;
        for (int i = 0; i < m->rowCount(); ++i) l << m->item(i)->data(Qt::AccessibleTextRole).toString();
        return l;
    }
    std::unique_ptr<test::Fenetre> f;
};

TEST_F(EcransSimples, GaugingInterpolatesInTheChosenTank)
{
    auto* e = ouvrir<JaugeageScreen>();
    photo(f->fenetre.get(), "jaugeage_1366");
    f->fenetre->resize(420, 800);
    f->nav->resize(420, 800);
    photo(f->fenetre.get(), "jaugeage_420");
    // The volume does not follow one straight line: in tank A, going from 12 to 12.5 cm adds 25
    // litres, while 14 to 15.8 cm adds 78.26. Past the end of the scale the volume stays at its
    // maximum (30 cm gives 1000 in A, 300 in B). A negative, empty or unreadable height gives
    // 0.00, and a comma is read as the decimal mark.
    const struct { const char* citerne; const char* hauteur; const char* volume; } cas[] = {
        {"Citerne A", "3", "54.55"},   {"Citerne A", "12", "375.00"}, {"Citerne A", "14", "521.74"},
        {"Citerne A", "30", "1000.00"}, {"Citerne A", "15.8", "600.00"}, {"Citerne A", "-4", "0.00"},
        {"Citerne A", "", "0.00"},     {"Citerne A", "abc", "0.00"},  {"Citerne A", "12,5", "400.00"},
        {"Citerne B", "7.5", "150.00"}, {"Citerne B", "4", "66.67"},   {"Citerne B", "30", "300.00"},
        {"Citerne C", "8.5", "150.00"}, {"Citerne C", "12", "200.00"},
    };
    // One screen serves all the cases, so each height must replace the result of the one before:
    // -4 has to bring the label from 600.00 back to 0.00.
    for (const auto& c : cas) {
        test::choisir(e, "citerne", c.citerne);
        test::saisir(e, "hauteur", c.hauteur);
        EXPECT_EQ(test::trouver<QLabel>(e, "volume")->text(), QString("Volume estimé : %1 litres").arg(c.volume))
            << c.citerne << " " << c.hauteur;
    }
    // Switching tanks recomputes from the same height.
    test::choisir(e, "citerne", "Citerne A");
    // 22 cm is beyond the full mark of both tanks, so the same height gives 1000 in A and 300 in B
    // without being typed again.
    test::saisir(e, "hauteur", "22");
    EXPECT_DOUBLE_EQ(e->volume(), 1000);
    test::choisir(e, "citerne", "Citerne B");
    EXPECT_DOUBLE_EQ(e->volume(), 300);
    test::saisir(e, "hauteur", "12");
    test::cliquer(e, "enregistrer");
    EXPECT_TRUE(f->aAffiche("Jaugeage enregistré: 12.0 cm = 300.00 litres")) << f->messages().join("|").toStdString();
}

TEST_F(EcransSimples, OutOfStockListsGoodsAtTheirAlertLevel)
{
    // A stock equal to its threshold is listed (10 for 10), one just above it is not (10.5 for
    // 10).
    produit("Riz", "1", 10, {{"stoc_risque", 10}});
    produit("Riz fin", "2", 10.5, {{"stoc_risque", 10}});
    // A threshold of 0 does not mean "only when empty": 3 left is listed and 4 is not, so a low
    // default applies in its place. A negative stock is listed too.
    produit("Sel", "3", 3, {{"stoc_risque", 0}});
    produit("Sucre", "4", 4, {{"stoc_risque", 0}});
    produit("Huile", "5", -2, {{"stoc_risque", 0}});
    produit("Savon", "6", 2, {{"stoc_risque", 5}, {"pa", 1500}, {"pv", 1750.5}});
    // These three have a stock of 0 and still stay out: a service, a product whose status is "1",
    // and a product whose threshold is null, which is not treated like 0.
    produit("Coupe", "7", 0, {{"stoc_risque", 0}, {"nature", "Service"}});
    produit("Ancien", "8", 0, {{"stoc_risque", 0}, {"status", "1"}});
    produit("Sans seuil", "9", 0, {{"stoc_risque", QVariant()}});
    auto* e = ouvrir<StockRuptureScreen>();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    photo(f->fenetre.get(), "rupture_1366");
    QStringList noms;
    for (const auto& p : e->produits()) noms << p.value("produit").toString();
    // Sorted here because this test checks which products are listed, not their order.
    noms.sort();
    EXPECT_EQ(noms, QStringList({"Huile", "Riz", "Savon", "Sel"}));
    // The totals are quantity times price: 2 x 1500 = 3000.00 and 2 x 1750.5 = 3501.00. Totals
    // carry two decimals, unit prices only those they need.
    EXPECT_TRUE(cartes(e->modele()).contains("Savon, Quantité: 2, PA: 1500, Tot. PA: 3000.00, PV: 1750.5, Tot. PV: 3501.00"))
        << cartes(e->modele()).join("\n").toStdString();
}

TEST_F(EcransSimples, OutOfStockOnlineComesFromTheServerAndEmptyShowsItsText)
{
    enLigne();
    produitServeur("Savon", "6", 2, {{"stoc_risque", 5}});
    produitServeur("Sucre", "4", 4, {{"stoc_risque", 0}});
    auto* e = ouvrir<StockRuptureScreen>();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    ASSERT_EQ(e->produits().size(), 1);
    EXPECT_EQ(e->produits()[0].value("produit").toString(), "Savon");

    // Back on the device's own tables, where this test has put no product, so the second screen
    // has nothing to list.
    prefs().setString("internet_only", "non");
    auto* vide = ouvrir<StockRuptureScreen>(420);
    ASSERT_TRUE(attendreQue([&] { return !vide->chargement(); }));
    auto* texte = test::trouver<QLabel>(vide, "texteVide");
    ASSERT_NE(texte, nullptr);
    EXPECT_TRUE(texte->isVisible());
    EXPECT_EQ(texte->text(), "Aucun produit en rupture de stock trouvé.");
}

TEST_F(EcransSimples, ExpiringLotsAndDatedProductsWithinTheHorizon)
{
    produit("Lait", "L", 0);
    produit("Yaourt", "Y", 4, {{"dateexp", "2026-12-25"}});          // no lot: listed "Sans lot"
    produit("Beurre", "B", 0, {{"dateexp", "2026-12-20"}});          // stock 0: not listed
    produit("Fromage", "F", 5, {{"dateexp", "2026-12-20"}});         // has a lot movement: not this way
    // 10 entered less 2.5 sold leaves 7.50; the undated exit of 3 below does not lower it.
    mouvement("L", "Entree", 10, {{"numero_lot", "L-ANCIEN"}, {"date_expiration", "2025-06-01"}});
    mouvement("L", "Sortie", 3, {{"numero_lot", "L-ANCIEN"}});      // exit without a date: not counted
    vente("L", 2.5, {{"numero_lot", "L-ANCIEN"}});
    mouvement("L", "Entree", 6, {{"numero_lot", "L-40"}, {"date_expiration", "2027-01-24"}});
    // Entered 4, sold 4: a lot with nothing left is dropped even though its date is within the
    // horizon.
    mouvement("L", "Entree", 4, {{"numero_lot", "L-VENDU"}, {"date_expiration", "2026-12-20"}});
    vente("L", 4, {{"numero_lot", "L-VENDU"}});
    mouvement("X", "Entree", 2, {{"numero_lot", "X1"}, {"date_expiration", "2026-12-16"}});   // no product row
    // Beyond the 90 days, so the lot is not listed, yet its movement is enough to keep Fromage out
    // of the products listed by their own date.
    mouvement("F", "Entree", 5, {{"numero_lot", "F1"}, {"date_expiration", "2027-09-01"}});

    const auto resume = [](const Lignes& l) {
        QStringList t;
        for (const auto& x : l)
            t << QString("%1|%2|%3|%4").arg(x.value("produit").toString(), x.value("numero_lot").toString(),
                                            x.value("date_expiration").toString(), ExpiredProductsScreen::quantite(x.value("restant").toDouble()));
        return t.join(" ; ");
    };
    auto* e = ouvrir<ExpiredProductsScreen>();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(e->horizon(), 90);
    // Rows come by expiry date, earliest first, with lots and dated products mixed. A lot already
    // expired stays in the list, and X, which has no product row, shows its barcode as its name.
    EXPECT_EQ(resume(e->lignes()), "Lait|L-ANCIEN|2025-06-01|7.50 ; X|X1|2026-12-16|2 ; Yaourt||2026-12-25|4 ; Lait|L-40|2027-01-24|6");
    photo(f->fenetre.get(), "perimes_1366");
    f->fenetre->resize(420, 800);
    f->nav->resize(420, 800);
    photo(f->fenetre.get(), "perimes_420");
    const QStringList c = cartes(e->modele());
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c[0], "Lait, Lot L-ANCIEN — expire le 2025-06-01, EXPIRÉ, Restant: 7.50");
    EXPECT_EQ(c[1], "X, Lot X1 — expire le 2026-12-16, 0 jour, Restant: 2");
    EXPECT_EQ(c[2], "Yaourt, Sans lot — expire le 2026-12-25, 9 jours, Restant: 4");

    // L-40 expires 40 days after 2026-12-15: inside 90 days, outside 30.
    e->choisirHorizon(30);
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(resume(e->lignes()), "Lait|L-ANCIEN|2025-06-01|7.50 ; X|X1|2026-12-16|2 ; Yaourt||2026-12-25|4");

    // The horizon follows the device's calendar day.
    Horloge::fixer(QDateTime(QDate(2027, 1, 1), QTime(9, 0)));
    // Choosing the same horizon again must reload. From 2027-01-01, 30 days reach 2027-01-31, so
    // L-40 comes back.
    e->choisirHorizon(30);
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_TRUE(resume(e->lignes()).endsWith("Lait|L-40|2027-01-24|6"));

    // Unlike the exit of 3, this one carries the lot's date and is counted, which takes the
    // remainder below zero and the lot off the list.
    mouvement("L", "Sortie", 100, {{"numero_lot", "L-ANCIEN"}, {"date_expiration", "2025-06-01"}});
    db->execute("DELETE FROM entre_sorties WHERE barcode IN ('X', 'L') AND numero_lot <> 'L-ANCIEN'");
    // Removes the other way into the list, the product's own date, which still held Yaourt.
    db->execute("UPDATE produits SET dateexp = NULL");
    e->choisirHorizon(30);
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_TRUE(e->lignes().isEmpty());
    EXPECT_EQ(test::trouver<QLabel>(e, "texteVide")->text(), "Aucun lot n'expire dans les 30 prochains jours.");
}

TEST_F(EcransSimples, DaysLeftAndUrgency)
{
    const QDateTime dixHeures(QDate(2026, 12, 15), QTime(10, 0));
    // Days are counted from 10:00 to midnight of the expiry date and cut toward zero: the 16th is
    // 14 hours away and gives 0, the 15th is 10 hours past and still gives 0, the 14th is 34 hours
    // past and gives -1, hence expired. A missing or unreadable date gives 9999, which reads as
    // far away.
    const struct { const char* date; int jours; const char* libelle; } cas[] = {
        {"2026-12-16", 0, "0 jour"},   {"2026-12-15", 0, "0 jour"},  {"2026-12-14", -1, "EXPIRÉ"},
        {"2026-12-17", 1, "1 jour"},   {"2026-12-18", 2, "2 jours"}, {"", 9999, "9999 jours"},
        {"bientôt", 9999, "9999 jours"},
    };
    for (const auto& c : cas) {
        const int j = ExpiredProductsScreen::joursRestants(QString::fromUtf8(c.date), dixHeures);
        EXPECT_EQ(j, c.jours) << c.date;
        EXPECT_EQ(ExpiredProductsScreen::libelleUrgence(j), QString::fromUtf8(c.libelle)) << c.date;
    }
    // 0 to 7 days share one colour, and it changes at 8; an unknown date takes the colour of 31
    // days.
    EXPECT_EQ(ExpiredProductsScreen::couleurUrgence(0), ExpiredProductsScreen::couleurUrgence(7));
    EXPECT_NE(ExpiredProductsScreen::couleurUrgence(8), ExpiredProductsScreen::couleurUrgence(7));
    EXPECT_EQ(ExpiredProductsScreen::couleurUrgence(9999), ExpiredProductsScreen::couleurUrgence(31));
    EXPECT_EQ(ExpiredProductsScreen::quantite(2.5), "2.50");
    EXPECT_EQ(ExpiredProductsScreen::quantite(3), "3");
}

TEST_F(EcransSimples, ExpiringOnlineKeepsTheServerOrder)
{
    enLigne();
    produitServeur("Lait", "L", 0);
    demo::stock::enregistrerMouvement(serveur(), QJsonObject{{"iu", "E1"}, {"operation", "Entree"}, {"qte", 5}, {"idm", "M1"},
                                                             {"id_suc", "S1"}, {"barcode", "L"}, {"numero_lot", "A"},
                                                             {"date_expiration", Horloge::maintenant().date().addDays(10).toString(Qt::ISODate)}});
    // Set before the screen opens, so that its request is among those kept for the check on the
    // last line.
    serveur().garderRequetes(5);
    auto* e = ouvrir<ExpiredProductsScreen>();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    ASSERT_EQ(e->lignes().size(), 1);
    EXPECT_EQ(e->lignes()[0].value("produit").toString(), "Lait");
    EXPECT_DOUBLE_EQ(e->lignes()[0].value("restant").toDouble(), 5);
    // The default horizon of 90 days is sent to the server as a field of the request.
    EXPECT_EQ(serveur().requetes().last().champ("jours"), "90");
}

}
