// The desktop cash register: numbers as the cashier types them, codes into cart lines by the
// stock rule, line edits, the validation of a sale (once, whatever the retries), the wedge
// scanner's keys, the shortcuts and the online script.
#include "components/navigateur.h"
#include "factures/imprimer_screen.h"
#include "test_caisse_fixture.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "scripts_factures.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "plateforme/horloge.h"
#include "plateforme/secrets.h"
#include "ventes/caisse_screen.h"
#include "ventes/caisse_service.h"
#include "ventes/import_export_ventes.h"
#include <QFile>
#include "ventes/modify_product_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QMenu>
#include <QToolButton>
#include <QDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <limits>

using namespace zolt;
using namespace zolt::test;

namespace {

// The widget that holds its window's focus (whether the window is active or not offscreen).
bool aLeFocus(QWidget* w) { return w && w->window()->focusWidget() == w; }

// Fixture for the register's service and screens: a local database, a pharmacy's preferences and a
// clock stopped at 2024-03-05 09:07:02. The stopped clock is what lets the tests compare invoice
// numbers and keys by value, such as FS20240305090702.
class Caisse : public CaissierTest {
protected:
    void SetUp() override
    {
        CaissierTest::SetUp();
        auto& p = prefs();
        // A default: the tests whose result depends on another sector set it again before they add
        // or validate.
        p.setString("secteur", "PHARMACIE");
        p.setString("nomsuccursale", "Principale");
        Horloge::fixer(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
    }
    void TearDown() override
    {
        // The fixed time is shared static state, so it is released here or the next test would
        // also run in 2024.
        Horloge::liberer();
        CaissierTest::TearDown();
    }
    // Inserts a product and returns its id. The purchase price is half the selling price, tva is a
    // rate in percent, parPaquet the pieces in a pack and prixGros the price of a whole pack.
    qint64 produit(const QString& nom, const QString& code, double qte, double pv, const QString& nature = QStringLiteral("Produit"),
                   double tva = 0, double parPaquet = 0, double prixGros = 0)
    {
        return bdd().insert(QStringLiteral("produits"),
                            {{"produit", nom}, {"barcode", code}, {"qte", qte}, {"pa", pv / 2}, {"pv", pv}, {"tva", tva}, {"nature", nature},
                             {"devise", "FC"}, {"qte_par_gros", parPaquet}, {"prix_gros", prixGros}, {"idm", "M1"}, {"id_suc", "S1"},
                             {"status", "0"}, {"id_categorie", "CAT1"}});
    }
    // The product's open cart line, or an empty map when it has none, which the tests use to check
    // that nothing was written. It assumes one open line per product, as the add keeps it.
    QVariantMap ligne(const QVariant& idProduit)
    {
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE id_produit = ? AND status = '3'"), {idProduit});
        return l.isEmpty() ? QVariantMap() : l.first();
    }
    double stock(qint64 id) { return bdd().db().scalaire(QStringLiteral("SELECT qte FROM produits WHERE id = ?"), {id}).toDouble(); }
    // Reads the row again at each call, so the map given to the service carries the stock of that
    // moment. The id must exist: first() is not allowed on an empty list.
    QVariantMap fiche(qint64 id) { return bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = ?"), {id}).first(); }
    int compter(const QString& sql, const QVariantList& a = {}) { return bdd().db().scalaire(sql, a).toInt(); }
};

// Two readers with different rules go over the same texts: the quantity field, made for a
// cashier's typing, and the strict reader of stored decimals.
TEST_F(Caisse, NumbersAreReadAsTheCashierTypesThem)
{
    struct Cas {
        QString texte;
        double quantite;     // the "Qté" field; 0 when it is refused
        bool decimal;        // reads as a stored decimal number with a point
    };
    // "2,5" and "2 500" are quantities but not stored decimals; "-5", "0" and "1.2345" are the
    // reverse. An empty field counts as 1 piece, and the exponent form "1e3" is refused by both.
    const Cas cas[] = {{"2.5", 2.5, true}, {"2,5", 2.5, false}, {"", 1, false},   {"abc", 0, false}, {"3", 3, true},
                       {"2 500", 2500, false}, {"inf", 0, false}, {"1e3", 0, false}, {"-5", 0, true},  {"0", 0, true},
                       {"1.2345", 0, true}};
    for (const auto& c : cas) {
        const nombres::Saisie q = CaisseService::quantiteSaisie(c.texte);
        // Acceptance can be derived from the expected value because 0 is itself refused as a
        // quantity.
        EXPECT_EQ(q.ok, c.quantite > 0) << c.texte.toStdString();
        // Checked for refused texts too: the value that comes with a refusal must be 0.
        EXPECT_DOUBLE_EQ(q.valeur, c.quantite) << c.texte.toStdString();
        EXPECT_EQ(CaisseService::lireDecimal(c.texte).has_value(), c.decimal) << c.texte.toStdString();
    }
    // nnum is the lenient reader for values of the database or the server: it trims, takes a
    // comma, and turns null or unreadable text into 0 without failing.
    EXPECT_DOUBLE_EQ(CaisseService::nnum(QStringLiteral(" 12,5 ")), 12.5);
    EXPECT_DOUBLE_EQ(CaisseService::nnum(QVariant()), 0);
    EXPECT_DOUBLE_EQ(CaisseService::nnum(QStringLiteral("x")), 0);
    // A whole number keeps one decimal, a form the refusal messages and the stored points share
    // ("100.0", "19.0").
    EXPECT_EQ(CaisseService::reelTexte(12), "12.0");
    EXPECT_EQ(CaisseService::reelTexte(2.5), "2.5");
}

TEST_F(Caisse, TotalsAreConvertedWithTheDollarRate)
{
    // The second line has a total written as text with a comma and a null tax. The sum is 10 + 4
    // of totals, plus 1.6 of tax, less 0.5 of discount: 15.1.
    const Lignes l{{{"tot_pv", 10.0}, {"tva", 1.6}, {"remise", 0.5}}, {{"tot_pv", "4,0"}, {"tva", QVariant()}, {"remise", 0}}};
    // A rate of 0 leaves the amounts as they are even when conversion is asked for; otherwise the
    // total would be 0.
    const TotauxCaisse brut = CaisseService::totaux(l, 0, true);
    EXPECT_DOUBLE_EQ(brut.ttc, 15.1);
    const TotauxCaisse fc = CaisseService::totaux(l, 2800, true);
    EXPECT_DOUBLE_EQ(fc.ttc, 15.1 * 2800);
    // A valid rate alone does not convert: the switch has to be on as well.
    EXPECT_DOUBLE_EQ(CaisseService::totaux(l, 2800, false).ttc, 15.1);
}

TEST_F(Caisse, AnAddWritesTheLineAndKeepsTheStockOfStockedProducts)
{
    // Two pieces at 200 make 400, the 16 % tax on them is 64, and the stock goes from 10 to 8 at
    // the add, before any validation.
    const qint64 id = produit("Paracetamol", "12345678", 10, 200, "Produit", 16);
    CaisseService::ajouterLocal(fiche(id), 2);
    QVariantMap l = ligne(id);
    EXPECT_EQ(l.value("facture").toString(), "U7");
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 2);
    EXPECT_DOUBLE_EQ(l.value("tot_pv").toDouble(), 400);
    EXPECT_DOUBLE_EQ(l.value("tva").toDouble(), 64);
    EXPECT_EQ(l.value("unite_vente").toString(), "detail");
    EXPECT_EQ(l.value("vendre_sans_stock").toString(), "non");
    // The customer is not known at the add; the line stays without one until the sale is
    // validated.
    EXPECT_TRUE(l.value("client").isNull());
    EXPECT_TRUE(l.value("iu").toString().startsWith("VEKU7"));
    EXPECT_DOUBLE_EQ(stock(id), 8);

    // An edited price stays when the same product is scanned again.
    bdd().execute(QStringLiteral("UPDATE ventes SET pv = 150 WHERE id = ?"), {l.value("id")});
    // The product's record still says 200, yet the total becomes 3 x 150 = 450: the line's own
    // price is the one multiplied.
    CaisseService::ajouterLocal(fiche(id), 1);
    // Read again because the map is a copy of the row as it was before the second add.
    l = ligne(id);
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 3);
    EXPECT_DOUBLE_EQ(l.value("qte_vente").toDouble(), 3);
    EXPECT_DOUBLE_EQ(l.value("tot_pv").toDouble(), 450);
    EXPECT_DOUBLE_EQ(stock(id), 7);
    // The second add went into the existing line, it did not make another.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '3'"), 1);
}

TEST_F(Caisse, ACartLineIsWrittenAlikeWhetherOrNotTheTableHoldsEveryColumn)
{
    // Every column of a line as stored, its type with it, but the ones of the product itself.
    auto stockee = [&](qint64 idProduit) {
        // Maps each compared column to "value|type", so two lines can be compared whole and a
        // difference in storage type shows as well as one in value.
        QVariantMap v;
        // The columns come from the table itself, so a column added to it later is compared
        // without a change here.
        for (const auto& c : bdd().rawQuery(QStringLiteral("SELECT name FROM pragma_table_info('ventes')"))) {
            const QString nom = c.value("name").toString();
            // The identity of the line and of its product differs by nature, and pv_gros is
            // dropped halfway through, so neither can be compared.
            if (QStringList{"id", "iu", "produit", "id_produit", "barcode", "pv_gros"}.contains(nom)) continue;
            // A column name cannot be bound as a parameter, so it is quoted and put into the text.
            // typeof() tells 12 stored as an integer from 12 stored as a real, which the text
            // alone would not.
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT %1 AS v, typeof(%1) AS t FROM ventes WHERE id_produit = ?").arg(identifiant(nom)),
                                            {idProduit});
            v.insert(nom, l.first().value("v").toString() + QLatin1Char('|') + l.first().value("t").toString());
        }
        return v;
    };
    // This product and the next differ in barcode alone, so that any other difference between
    // their lines comes from the way they were written.
    const qint64 a = produit("Savon", "55550001", 10, 300, "Produit", 16, 12);
    CaisseService::ajouterLocal(fiche(a), 2);
    const QVariantMap complete = stockee(a);

    // A table that lacks a column the register writes takes the line without it.
    bdd().execute(QStringLiteral("ALTER TABLE ventes DROP COLUMN pv_gros"));
    // The service keeps the tables' columns in a cache; without emptying it the add would still
    // count on the dropped column.
    DatabaseService::viderCacheColonnes();
    const qint64 b = produit("Savon", "55550002", 10, 300, "Produit", 16, 12);
    CaisseService::ajouterLocal(fiche(b), 2);
    EXPECT_EQ(stockee(b), complete);
    EXPECT_EQ(complete.value("qte_par_gros").toString(), "12|real");
    // 2 x 300 is 600, of which 16 % is 96.
    EXPECT_EQ(complete.value("tva").toString(), "96|real");
    // A null has an empty text and the type null, so it is told from an empty string, which would
    // read "|text".
    EXPECT_EQ(complete.value("tel_client").toString(), "|null");
    // The line without the column also takes its stock: 10 less 2.
    EXPECT_DOUBLE_EQ(stock(b), 8);
}

TEST_F(Caisse, TheStockRuleFollowsTheTwoSwitches)
{
    // One setting of the two switches, with what adding 2 pieces to a stock of 1 must give: taken
    // or not, the mark on the line and the stock left.
    struct Cas {
        const char* sansStock;
        const char* insuffisant;
        bool accepte;
        const char* marque;
        double stockApres;
    };
    // With both off the add is refused and the stock stays 1. With the first on it is taken,
    // marked "oui", and the stock is left at 1. With the second on it is taken, marked "non", and
    // the stock goes to 1 - 2 = -1.
    const Cas cas[] = {{"non", "non", false, "", 1}, {"oui", "non", true, "oui", 1}, {"non", "oui", true, "non", -1}};
    for (const auto& c : cas) {
        // Each turn uses the same barcode again, so the products, their lines and their movements
        // are cleared first.
        bdd().execute(QStringLiteral("DELETE FROM ventes"));
        bdd().execute(QStringLiteral("DELETE FROM produits"));
        bdd().execute(QStringLiteral("DELETE FROM entre_sorties"));
        prefs().setString("vendre_sans_stock", c.sansStock);
        prefs().setString("vente_stock_insuffisant", c.insuffisant);
        const qint64 id = produit("Sirop", "87654321", 1, 100);
        try {
            // The check is a call of its own that comes before the add and refuses by throwing, so
            // a refusal skips the add and leaves the cart as it was.
            CaisseService::verifierStockAjout(fiche(id), 2);
            CaisseService::ajouterLocal(fiche(id), 2);
            // Reached when nothing was thrown, so a refusal that fails to come is caught here.
            EXPECT_TRUE(c.accepte) << c.sansStock << c.insuffisant;
            EXPECT_EQ(ligne(id).value("vendre_sans_stock").toString(), c.marque);
        } catch (const RefusCaisse& r) {
            EXPECT_FALSE(c.accepte);
            EXPECT_EQ(r.message(), "Stock insuffisant pour cette vente.");
            EXPECT_TRUE(ligne(id).isEmpty());
        }
        // Outside the try, so the stock is compared after a refusal as well as after an add.
        EXPECT_DOUBLE_EQ(stock(id), c.stockApres) << c.sansStock << c.insuffisant;
    }
    // A service is never held to a stock.
    prefs().setString("vendre_sans_stock", "non");
    // Both switches are off again, the setting that refused the product above, so the service
    // passes because of its nature and not because of a switch.
    prefs().setString("vente_stock_insuffisant", "non");
    const qint64 s = produit("Injection", "11112222", 0, 500, "Service");
    EXPECT_NO_THROW(CaisseService::verifierStockAjout(fiche(s), 1));
    CaisseService::ajouterLocal(fiche(s), 1);
    EXPECT_DOUBLE_EQ(ligne(s).value("tot_pv").toDouble(), 500);
    // Adding a service leaves no stock movement under its barcode.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM entre_sorties WHERE barcode = '11112222'"), 0);
}

TEST_F(Caisse, AnEditWritesTheChosenUnitAndRefusesBeyondTheStock)
{
    // 100 pieces at 10 each, bought at 5, taxed at 16 %, sold also by packs of 12 at 100 a pack.
    // Every figure below comes from these.
    const qint64 id = produit("Gants", "20000001", 100, 10, "Produit", 16, 12, 100);
    CaisseService::ajouterLocal(fiche(id), 1);
    // 3 packs of 12 at 100 a pack, a discount of 1 a piece.
    CaisseService::modifierLocal(QString::number(id), true, 3, 1, 100, 99, 1);
    QVariantMap l = ligne(id);
    // qte counts pieces, 3 x 12 = 36, while qte_vente counts in the unit chosen, here 3 packs.
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 36);
    EXPECT_DOUBLE_EQ(l.value("qte_vente").toDouble(), 3);
    EXPECT_EQ(l.value("unite_vente").toString(), "gros");
    EXPECT_DOUBLE_EQ(l.value("pv").toDouble(), 100);
    EXPECT_DOUBLE_EQ(l.value("pv_gros").toDouble(), 100);
    // In packs the total is 3 x 100 and the tax 16 % of that, 48, not figures worked out from the
    // piece price.
    EXPECT_DOUBLE_EQ(l.value("tot_pv").toDouble(), 300);
    EXPECT_DOUBLE_EQ(l.value("tva").toDouble(), 48);
    // The purchase price follows the unit too: 12 pieces at 5 make 60 a pack, and 3 packs 180.
    EXPECT_DOUBLE_EQ(l.value("pa").toDouble(), 60);
    EXPECT_DOUBLE_EQ(l.value("tot_pa").toDouble(), 180);
    // The discount is given by piece: 36 pieces at 1 each.
    EXPECT_DOUBLE_EQ(l.value("remise").toDouble(), 36);
    // The line's one piece comes back before the new quantity leaves: 99 + 1 - 36 = 64.
    EXPECT_DOUBLE_EQ(stock(id), 64);

    // A scan of the pack line adds pieces to it in its own unit and price.
    CaisseService::ajouterLocal(fiche(id), 12);
    l = ligne(id);
    // 12 pieces scanned make one more pack: 36 + 12 = 48 pieces, 4 packs, 400 in all.
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 48);
    EXPECT_DOUBLE_EQ(l.value("qte_vente").toDouble(), 4);
    EXPECT_DOUBLE_EQ(l.value("tot_pv").toDouble(), 400);

    // The stored stock plus the line's quantity is the limit: equal passes, one more is refused.
    const double limite = stock(id) + 48;
    EXPECT_NO_THROW(CaisseService::modifierLocal(QString::number(id), false, limite, 0, 10, stock(id), 48));
    // The edit has put all 100 pieces into the line, so the stock is 0 and the limit is still 100.
    // Both are read again because each edit moves pieces between them.
    const double apres = stock(id) + limite;
    try {
        CaisseService::modifierLocal(QString::number(id), false, apres + 1, 0, 10, stock(id), limite);
        // Without this the test would pass when no refusal is thrown, as the catch block would
        // simply not run.
        ADD_FAILURE() << "refus attendu";
    } catch (const RefusCaisse& r) {
        // The refusal ends with the largest quantity allowed, here "100.0".
        EXPECT_EQ(r.message(), QStringLiteral("Stock insuffisant pour cette vente. ") + CaisseService::reelTexte(apres));
    }
    // Zero takes the line out and gives the stock back.
    CaisseService::modifierLocal(QString::number(id), false, 0, 0, 10, stock(id), limite);
    EXPECT_TRUE(ligne(id).isEmpty());
    EXPECT_DOUBLE_EQ(stock(id), 100);
    // An id that has no line in the cart is refused, even for one piece.
    EXPECT_THROW(CaisseService::modifierLocal(QStringLiteral("999"), false, 1, 0, 1, 0, 0), RefusCaisse);
}

// Adds to the register's fixture the building of a sale as the checkout hands it to the service.
class ValidationCaisse : public Caisse {
protected:
    // Takes the total from the cart as it stands, so the lines must be added before this is
    // called. The amounts stay text, as the cashier types them.
    VenteCaisse vente(const QString& client, const QString& recu, const QString& remise = {})
    {
        VenteCaisse v;
        v.client = client;
        v.telephone = "0812345678";
        v.montantRecu = recu;
        v.remise = remise;
        v.devise = "FC";
        // Neither rate nor conversion: the total is in the currency of the lines.
        v.totalTtc = CaisseService::totaux(CaisseService::lignesPanier("U7", "M1", "S1"), 0, false).ttc;
        return v;
    }
};

TEST_F(ValidationCaisse, APartPaidCreditSaleKeepsItsDebtOnce)
{
    const qint64 id = produit("Amoxicilline", "30000001", 50, 1000);
    CaisseService::ajouterLocal(fiche(id), 10);   // 10 000
    const QString facture = CaisseService::validerLocal(vente("Mama Tshala", "6000", "500"));
    // The number is FS followed by the second of the fixed clock.
    EXPECT_EQ(facture, "FS20240305090702");
    // Status '5' marks a sale not fully paid. Of 10 000 less 500 the customer paid 6000.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '5' AND facture = ? AND produit = 'Amoxicilline'", {facture}), 1);
    // The discount is recorded as a row of its own under the same invoice, so counting a sale's
    // rows must allow for it.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '5' AND facture = ? AND produit = 'Remise' AND remise = 500", {facture}), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '3'"), 0);
    const Lignes j = bdd().rawQuery(QStringLiteral("SELECT * FROM journaliers WHERE facture = ?"), {facture});
    ASSERT_EQ(j.size(), 1);
    // The journal holds the money received, neither the total nor the debt.
    EXPECT_DOUBLE_EQ(j.first().value("montant").toDouble(), 6000);
    const Lignes c = bdd().rawQuery(QStringLiteral("SELECT * FROM clients WHERE client = 'Mama Tshala'"));
    ASSERT_EQ(c.size(), 1);
    // A new customer's amounts are the net of the discount.
    EXPECT_DOUBLE_EQ(c.first().value("montant").toDouble(), 9500);
    // 9500 due less the 6000 received.
    EXPECT_DOUBLE_EQ(c.first().value("montant_restant").toDouble(), 3500);
    auto& p = prefs();
    // The preferences hand the sale over to the screen that prints it.
    EXPECT_EQ(p.texte("facture"), facture);
    EXPECT_EQ(p.texte("client"), "Mama Tshala");
    EXPECT_EQ(p.texte("modepai"), "Cash");
    // The keys of the rows differ from one another.
    const QStringList cles{j.first().value("iu").toString(), c.first().value("iu").toString(),
                           bdd().db().scalaire(QStringLiteral("SELECT iu FROM ventes WHERE produit = 'Remise'")).toString()};
    // A set keeps one of each, so three entries mean that no key repeats.
    EXPECT_EQ(QSet<QString>(cles.begin(), cles.end()).size(), 3);
    // The keys of a sale share a beginning made with its second and differ in what follows, which
    // is why a set is needed to compare them.
    for (const auto& k : cles) EXPECT_TRUE(k.startsWith("CU720240305090702")) << k.toStdString();

    // The same customer again: one row, the amounts added.
    CaisseService::ajouterLocal(fiche(id), 1);
    // A minute later, so that the second sale has a number of its own.
    Horloge::avancer(60000);
    CaisseService::validerLocal(vente("Mama Tshala", "1000"));
    const Lignes c2 = bdd().rawQuery(QStringLiteral("SELECT * FROM clients WHERE client = 'Mama Tshala'"));
    ASSERT_EQ(c2.size(), 1);
    // 9500 of the first sale plus 1000 of this one.
    EXPECT_DOUBLE_EQ(c2.first().value("montant").toDouble(), 10500);
    // 6000 plus 1000 received.
    EXPECT_DOUBLE_EQ(c2.first().value("montant_paye").toDouble(), 7000);
}

TEST_F(ValidationCaisse, TheSectorDecidesTheStatusAndTheCustomerRow)
{
    // A sale of 1000 in a sector with an amount received, and what it must leave: the status of
    // its lines and the number of journal and customer rows.
    struct Cas {
        const char* secteur;
        const char* recu;
        const char* statut;
        int journaux;
        int clients;
    };
    // The supermarket keeps the debt but files no customer; the restaurant closes the sale as paid
    // even with 100 of 1000. The pressing files its customer in each case and forgives a cent:
    // 999.99 counts as paid, 999.98 leaves a debt.
    const Cas cas[] = {{"SUPERMARCHE", "100", "5", 1, 0},
                       {"RESTAURANT", "100", "0", 0, 0},
                       {"PRESSING", "1000", "0", 0, 1},
                       {"PRESSING", "999.99", "0", 0, 1},
                       {"PRESSING", "999.98", "5", 1, 1}};
    int n = 0;
    for (const auto& c : cas) {
        bdd().execute(QStringLiteral("DELETE FROM ventes"));
        bdd().execute(QStringLiteral("DELETE FROM journaliers"));
        bdd().execute(QStringLiteral("DELETE FROM clients"));
        prefs().setString("secteur", c.secteur);
        // The products are not cleared between turns, so n keeps their names and barcodes apart.
        const qint64 id = produit(QStringLiteral("P%1").arg(n), QStringLiteral("4000000%1").arg(n), 5, 1000);
        CaisseService::ajouterLocal(fiche(id), 1);
        // One second more on each turn gives each sale a number of its own.
        Horloge::avancer(1000);
        const QString f = CaisseService::validerLocal(vente("Client A", c.recu));
        EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT status FROM ventes WHERE facture = ? AND id_produit = ?"), {f, id}).toString(), c.statut)
            << c.secteur << " " << c.recu;
        EXPECT_EQ(compter("SELECT COUNT(*) FROM journaliers"), c.journaux) << c.secteur;
        EXPECT_EQ(compter("SELECT COUNT(*) FROM clients"), c.clients) << c.secteur;
        ++n;
    }
    // A new customer who paid exactly owes nothing and has no amounts.
    const Lignes c = bdd().rawQuery(QStringLiteral("SELECT * FROM clients"));
    // The customers are cleared on each turn, so this row belongs to the last case: 1000 - 999.98
    // = 0.02. The tolerance is there because the subtraction is not exact in binary.
    EXPECT_NEAR(c.first().value("montant_restant").toDouble(), 0.02, 1e-9);
}

TEST_F(ValidationCaisse, ARefusedCustomerWritesNothing)
{
    prefs().setString("secteur", "PRESSING");
    // With this switch the customer must already be on file; an unknown name refuses the sale
    // where it would otherwise be added.
    prefs().setString("clients_pre", "oui");
    const qint64 id = produit("Chemise", "50000001", 5, 1000);
    CaisseService::ajouterLocal(fiche(id), 1);
    try {
        // The discount of 100 is there on purpose: it would add a row of its own, so the refusal
        // can be seen to leave none.
        CaisseService::validerLocal(vente("Inconnu du fichier", "500", "100"));
        ADD_FAILURE() << "refus attendu";
    } catch (const RefusCaisse& r) {
        EXPECT_EQ(r.message(), "Le client n'existe pas");
    }
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status <> '3'"), 0);
    // Counted whatever the status, so a discount row left in the open cart would show as well.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE produit = 'Remise'"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM clients"), 0);
    // No invoice is handed over, so nothing is left to print for a sale that did not take place.
    EXPECT_EQ(prefs().texte("facture"), "");
}

// The cart's lines are closed by one statement that stops at its first failing row, keeping the
// rows before it: the sale's transaction must take every write back, those rows included.
TEST_F(ValidationCaisse, ALineThatCannotBeClosedUndoesTheWholeSale)
{
    const qint64 a = produit("Paracetamol", "70000001", 20, 500);
    const qint64 b = produit("Ibuprofene", "70000002", 20, 800);
    CaisseService::ajouterLocal(fiche(a), 2);
    CaisseService::ajouterLocal(fiche(b), 1);
    // FAIL rather than ABORT: ABORT would itself undo the rows the statement had already changed,
    // and the test could not tell whether the transaction does its part.
    bdd().db().exec(QStringLiteral("CREATE TRIGGER refus_ligne BEFORE UPDATE OF status ON ventes WHEN OLD.produit = 'Ibuprofene' "
                                   "BEGIN SELECT RAISE(FAIL, 'ligne refusee'); END"));
    EXPECT_ANY_THROW(CaisseService::validerLocal(vente("Papa Mbuyi", "1000", "100")));
    bdd().db().exec(QStringLiteral("DROP TRIGGER refus_ligne"));
    // Both lines are open again, the one that could be closed as well as the one that was refused.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '3'"), 2);
    // Also covers the row of the 100 discount, had it been written before the failure.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status <> '3'"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM journaliers"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM clients"), 0);
    // The movement that records a product's first stock is set apart, as it exists before the
    // sale; no other may remain.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM entre_sorties WHERE operation <> 'Report initial'"), 0);
    // The same cart then goes through.
    EXPECT_FALSE(CaisseService::validerLocal(vente("Papa Mbuyi", "1000", "100")).isEmpty());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '3'"), 0);
}

TEST_F(ValidationCaisse, ARetryReusesTheKeysAndAUsedNumberGivesWayToTheNext)
{
    const qint64 id = produit("Savon", "60000001", 10, 100);
    // An earlier sale of the branch holds this second's number.
    bdd().insert(QStringLiteral("ventes"), {{"facture", "FS20240305090702"}, {"id_suc", "S1"}, {"idm", "M1"}, {"status", "0"}, {"iu", "X1"}});
    CaisseService::ajouterLocal(fiche(id), 1);
    const ClesVente premier = CaisseService::clesPour(CaisseService::lignesPanier("U7", "M1", "S1"));
    // The number ending in 02 is taken, so the next second's is used although the clock has not
    // moved.
    EXPECT_EQ(premier.facture, "FS20240305090703");
    EXPECT_FALSE(premier.reprise);
    // The program restarts; the checkout is reopened on the same lines a minute later.
    Horloge::avancer(60000);
    // The clock now reads 09:08:02, which would give another number. The keys are found again from
    // the same cart lines, so a retry sends the same sale and not a second one.
    const ClesVente reprise = CaisseService::clesPour(CaisseService::lignesPanier("U7", "M1", "S1"));
    EXPECT_TRUE(reprise.reprise);
    EXPECT_EQ(reprise.facture, premier.facture);
    EXPECT_EQ(reprise.journal, premier.journal);
    // The validation picks up the same kept keys by itself; nothing passes them to it.
    const QString f = CaisseService::validerLocal(vente("", "100"));
    EXPECT_EQ(f, premier.facture);
    // The kept keys are forgotten once the sale is recorded; a second press finds an empty cart.
    EXPECT_THROW(CaisseService::validerLocal(vente("", "100")), RefusCaisse);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE facture = ?", {f}), 1);
    // An empty cart has no sale to resume.
    EXPECT_FALSE(CaisseService::clesPour({}).reprise);
}

TEST_F(ValidationCaisse, AFailureInsideTheValidationWritesNothingAndTheRetryRecordsTheSaleOnce)
{
    prefs().setString("secteur", "PHARMACIE");
    const qint64 id = produit("Pommade", "61000001", 10, 1000);
    CaisseService::ajouterLocal(fiche(id), 2);
    // The customer's loyalty points are the last write of the sale: make them fail as a crash at
    // that point would.
    const auto avecPoints = [&] {
        // Built again at each attempt, so its total is taken from the cart left by the previous
        // one.
        VenteCaisse v = vente("Mama Tshala", "500", "100");
        v.gagnerPoints = true;
        v.points = 19;
        return v;
    };
    // A temporary trigger lives in this connection, not in the schema of the database file. ABORT
    // raises the error on the points row, after the sale's other writes.
    bdd().execute(QStringLiteral("CREATE TEMP TRIGGER panne BEFORE INSERT ON gestion_fidelite BEGIN SELECT RAISE(ABORT, 'disque plein'); END"));
    EXPECT_THROW(CaisseService::validerLocal(avecPoints()), std::exception);
    // The line is back in the cart, ready for the retry.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '3'"), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE produit = 'Remise'"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM clients"), 0);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM journaliers"), 0);
    // The hand-over belongs to a recorded sale: after a failure the preferences must not name an
    // invoice.
    EXPECT_TRUE(prefs().texte("facture").isEmpty());
    bdd().execute(QStringLiteral("DROP TRIGGER panne"));
    // Two minutes later a fresh number would end in 090902; the one below still ends in 090702.
    Horloge::avancer(120000);
    const QString f = CaisseService::validerLocal(avecPoints());
    // Counted by invoice, points and type: the failed attempt must not have left a second entry.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM gestion_fidelite WHERE facture = ? AND point = 19 AND type = 'Entree'", {f}), 1);
    EXPECT_EQ(prefs().texte("pointFacture"), "19.0");
    // The retry keeps the invoice number and the keys of the first attempt.
    EXPECT_EQ(f, "FS20240305090702");
    // One discount row and one journal row for two attempts: the retry did not add to the first.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE facture = ? AND produit = 'Remise'", {f}), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM journaliers WHERE facture = ?", {f}), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM clients"), 1);
}

TEST_F(ValidationCaisse, ALocalValidationReplacesThePreferencesFileOnlyWithItsHandOver)
{
    const qint64 id = produit("Savon", "62000001", 10, 100);
    CaisseService::ajouterLocal(fiche(id), 1);
    QFile fichier(PreferencesService::cheminParDefaut());
    // Reads the file on disk, since the preferences object could show its own state without
    // anything having been written.
    auto contenu = [&] {
        fichier.open(QIODevice::ReadOnly);
        const QByteArray c = fichier.readAll();
        fichier.close();
        return c;
    };
    const QByteArray avant = contenu();
    // A file that is missing or cannot be read would give empty contents both times, and the
    // comparison after the failure would prove nothing.
    ASSERT_FALSE(avant.isEmpty());
    // A failed attempt writes nothing, in the database nor in the preferences.
    bdd().execute(QStringLiteral("CREATE TEMP TRIGGER panne BEFORE INSERT ON journaliers BEGIN SELECT RAISE(ABORT, 'disque plein'); END"));
    EXPECT_THROW(CaisseService::validerLocal(vente("Mama Tshala", "50")), std::exception);
    // Byte for byte, so even keys kept for a later retry must not have touched the file at this
    // point.
    EXPECT_EQ(contenu(), avant);
    bdd().execute(QStringLiteral("DROP TRIGGER panne"));
    // The recorded sale leaves the hand-over, and no kept keys.
    const QString f = CaisseService::validerLocal(vente("Mama Tshala", "50"));
    EXPECT_NE(contenu(), avant);
    EXPECT_EQ(prefs().texte("facture"), f);
    // Emptied once the sale is recorded, or the next cart could be taken for a retry of this one.
    EXPECT_EQ(prefs().texte("caisse_vente_en_cours"), "");
}

// In this sector the cart does not become one sold line per product: it is turned into a single
// consultation, a consumption of stock and a patient's file.
TEST_F(ValidationCaisse, AHealthSectorConsumesTheStockAndFilesThePatient)
{
    prefs().setString("secteur", "CLINIQUE");
    const qint64 a = produit("Seringue", "70000001", 10, 50);
    const qint64 b = produit("Gaze", "70000002", 10, 20);
    // A service with no stock, there to show that it counts in the amount but not in the
    // consumption.
    const qint64 s = produit("Consultation", "70000003", 0, 300, "Service");
    CaisseService::ajouterLocal(fiche(a), 2);
    CaisseService::ajouterLocal(fiche(b), 1);
    CaisseService::ajouterLocal(fiche(s), 1);
    // 2 x 50 + 20 + 300 = 420, so the patient pays in full.
    const QString f = CaisseService::validerLocal(vente("Patient Ilunga", "420"));
    // Two movements for three lines: the syringes and the gauze, not the service.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM entre_sorties WHERE motif = 'Consommation consultation (caisse)'"), 2);
    // Each movement has its own key.
    EXPECT_EQ(compter("SELECT COUNT(DISTINCT iu) FROM entre_sorties WHERE motif = 'Consommation consultation (caisse)'"), 2);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '3'"), 0);
    const Lignes c = bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE facture = ?"), {f});
    // One row for the whole visit, carrying the sum of the three lines.
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c.first().value("nature").toString(), "CONSULTATION");
    EXPECT_DOUBLE_EQ(c.first().value("tot_pv").toDouble(), 420);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM patients WHERE nom = 'Patient Ilunga'"), 1);
    EXPECT_EQ(prefs().texte("iup"), "PZLTU720240305090702");
    // 10 - 2 and 10 - 1: the consumption written by the validation does not take the pieces a
    // second time.
    EXPECT_DOUBLE_EQ(stock(a), 8);
    EXPECT_DOUBLE_EQ(stock(b), 9);
}

// ---- The screen ---------------------------------------------------------------------------------

class EcranCaisse : public Caisse {
protected:
    void SetUp() override
    {
        // The base comes first: the screens read the preferences and the database it sets up.
        Caisse::SetUp();
        fen = std::make_unique<Fenetre>(1366, 800);
    }
    void TearDown() override
    {
        // Destroyed first, while the database and the fixed clock that its screens may use are
        // still there.
        fen.reset();
        Caisse::TearDown();
    }
    // Pushes a register on the navigator and waits until it is no longer busy loading. What it
    // reads at opening must be set before this call.
    CaisseScreen* ouvrir()
    {
        auto* e = new CaisseScreen;
        fen->nav->push(e);
        fen->fenetre->activateWindow();
        attendreQue([e] { return !e->occupe(); });
        return e;
    }
    QLineEdit* recherche(CaisseScreen* e) { return trouver<QLineEdit>(e, "champRecherche"); }
    std::unique_ptr<Fenetre> fen;
};

TEST_F(EcranCaisse, AWedgeScanIsSearchedOnceAndScansDuringAWriteQueue)
{
    const qint64 a = produit("Lait", "11110001", 20, 100);
    const qint64 b = produit("Pain", "11110002", 20, 50);
    auto* e = ouvrir();
    // The test does not give the focus itself: a wedge scanner types wherever the focus is, so the
    // field must have it on opening.
    ASSERT_TRUE(attendreQue([&] { return aLeFocus(recherche(e)); }));
    // The scanner types fast and ends with Enter; the next code follows at once.
    QTest::keyClicks(recherche(e), "11110001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    QTest::keyClicks(recherche(e), "11110002");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    QTest::keyClicks(recherche(e), "11110001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    // Three scans make two lines. Waiting for the register to be idle as well makes sure that the
    // last of the queued scans has been written.
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->ventes().size() == 2; }));
    // The first code was scanned twice, the second time while earlier scans could still be in the
    // queue.
    EXPECT_DOUBLE_EQ(ligne(a).value("qte").toDouble(), 2);
    EXPECT_DOUBLE_EQ(ligne(b).value("qte").toDouble(), 1);
    // Empty and focused: the next code would otherwise be joined to the last one or typed
    // elsewhere.
    EXPECT_TRUE(recherche(e)->text().isEmpty());
    EXPECT_TRUE(aLeFocus(recherche(e)));
    // 2 x 100 + 50. The total is written with a comma, the rows of the table with a point.
    EXPECT_EQ(trouver<QLabel>(e, "totalTTC")->text(), QStringLiteral("250,00"));
    // A row reads the name, the plain quantity, then the unit price and the line total with two
    // decimals, each followed by a blank.
    auto* table = trouver<QTableWidget>(e, "tablePanier");
    const QStringList rang{"Lait", "2", "100.00 ", "200.00 "};
    for (int c = 0; c < rang.size(); ++c) EXPECT_EQ(table->item(0, c)->text(), rang[c]) << "colonne " << c;

    // Without Enter the code is searched once, after the pause; a short code never.
    QTest::keyClicks(recherche(e), "11110002");
    // Right after the last key: a fixed wait shorter than the pause would end past it on a busy
    // machine.
    QCoreApplication::processEvents();
    // The pause has not run out, so the code has been typed but not searched.
    EXPECT_DOUBLE_EQ(ligne(b).value("qte").toDouble(), 1);
    ASSERT_TRUE(attendreQue([&] { return ligne(b).value("qte").toDouble() == 2 && !e->occupe(); }));
    // Longer than another full pause: a search started a second time would have made the quantity
    // 3 by then.
    patienter(CaisseScreen::delaiScanMs + 100);
    EXPECT_DOUBLE_EQ(ligne(b).value("qte").toDouble(), 2);
    // Seven digits, one fewer than the codes above. Neither Enter nor the pause searches them, and
    // they stay in the field for the cashier to complete.
    QTest::keyClicks(recherche(e), "1111000");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    patienter(CaisseScreen::delaiScanMs + 100);
    EXPECT_EQ(recherche(e)->text(), "1111000");
}

TEST_F(EcranCaisse, ShortStockAndUnknownCodesAreToldOrKept)
{
    // A stock of one: the first scan takes it all and the second has nothing left.
    produit("Rare", "22220001", 1, 100);
    auto* e = ouvrir();
    QTest::keyClicks(recherche(e), "22220001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == 1 && !e->occupe(); }));
    QTest::keyClicks(recherche(e), "22220001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return fen->aAffiche("Quantité insuffisante!"); }));
    QTest::keyClicks(recherche(e), "99999999");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
    // Working locally, a code that is not found stays in the field so it can be read and
    // corrected.
    EXPECT_EQ(recherche(e)->text(), "99999999");
    // Neither the short stock nor the unknown code changed the cart.
    EXPECT_EQ(e->ventes().size(), 1);
}

TEST_F(EcranCaisse, ShiftEnterThenEnterValidatesAndOpensThePrintScreen)
{
    prefs().setString("secteur", "SUPERMARCHE");
    const qint64 a = produit("Riz", "33330001", 10, 1500);
    auto* e = ouvrir();
    QTest::keyClicks(recherche(e), "33330001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == 1 && !e->occupe(); }));
    // Without an amount received the sale is not confirmed.
    QTest::keyClick(recherche(e), Qt::Key_Return, Qt::ShiftModifier);
    // Checked without waiting: the message is there as soon as the key has been handled.
    EXPECT_TRUE(fen->aAffiche("Veuillez renseigner le montant reçu!"));
    EXPECT_EQ(dialogue<QDialog>("confirmationVente"), nullptr);
    // Ctrl+Space goes to the amount; the change follows what is typed.
    QTest::keyClick(recherche(e), Qt::Key_Space, Qt::ControlModifier);
    auto* recu = trouver<QLineEdit>(e, "champMontantRecu");
    ASSERT_TRUE(aLeFocus(recu));
    QTest::keyClicks(recu, "2000");
    // 2000 received less the 1500 due; worked out while typing, before any confirmation.
    EXPECT_EQ(trouver<QLabel>(e, "difference")->text(), QStringLiteral("500,00"));
    // The space bar answers no, Enter yes.
    QTest::keyClick(recu, Qt::Key_Return, Qt::ShiftModifier);
    auto* d = dialogue<QDialog>("confirmationVente");
    ASSERT_NE(d, nullptr);
    QTest::keyClick(d, Qt::Key_Space);
    ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("confirmationVente") == nullptr; }));
    // Answering no leaves the line in the cart.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '3'"), 1);
    // The amount typed is still there, so the confirmation can be asked for again at once.
    QTest::keyClick(recu, Qt::Key_Return, Qt::ShiftModifier);
    d = dialogue<QDialog>("confirmationVente");
    ASSERT_NE(d, nullptr);
    QTest::keyClick(d, Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<ImprimerScreen*>(fen->courant()) != nullptr; }));
    // Status '0', paid: 2000 cover the 1500.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '0' AND id_produit = ?", {a}), 1);
    EXPECT_EQ(prefs().texte("facture"), "FS20240305090702");
}

TEST_F(EcranCaisse, ShortcutsMoveTheFocusAndTheCustomerIsPickedFromTheList)
{
    bdd().insert(QStringLiteral("clients"), {{"client", "Beya Mwamba"}, {"tel", "0990001122"}, {"idm", "M1"}, {"status", "0"}, {"iu", "K1"}});
    // The second customer has a matching name but another idm, so the list must show one entry and
    // not two.
    bdd().insert(QStringLiteral("clients"), {{"client", "Beya Autre"}, {"tel", "0990001133"}, {"idm", "AUTRE"}, {"status", "0"}, {"iu", "K2"}});
    auto* e = ouvrir();
    auto* client = trouver<QLineEdit>(e, "champClient");
    client->setFocus();
    QTest::keyClicks(client, "Bey");
    auto* liste = trouver<QListWidget>(e, "listeClients");
    // The suggestions come after a search, so the count is waited for and not read at once.
    ASSERT_TRUE(attendreQue([&] { return liste->count() == 1; }));
    // Emits the list's own signal, which stands for a click without depending on where the row is
    // drawn.
    liste->itemClicked(liste->item(0));
    EXPECT_EQ(client->text(), "Beya Mwamba");
    EXPECT_EQ(trouver<QLineEdit>(e, "champTelephone")->text(), "0990001122");
    // The list closes once a customer has been taken from it.
    EXPECT_FALSE(liste->isVisible());
    // Shift+Space from any field empties the search field and gives it the focus.
    recherche(e)->setText("123");
    client->setFocus();
    QTest::keyClick(client, Qt::Key_Space, Qt::ShiftModifier);
    ASSERT_TRUE(attendreQue([&] { return aLeFocus(recherche(e)); }));
    EXPECT_TRUE(recherche(e)->text().isEmpty());
}

TEST_F(EcranCaisse, TheDollarBoxCountsDollarsAtTheRate)
{
    prefs().setString("devise", "USD");
    prefs().setString("taux", "2800");
    prefs().setString("convertir_enfc", "oui");
    produit("Huile", "44440001", 10, 10);
    // The helper inserts products in FC, so the currency is changed here, before the screen is
    // opened and the product scanned.
    bdd().execute(QStringLiteral("UPDATE produits SET devise = 'USD'"));
    auto* e = ouvrir();
    QTest::keyClicks(recherche(e), "44440001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == 1 && !e->occupe(); }));
    // 10 dollars at 2800.
    EXPECT_DOUBLE_EQ(e->totalTTC(), 28000);
    auto* usd = trouver<QCheckBox>(e, "caseUSD");
    ASSERT_TRUE(usd->isVisible());
    usd->setChecked(true);
    saisir(e, "champMontantRecu", "10");
    saisir(e, "champMontantRecuFc", "1000");
    // The two amounts add up: 10 x 2800 + 1000 = 29 000 received for 28 000.
    EXPECT_DOUBLE_EQ(e->difference(), 1000);
    // The same change in dollars, about 0.36.
    EXPECT_DOUBLE_EQ(e->renduUsd(), 1000.0 / 2800);
    // With the rate written with a blank there is no dollar box.
    prefs().setString("taux", "2 800");
    // A second register, opened after the rate was changed.
    auto* e2 = ouvrir();
    // The rate does not get the quantity field's leniency about blanks: "2 800" is unreadable and
    // counts as no rate.
    EXPECT_DOUBLE_EQ(e2->tauxUsd(), 0);
    EXPECT_FALSE(trouver<QCheckBox>(e2, "caseUSD")->isVisible());
}

TEST_F(EcranCaisse, TheLineEditorSellsByThePackWithinTheProductsStock)
{
    // 100 pieces at 10 each, sold also by packs of 12 at 100 a pack.
    const qint64 id = produit("Eau", "55550001", 100, 10, "Produit", 0, 12, 100);
    auto* e = ouvrir();
    QTest::keyClicks(recherche(e), "55550001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == 1 && !e->occupe(); }));
    // The button's name ends with the index of its row, counted from 0.
    auto* bouton = trouver<QToolButton>(e, "modifierLigne_0");
    ASSERT_TRUE(bouton->isVisible());
    bouton->click();
    ASSERT_TRUE(attendreQue([] { return dialogue<ModifyProductDialog>("ModifyProductDialog") != nullptr; }));
    auto* d = dialogue<ModifyProductDialog>("ModifyProductDialog");
    // The cart line has no wholesale price: the product's own offers the pack.
    ASSERT_NE(d->caseGros(), nullptr);
    d->caseGros()->setChecked(true);
    // Ticking the pack replaces the piece price of 10 by the pack price.
    EXPECT_EQ(d->champPrix()->text(), "100.0");
    // 9 packs are 108 pieces: more than the 99 in stock plus the line's 1.
    d->champQuantite()->setText("9");
    cliquer(d, "valider");
    EXPECT_TRUE(d->erreurQuantite()->isVisible());
    // The refusal leaves the dialog open and the line as it was, so another quantity can be typed.
    EXPECT_DOUBLE_EQ(ligne(id).value("qte").toDouble(), 1);
    d->champQuantite()->setText("3");
    cliquer(d, "valider");
    // 3 packs of 12 pieces, well within the limit of 100.
    ASSERT_TRUE(attendreQue([&] { return ligne(id).value("qte").toDouble() == 36 && !e->occupe(); }));
    const QVariantMap l = ligne(id);
    EXPECT_EQ(l.value("unite_vente").toString(), "gros");
    EXPECT_DOUBLE_EQ(l.value("qte_vente").toDouble(), 3);
    EXPECT_DOUBLE_EQ(l.value("tot_pv").toDouble(), 300);
    // 99 + 1 - 36.
    EXPECT_DOUBLE_EQ(stock(id), 64);
    // Waited for apart from the database: the line can be written before the screen has loaded the
    // cart again and added it up.
    ASSERT_TRUE(attendreQue([&] { return e->totalTTC() == 300; }));
    EXPECT_EQ(trouver<QLabel>(e, "totalTTC")->text(), QStringLiteral("300,00"));
}

TEST_F(EcranCaisse, EachCartRowEndsWithItsOwnEditButtonInColumnsInProportion)
{
    const char* noms[] = {"Riz", "Sucre", "Farine"};
    // Prices in the millions, so that the amounts need more room than their share of the table
    // when the window is narrow.
    for (int i = 0; i < 3; ++i) produit(noms[i], QStringLiteral("6666000%1").arg(i + 1), 50, 1234567.5 * (i + 1));
    auto* e = ouvrir();
    // One at a time, each written before the next is typed, so every product has its own row when
    // the table is measured.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClicks(recherche(e), QStringLiteral("6666000%1").arg(i + 1));
        QTest::keyClick(recherche(e), Qt::Key_Return);
        ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == i + 1 && !e->occupe(); }));
    }
    auto* table = trouver<QTableWidget>(e, "tablePanier");
    // sizeHintForColumn is public in QAbstractItemView but protected in the table view below it,
    // so it is called through the base type.
    const QAbstractItemView* vue = table;
    ASSERT_EQ(table->columnCount(), 5);
    QStringList entetes;
    for (int c = 0; c < 5; ++c) entetes << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(entetes, QStringList({"Article", "Qté", "P.U", "Total", ""}));

    // 2 : 1 : 1 : 1 : 0.5 of the visible width, at two widths of the window.
    const auto largeurFenetre = [&](int largeur) {
        fen->fenetre->resize(largeur, 800);
        fen->nav->resize(largeur, 800);
    };
    // Starts at the largest int so that the first width passes the "narrower than before" test.
    int precedente = std::numeric_limits<int>::max();
    for (const int largeur : {1366, 900}) {
        largeurFenetre(largeur);
        // Waits for the new layout: the viewport must have shrunk since the last width, and the
        // columns must fill it exactly. Measuring sooner would read the columns of the previous
        // size.
        ASSERT_TRUE(attendreQue([&] {
            return table->viewport()->width() < precedente && table->horizontalHeader()->length() == table->viewport()->width();
        })) << largeur;
        precedente = table->viewport()->width();
        // 2 + 1 + 1 + 1 + 0.5 = 5.5 shares.
        const double unite = table->viewport()->width() / 5.5;
        const double parts[] = {2, 1, 1, 1, 0.5};
        // Two pixels are allowed, since columns have whole widths and the shares do not.
        for (int c = 0; c < 5; ++c) EXPECT_NEAR(table->columnWidth(c), parts[c] * unite, 2) << largeur << " " << c;
    }
    // Too narrow for the amounts in their share: they keep their whole width, the name gives way.
    largeurFenetre(CaisseScreen::largeurEmpilee);
    // One share is the width divided by 5.5. Below this width the share of the totals column is
    // smaller than its contents, which is the case to be tested.
    ASSERT_TRUE(attendreQue([&] { return table->viewport()->width() < 5.5 * vue->sizeHintForColumn(3); }));
    ASSERT_TRUE(attendreQue([&] { return table->horizontalHeader()->length() == table->viewport()->width(); }));
    // Columns 1 to 3 hold the quantity and the amounts; none may be cut short.
    for (int c = 1; c < 4; ++c) EXPECT_GE(table->columnWidth(c), vue->sizeHintForColumn(c)) << c;
    EXPECT_GT(table->columnWidth(0), table->columnWidth(1));

    // The second row's button opens the editor on the second line's product, and the search
    // field keeps the focus for the scanner.
    const QString produitLigne = e->ventes()[1].value("produit").toString();
    auto* bouton = qobject_cast<QToolButton*>(table->cellWidget(1, 4));
    ASSERT_NE(bouton, nullptr);
    EXPECT_EQ(bouton, trouver<QToolButton>(e, "modifierLigne_1"));
    EXPECT_EQ(bouton->accessibleName(), "Modifier la ligne " + produitLigne);
    EXPECT_FALSE(bouton->icon().isNull());
    // A button that took the focus on a click would send the next scan away from the search field.
    EXPECT_EQ(bouton->focusPolicy(), Qt::NoFocus);
    recherche(e)->setFocus();
    bouton->click();
    ASSERT_TRUE(attendreQue([] { return dialogue<ModifyProductDialog>("ModifyProductDialog") != nullptr; }));
    auto* d = dialogue<ModifyProductDialog>("ModifyProductDialog");
    EXPECT_EQ(trouver<QLabel>(d, "titreModification")->text(), produitLigne);
    // The price too belongs to the second line, so the editor was not merely given the right
    // title.
    EXPECT_EQ(d->champPrix()->text(), ModifyProductDialog::texteNombre(e->ventes()[1].value("pv").toDouble()));
    // Closes the editor without changing the line.
    d->reject();
}

// Answers the administrator's password dialog once it shows: keeps its reason, types the text,
// then Enter.
void repondreGardeCaisse(const QString& mdp, QString* raison)
{
    // On the heap, since this function returns before the dialog exists. It must be started before
    // the gesture that opens the dialog, and the caller's string has to last until the answer.
    auto* minuterie = new QTimer;
    minuterie->setInterval(10);
    QObject::connect(minuterie, &QTimer::timeout, [minuterie, mdp, raison] {
        // Looked for on every tick among all the windows; until it is visible, the tick does
        // nothing.
        auto* d = trouverPartout<QDialog>("DialogueAutorisationAdmin");
        if (!d || !d->isVisible()) return;
        // Stopped before typing: the keys can run the loop again, and another tick would answer a
        // second time.
        minuterie->stop();
        minuterie->deleteLater();
        if (auto* l = d->findChild<QLabel*>("raison")) *raison = l->text();
        auto* champ = trouver<QLineEdit>(d, "mdpAdmin");
        QTest::keyClicks(champ, mdp);
        QTest::keyClick(champ, Qt::Key_Return);
    });
    minuterie->start();
}

TEST_F(EcranCaisse, WithTheAdministratorGuardOnARepeatScanAndTheLineEditorAskForThePassword)
{
    prefs().setString("conditionner_suppression_commande", "oui");
    // The password is kept by Secrets, apart from the preferences, and writing it is asynchronous.
    attendre(Secrets::ecrire("mdpadmin", "Adm-7"));
    const qint64 id = produit("Eau", "55550001", 100, 10);
    auto* e = ouvrir();
    // Scans the product and waits for the register to be idle and the password dialog gone, so
    // that a guard still waiting for its answer is not taken for a finished scan.
    const auto scanner = [&] {
        QTest::keyClicks(recherche(e), "55550001");
        QTest::keyClick(recherche(e), Qt::Key_Return);
        return attendreQue([&] { return !e->occupe() && trouverPartout<QDialog>("DialogueAutorisationAdmin") == nullptr; });
    };
    // The first add of a product asks nothing.
    ASSERT_TRUE(scanner());
    ASSERT_EQ(e->ventes().size(), 1);
    EXPECT_DOUBLE_EQ(ligne(id).value("qte").toDouble(), 1);

    // A password and the quantity the line must have after a scan answered with it.
    struct Cas {
        const char* mdp;
        double qte;
    };
    // The wrong password leaves the line at 1, the right one adds a piece and makes it 2. The
    // order matters, as each quantity builds on the one before.
    const Cas cas[] = {{"faux", 1}, {"Adm-7", 2}};
    for (const Cas& c : cas) {
        QString raison;
        // Armed before the scan, which opens the dialog and waits until it has been answered.
        repondreGardeCaisse(c.mdp, &raison);
        ASSERT_TRUE(scanner()) << c.mdp;
        // Each gesture states its own reason, so the administrator knows what is being allowed.
        EXPECT_TRUE(raison.contains("ajouter une quantité sur un article déjà au panier")) << raison.toStdString();
        EXPECT_DOUBLE_EQ(ligne(id).value("qte").toDouble(), c.qte) << c.mdp;
    }

    // The line editor opens only behind the right password.
    for (const Cas& c : cas) {
        QString raison;
        repondreGardeCaisse(c.mdp, &raison);
        cliquer(e, "modifierLigne_0");
        // The reason is filled in when the dialog is answered, so this also says that the guard
        // did ask.
        ASSERT_TRUE(attendreQue([&] { return !raison.isEmpty(); })) << c.mdp;
        EXPECT_TRUE(raison.contains("modifier la quantité, le prix ou la remise d'une ligne du panier")) << raison.toStdString();
        // The quantity serves here to tell the rows apart: 1 is the wrong password, where 300 ms
        // are given to an editor that must not open, and 2 the right one, where up to 5 s are
        // allowed.
        const bool ouvert = attendreQue([] { return dialogue<ModifyProductDialog>("ModifyProductDialog") != nullptr; }, c.qte == 1 ? 300 : 5000);
        EXPECT_EQ(ouvert, c.qte == 2) << c.mdp;
    }
    auto* d = dialogue<ModifyProductDialog>("ModifyProductDialog");
    ASSERT_NE(d, nullptr);
    d->champQuantite()->setText("5");
    cliquer(d, "valider");
    // No answer is armed this time: the password given to open the editor is enough to confirm the
    // change.
    ASSERT_TRUE(attendreQue([&] { return ligne(id).value("qte").toDouble() == 5 && !e->occupe(); }));
}

TEST_F(EcranCaisse, AValidatedSaleEarnsThePointsOfItsCartForThePickedCustomer)
{
    auto& p = prefs();
    p.setString("secteur", "SUPERMARCHE");
    p.setString("fidelite_client", "oui");
    // Points are then counted from the amount of the sale and not product by product.
    p.setString("ne_pas_considerer_point_par_produit", "oui");
    // These three give 1 point for each 100 spent, valid for 10 days.
    p.setString("points_fidelite", "1");
    p.setString("montant_points", "100");
    p.setString("nombre_jour_point", "10");
    bdd().insert(QStringLiteral("clients"), {{"client", "Beya Mwamba"}, {"tel", "0990001122"}, {"idm", "M1"}, {"status", "0"}, {"iu", "K1"}});
    // Inside the window, then too old to count.
    bdd().insert(QStringLiteral("gestion_fidelite"),
                 {{"client", "Beya Mwamba"}, {"date_operation", "2024-03-01"}, {"status", "0"}, {"type", "Entree"}, {"point", 4}, {"iu", "G1"}});
    bdd().insert(QStringLiteral("gestion_fidelite"),
                 {{"client", "Beya Mwamba"}, {"date_operation", "2024-01-02"}, {"status", "0"}, {"type", "Entree"}, {"point", 50}, {"iu", "G0"}});
    produit("Riz", "33330001", 10, 1500);
    auto* e = ouvrir();
    QTest::keyClicks(recherche(e), "33330001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == 1 && !e->occupe(); }));
    auto* client = trouver<QLineEdit>(e, "champClient");
    client->setFocus();
    QTest::keyClicks(client, "Beya");
    auto* liste = trouver<QListWidget>(e, "listeClients");
    ASSERT_TRUE(attendreQue([&] { return liste->count() == 1; }));
    liste->itemClicked(liste->item(0));
    // 4 and not 54: seen from 5 March, the entry of 1 March is within the 10 days and that of 2
    // January is not.
    ASSERT_TRUE(attendreQue([&] { return e->soldePoints() == 4; }));
    // 1500 less the discount of 500 earns 10 points at 1 point per 100.
    saisir(e, "champRemise", "500");
    saisir(e, "champMontantRecu", "1000");
    // Calls the save directly and waits for it, without going through the confirmation dialog.
    attendre(e->_handleSave(client->text(), trouver<QLineEdit>(e, "champTelephone")->text()));
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<ImprimerScreen*>(fen->courant()) != nullptr; }));
    // (1500 - 500) / 100. The register is still there under the print screen and can be asked.
    EXPECT_DOUBLE_EQ(e->pointsVente(), 10);
    const Lignes rangs = bdd().rawQuery(QStringLiteral("SELECT * FROM gestion_fidelite WHERE facture = 'FS20240305090702'"));
    ASSERT_EQ(rangs.size(), 1);
    const QVariantMap r = rangs.first();
    EXPECT_EQ(r.value("client").toString(), "Beya Mwamba");
    EXPECT_EQ(r.value("telephone").toString(), "0990001122");
    EXPECT_EQ(r.value("type").toString(), "Entree");
    EXPECT_EQ(r.value("date_operation").toString(), "2024-03-05");
    EXPECT_DOUBLE_EQ(r.value("point").toDouble(), 10);
    EXPECT_TRUE(r.value("iu").toString().startsWith("CU720240305090702")) << r.value("iu").toString().toStdString();
    EXPECT_EQ(p.texte("pointFacture"), "10.0");
    // 5 March plus 10 days.
    EXPECT_EQ(p.texte("validitePoints"), "2024-03-15");
    // The balance of 4 plus the 10 just earned.
    EXPECT_EQ(p.texte("soldePointsRestant"), "14.0");

    // A sale without a customer name earns nobody anything.
    Horloge::fixer(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)));
    fen->nav->pop();
    // The same register comes back, not a new one, so the sale below also shows that it starts
    // again from an empty cart.
    ASSERT_EQ(fen->courant(), e);
    QTest::keyClicks(recherche(e), "33330001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == 1 && !e->occupe(); }));
    attendre(e->_handleSave("", ""));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM ventes WHERE status = '3'"), 0);
    // The two entries inserted above and the one of the first sale.
    EXPECT_EQ(compter("SELECT COUNT(*) FROM gestion_fidelite"), 3);
}

TEST_F(EcranCaisse, TheMenuExchangesAPeriodsSalesWithTheServer)
{
    // Dated 4 March, inside the period chosen below, so the export has exactly one sale to send.
    bdd().insert(QStringLiteral("ventes"), {{"iu", "v1"}, {"date_operation", "2024-03-04"}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"},
                                            {"barcode", "B1"}, {"qte", 2}, {"pv", 5}, {"tot_pv", 10}, {"facture", "F1"}, {"produit", "P"}});
    auto* e = ouvrir();
    auto* menu = trouver<QToolButton>(e, "menuCaisse");
    // A menu entry, the title its dialog must have and whether the dialog is confirmed or
    // cancelled.
    struct Cas {
        const char* entree;
        const char* titre;
        bool confirmer;
    };
    // Both entries ask for a period in the same dialog. The import is cancelled, so the sale that
    // reaches the server can come from the export alone.
    const Cas cas[] = {{"option1", "Importer les ventes - recettes", false}, {"option2", "Exporter les ventes - recettes", true}};
    for (const Cas& c : cas) {
        // Qt emits this when a menu opens. The entry is triggered without opening it, so the
        // signal is sent by hand for whatever the menu prepares at that moment.
        emit menu->menu()->aboutToShow();
        entreeMenu(e, "menuCaisse", c.entree);
        ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialoguePeriode") != nullptr; })) << c.entree;
        auto* d = dialogue<QDialog>("dialoguePeriode");
        EXPECT_EQ(d->windowTitle(), c.titre);
        trouver<QDateEdit>(d, "dateDebut")->setDate(QDate(2024, 3, 1));
        trouver<QDateEdit>(d, "dateFin")->setDate(QDate(2024, 3, 31));
        cliquer(d, c.confirmer ? "Confirmer" : "Annuler");
        // Also waits for the loading display to go, or the second turn could start during the
        // first exchange.
        ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialoguePeriode") == nullptr && !SalesImportExportService::chargementAffiche(); }));
        // The register stays: no other screen is pushed over it.
        EXPECT_EQ(fen->courant(), e);
    }
    // The sale inserted locally has reached the server, once.
    ASSERT_TRUE(attendreQue([&] { return demo::lignes_recues::lire(serveur(), "ventes", "M1").size() == 1; }));
}

// ---- Online ---------------------------------------------------------------------------------------

class CaisseEnLigne : public EcranCaisse {
protected:
    void SetUp() override
    {
        // Set after the base fixture, which gives its own sector, and before any register is
        // opened.
        EcranCaisse::SetUp();
        prefs().setString("internet_only", "oui");
        prefs().setString("secteur", "PHARMACIE");
        // The product goes into the server's table and not into the local one, so a scan that
        // finds it has asked the server.
        auto& db = demo::stock::base(serveur());
        db.execute(QStringLiteral("INSERT INTO srv_produits (produit, barcode, qte, pa, pv, tva, nature, devise, idm, id_suc, status, qte_par_gros) "
                                  "VALUES ('Vitamine', '88880001', 5, 50, 100, 0, 'Produit', 'FC', 'M1', 'S1', '0', 10)"));
    }
};

TEST_F(CaisseEnLigne, TheServerKeepsTheCartAndRecordsTheSaleOnce)
{
    // The requests are kept so that the validation can be sent again below exactly as the register
    // sent it.
    serveur().garderRequetes(50);
    auto* e = ouvrir();
    ASSERT_TRUE(e->enLigne());
    QTest::keyClicks(recherche(e), "88880001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == 1 && !e->occupe(); }));
    QTest::keyClicks(recherche(e), "88880001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    // value(0) gives an empty map when the list is empty, so the condition can be tried at any
    // moment. nnum reads the quantity whether it comes as a number or as text.
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && CaisseService::nnum(e->ventes().value(0).value("qte")) == 2; }));
    // Counts lines and not pieces: one article with a quantity of 2.
    EXPECT_EQ(e->nombreArticles(), 1);
    EXPECT_DOUBLE_EQ(e->totalTTC(), 200);
    // Unknown code: the field is emptied.
    QTest::keyClicks(recherche(e), "12121212");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && recherche(e)->text().isEmpty(); }));
    // Beyond the server's stock: its message.
    saisir(e, "champQuantite", "10");
    recherche(e)->setFocus();
    QTest::keyClicks(recherche(e), "88880001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return fen->aAffiche("Stock insuffisant pour cette vente."); }));

    // 150 of the 200 due, which makes it a sale with a debt, status '5'.
    saisir(e, "champMontantRecu", "150");
    saisir(e, "champClient", "Mbuyi");
    attendre(e->_handleSave("Mbuyi", "081"));
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<ImprimerScreen*>(fen->courant()) != nullptr; }));
    const QString facture = prefs().texte("facture");
    EXPECT_TRUE(facture.startsWith("FS"));
    int vendues = 0;
    // Counted by invoice over all the stored sales, so a line recorded twice would show.
    for (const auto& v : demo::lignesStockees(serveur(), "ventes", "M1"))
        if (v.value("facture").toString() == facture) {
            ++vendues;
            EXPECT_EQ(v.value("status").toString(), "5");
        }
    EXPECT_EQ(vendues, 1);
    const auto j = demo::lignesStockees(serveur(), "journaliers", "M1");
    ASSERT_EQ(j.size(), 1);
    // The journal holds what was received, as it does for a local sale.
    EXPECT_DOUBLE_EQ(j.first().value("montant").toDouble(), 150);
    // The same invoice posted again changes nothing.
    const auto reqs = serveur().requetesVers("/zolt/mob/api_caisse.php");
    // Overwritten at each match, so it ends as the last validation sent.
    demo::Requete derniere;
    for (const auto& r : reqs)
        if (r.champ("action") == "valider_vente") derniere = r;
    // Every field is copied as it was sent, the invoice number and the key included: they make it
    // the same sale and not a new one.
    ChampsFormulaire champs;
    for (auto it = derniere.champs.cbegin(); it != derniere.champs.cend(); ++it) champs << qMakePair(it.key(), it.value());
    const ReponseApi encore = attendre(ApiHttp::instance().post("/zolt/mob/api_caisse.php", champs, std::chrono::seconds(10)));
    // The repeat is answered as a success, so a register that missed the first answer can finish
    // the sale.
    EXPECT_TRUE(encore.succes());
    EXPECT_EQ(demo::lignesStockees(serveur(), "journaliers", "M1").size(), 1);
}

TEST_F(CaisseEnLigne, AValidatedSaleEarnsItsPointsOnTheServerForThePickedCustomer)
{
    // The points work here as they do locally, but the customer, the earlier points and the gain
    // are all on the server.
    auto& p = prefs();
    p.setString("fidelite_client", "oui");
    p.setString("ne_pas_considerer_point_par_produit", "oui");
    p.setString("points_fidelite", "1");
    // 1 point for each 10 spent, as the product costs 100.
    p.setString("montant_points", "10");
    p.setString("nombre_jour_point", "10");
    demo::stockerLignes(serveur(), "clients", "M1", {QJsonObject{{"client", "Beya Mwamba"}, {"tel", "0990001122"}, {"idm", "M1"}, {"status", "0"}, {"iu", "K1"}}});
    demo::lignes_recues::stocker(serveur(), "gestion_fidelite", "M1",
                                 QJsonArray{QJsonObject{{"client", "Beya Mwamba"}, {"date_operation", "2024-03-01"}, {"status", "0"}, {"type", "Entree"},
                                                        {"point", 4}, {"iu", "G1"}, {"idm", "M1"}}});
    auto* e = ouvrir();
    QTest::keyClicks(recherche(e), "88880001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == 1 && !e->occupe(); }));
    auto* client = trouver<QLineEdit>(e, "champClient");
    client->setFocus();
    QTest::keyClicks(client, "Beya");
    auto* liste = trouver<QListWidget>(e, "listeClients");
    ASSERT_TRUE(attendreQue([&] { return liste->count() == 1; }));
    liste->itemClicked(liste->item(0));
    // The 4 points stored on the server for 1 March, still within the 10 days.
    ASSERT_TRUE(attendreQue([&] { return e->soldePoints() == 4; }));
    // 100 less the discount of 20 earns 8 points at 1 point per 10.
    saisir(e, "champRemise", "20");
    saisir(e, "champMontantRecu", "80");
    attendre(e->_handleSave(client->text(), trouver<QLineEdit>(e, "champTelephone")->text()));
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<ImprimerScreen*>(fen->courant()) != nullptr; }));
    const QString facture = p.texte("facture");
    QList<QVariantMap> gains;
    // Filtering by invoice sets aside the earlier entry, which has none.
    for (const auto& g : demo::lignes_recues::lire(serveur(), "gestion_fidelite", "M1"))
        if (g.value("facture").toString() == facture) gains << g;
    ASSERT_EQ(gains.size(), 1);
    EXPECT_EQ(gains.first().value("client").toString(), "Beya Mwamba");
    EXPECT_EQ(gains.first().value("type").toString(), "Entree");
    // (100 - 20) / 10.
    EXPECT_DOUBLE_EQ(gains.first().value("point").toDouble(), 8);
    EXPECT_TRUE(gains.first().value("iu").toString().startsWith("CU7")) << gains.first().value("iu").toString().toStdString();
    EXPECT_EQ(p.texte("pointFacture"), "8.0");
    // The 4 points held before plus the 8 earned.
    EXPECT_EQ(p.texte("soldePointsRestant"), "12.0");
}

TEST_F(CaisseEnLigne, ARestartAfterTheServerRecordedTheSaleSendsTheSameInvoiceAndChangesNothing)
{
    auto* e = ouvrir();
    QTest::keyClicks(recherche(e), "88880001");
    QTest::keyClick(recherche(e), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == 1 && !e->occupe(); }));
    // The first attempt reached the server, which recorded the sale; the program died before
    // reading the answer.
    const ClesVente cles = CaisseService::clesPour(e->ventes());
    // Sent beside the register, which learns nothing of it: the server has the sale while the
    // screen still shows the cart, as after a program that stopped before the answer.
    const ReponseApi r = attendre(ApiHttp::instance().post(
        "/zolt/mob/api_caisse.php",
        champsDe("action", "valider_vente", "idm", "M1", "id_suc", "S1", "facture", cles.facture, "panier", "U7", "client", "", "montant_recu",
                 "100.0", "remise", "0.0", "devise", "FC", "secteur", "PHARMACIE", "iu", cles.base),
        std::chrono::seconds(10)));
    ASSERT_TRUE(r.succes());
    // Started again, the register still shows the cart it loaded before and validates it again.
    saisir(e, "champMontantRecu", "100");
    // The register sends the sale again under the kept keys; it must end on the print screen as a
    // first attempt would.
    attendre(e->_handleSave("", ""));
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<ImprimerScreen*>(fen->courant()) != nullptr; }));
    EXPECT_EQ(prefs().texte("facture"), cles.facture);
    int lignes = 0;
    // A comparison adds 1 for each line of the invoice and 0 for the others.
    for (const auto& v : demo::lignesStockees(serveur(), "ventes", "M1")) lignes += v.value("facture").toString() == cles.facture;
    // One line after two validations: the server recognised the invoice and did not record it
    // again.
    EXPECT_EQ(lignes, 1);
}
}
