// The restaurant till's data: a table's cart lines on the shared cart, its totals and its
// checkout in one transaction.
#include "outils_restaurant.h"
#include "plateforme/horloge.h"
#include "restaurant/caisse_resto.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/caisse_service.h"

using namespace zolt;
using namespace zolt::test;

namespace {

// Checks the restaurant till's functions directly on a fresh database, without a screen. Units
// tapped by ajouterUnite become table lines with status 3; encaisser closes them as a sale and
// writes the customer, any part payment and the loyalty points, then frees the table. The tests
// share the preferences, which carry settings and the keys of a checkout in progress, and a fixed
// clock that invoice numbers come from. That is why sales in one test are usually set at different
// instants. The fixture seeds table T1 and category 4, which the sample products use.
class CaisseResto : public AvecRestaurant {
protected:
    void SetUp() override
    {
        // The base class opens the database and fixes the clock, so it must run before the inserts
        // below.
        AvecRestaurant::SetUp();
        prefs().setString("iutable", "T1");
        prefs().setString("nomtab", "Table 1");
        categorie("Cuisine", "4");
        bdd().insert("tbl", {{"nom_tbl", "Table 1"}, {"iu", "T1"}, {"serveur", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat", "ok"}});
    }
    QVariantMap produit(qint64 id, const QString& nom, double pv, const QString& devise = "FC", const QString& nature = "Plat", double qte = 0)
    {
        // The 12 in qte_par_gros belongs to the product. On a table line the column of the same
        // name counts the units not yet sent on a ticket, and a first tap sets it to 1.
        const QVariantMap p{{"id", id}, {"produit", nom}, {"barcode", QString::number(1000 + id)}, {"nature", nature}, {"pa", pv / 2}, {"pv", pv},
                            {"tva", 16}, {"devise", devise}, {"qte", qte}, {"id_categorie", "4"}, {"qte_par_gros", 12}, {"idm", "M1"}, {"id_suc", "S1"}};
        // A second call with the same id replaces the row, which is how the tests change a price
        // or a stock between two taps.
        bdd().insert("produits", p, Conflit::Remplacer);
        return p;
    }
    Lignes lignes(const QString& table = "T1")
    {
        // There is no filter on status: lines already sold keep their tableid and come back too,
        // which lets the tests read a line after its checkout. The order by id is the order of the
        // taps.
        return bdd().rawQuery("SELECT * FROM ventes WHERE tableid = ? ORDER BY id", {table});
    }
    restaurant::Encaissement encaissement(double recu, const QString& client = "Mbuyi", const QString& tel = "0990")
    {
        restaurant::Encaissement e;
        e.tableid = "T1";
        e.nomTable = "Table 1";
        e.serveur = "Jean";
        e.client = client;
        e.telephone = tel;
        e.recu = recu;
        return e;
    }
};

TEST_F(CaisseResto, TapsGrowTheTableLineAtItsOwnPriceAndCountThePendingUnits)
{
    const QVariantMap brochette = produit(1, "Brochette", 1000);
    restaurant::ajouterUnite(brochette, "T1", "Jean");
    Lignes l = lignes();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("qte").toDouble(), 1);
    EXPECT_EQ(l[0].value("qte_par_gros").toDouble(), 1);
    EXPECT_EQ(l[0].value("tot_pv").toDouble(), 1000);
    // 16 % of 1000. Tax is held beside tot_pv, not inside it.
    EXPECT_EQ(l[0].value("tva").toDouble(), 160);
    EXPECT_EQ(l[0].value("remise").toDouble(), 0);
    EXPECT_EQ(l[0].value("status").toString(), "3");
    EXPECT_EQ(l[0].value("serveur").toString(), "Jean");
    EXPECT_EQ(l[0].value("print_resto").toString(), "no");
    EXPECT_EQ(l[0].value("categorie_resto").toString(), "Cuisine");
    // A new price on the product does not reprice the line already served.
    produit(1, "Brochette", 5000);
    // The product now costs 5000, yet two units make 2000: the line multiplies the price it took
    // at the first tap.
    restaurant::ajouterUnite(produit(1, "Brochette", 5000), "T1", "Jean");
    l = lignes();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("qte").toDouble(), 2);
    EXPECT_EQ(l[0].value("qte_par_gros").toDouble(), 2);
    EXPECT_EQ(l[0].value("tot_pv").toDouble(), 2000);
    EXPECT_EQ(l[0].value("pv").toDouble(), 1000);
    // Another table and the user's own cart keep their own lines.
    restaurant::ajouterUnite(brochette, "T2", "");
    EXPECT_EQ(lignes("T2").size(), 1);
    // The table's lines have the same status and the same user as an ordinary cart, so this proves
    // that the cart's context tells them apart by table.
    EXPECT_EQ(Panier::lignes(ContextePanier::depuis(prefs())).size(), 0);
    // Two units at 1000, plus 16 % of 2000: the total per currency includes tax and leaves out the
    // unit served at T2.
    EXPECT_EQ(restaurant::totaux("T1").value("FC"), 2000 + 320);
}

TEST_F(CaisseResto, ATapIsRefusedWithoutTableWithoutStockOrOnAWholesaleLine)
{
    // One refusal rule per row. Stock is checked for the nature Produit alone, and the preference
    // vente_stock_insuffisant set to "oui" lifts that check; a dish or a service with zero stock
    // is sold.
    struct Cas {
        QString table;
        QString nature;
        double stock;
        QString insuffisant;
        QString message;   // empty: accepted
    };
    const Cas cas[] = {{"", "Plat", 0, "non", "Veuillez choisir une table!"},
                       {"T1", "Produit", 0, "non", "Quantité insuffisante dans le stock pour ce produit"},
                       {"T1", "Produit", 0, "oui", ""},
                       {"T1", "Service", 0, "non", ""}};
    qint64 id = 10;
    for (const Cas& c : cas) {
        prefs().setString("vente_stock_insuffisant", c.insuffisant);
        // A new id for each case, 11 to 14, so no case grows a line left by the one before it.
        const QVariantMap p = produit(++id, "Article", 100, "FC", c.nature, c.stock);
        QString refus;
        try {
            restaurant::ajouterUnite(p, c.table, "Jean");
        } catch (const restaurant::RefusResto& r) {
            refus = r.texte();
        }
        EXPECT_EQ(refus, c.message) << c.nature.toStdString() << " " << c.table.toStdString();
    }
    // The id is still 14, the service accepted last, so its line exists. Once it is sold
    // wholesale, a tap cannot add a single unit to it.
    bdd().execute("UPDATE ventes SET unite_vente = 'gros' WHERE id_produit = ?", {id});
    EXPECT_THROW(restaurant::ajouterUnite(produit(id, "Article", 100, "FC", "Service"), "T1", "Jean"), restaurant::RefusResto);
}

TEST_F(CaisseResto, ThePurgeTakesOnlyTheTableEmptyLines)
{
    restaurant::ajouterUnite(produit(1, "A", 10), "T1", "");
    restaurant::ajouterUnite(produit(2, "B", 10), "T1", "");
    restaurant::ajouterUnite(produit(3, "C", 10), "T2", "");
    // Line C on T2 is emptied as well, to show that the purge stays within its table. B goes to -1
    // because a negative quantity counts as empty too.
    bdd().execute("UPDATE ventes SET qte = 0 WHERE id_produit IN (1, 3)");
    bdd().execute("UPDATE ventes SET qte = -1 WHERE id_produit = 2");
    restaurant::ajouterUnite(produit(4, "D", 10), "T1", "");
    // A at 0 and B at -1 go; D, tapped after the updates, stays with its one unit.
    EXPECT_EQ(restaurant::purgerLignesVides("T1"), 2);
    EXPECT_EQ(lignes("T1").size(), 1);
    EXPECT_EQ(lignes("T2").size(), 1);
}

// The table's lines are closed by one statement that stops at its first failing row, keeping
// the rows before it: the checkout's transaction must take every write back, those rows included.
TEST_F(CaisseResto, ALineThatCannotBeClosedUndoesTheWholeCheckout)
{
    Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(14, 0, 0)));
    restaurant::ajouterUnite(produit(1, "Brochette", 1000), "T1", "Jean");
    restaurant::ajouterUnite(produit(2, "Jus", 500), "T1", "Jean");
    // The trigger refuses Jus, tapped second, so that Brochette can already have been closed when
    // the statement fails. With RAISE(ABORT) SQLite would undo the statement by itself and the
    // test would no longer prove the rollback.
    bdd().db().exec(QStringLiteral("CREATE TRIGGER refus_ligne BEFORE UPDATE OF status ON ventes WHEN OLD.produit = 'Jus' "
                                   "BEGIN SELECT RAISE(FAIL, 'ligne refusee'); END"));
    const QString prefsAvant = prefs().texte("caisse_vente_en_cours");
    EXPECT_ANY_THROW(restaurant::encaisser(encaissement(100000)));
    // The trigger must go before the second attempt, which closes the same two lines.
    bdd().db().exec(QStringLiteral("DROP TRIGGER refus_ligne"));
    for (const auto& l : lignes()) EXPECT_EQ(l.value("status").toString(), "3") << l.value("produit").toString().toStdString();
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM clients").value(0).value("n").toInt(), 0);
    EXPECT_EQ(bdd().rawQuery("SELECT serveur FROM tbl WHERE iu = 'T1'").value(0).value("serveur").toString(), "Jean");
    // The failed attempt's keys stayed in memory only: no write of the preferences before the
    // transaction.
    EXPECT_EQ(prefs().texte("caisse_vente_en_cours"), prefsAvant);
    // The same table then goes through, under the keys of the failed attempt.
    Horloge::avancer(5000);
    // The clock has moved on, yet the number below is still that of 14:00:00: the lines have not
    // changed, so the keys drawn by the failed attempt serve again.
    const auto r = restaurant::encaisser(encaissement(100000));
    for (const auto& l : lignes()) EXPECT_EQ(l.value("status").toString(), "0");
    EXPECT_EQ(r.facture, "FS20260318140000");
    // A finished sale drops its kept keys, so the next cart draws its own.
    EXPECT_EQ(prefs().texte("caisse_vente_en_cours"), "");
    EXPECT_EQ(prefs().texte("facture"), r.facture);
}

TEST_F(CaisseResto, TheMainTotalConvertsOnlyBetweenDollarsAndFrancs)
{
    restaurant::ajouterUnite(produit(1, "Plat", 1000), "T1", "");
    restaurant::ajouterUnite(produit(2, "Vin", 10, "USD"), "T1", "");
    // The dish is 1000 plus 16 %, so 1160 francs. The wine is 10 plus 16 %, so 11.60 dollars, or
    // 32480 francs at 2800. Together they make 33640.
    EXPECT_DOUBLE_EQ(restaurant::totalPrincipal("T1", "FC", 2800), 1160 + 11.6 * 2800);
    // A zero rate is refused rather than counting the dollar line as nothing.
    EXPECT_THROW(restaurant::totalPrincipal("T1", "FC", 0), restaurant::RefusResto);
    restaurant::ajouterUnite(produit(3, "Champagne", 10, "EUR"), "T1", "");
    EXPECT_THROW(restaurant::totalPrincipal("T1", "FC", 2800), restaurant::RefusResto);
    // A checkout that cannot convert writes nothing.
    EXPECT_THROW(restaurant::encaisser(encaissement(100000)), restaurant::RefusResto);
    // The euro line makes the conversion fail before the first write, so the three lines are still
    // open.
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM ventes WHERE status = '3'").size(), 3);
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM clients").size(), 0);
}

TEST_F(CaisseResto, TheCheckoutRecordsOneSaleWithItsCustomerPaymentAndFreedTable)
{
    // What is received decides the rest. 115.995 is half a cent short of 116 and still closes the
    // sale; 60 leaves 56 owed and writes one journal row; 0 is pure credit, without a journal row;
    // 200 leaves 0 owed, not -84. Sales paid in full write no journal row either.
    struct Cas {
        double recu;
        QString statut;
        double restant;
        int journaux;
        QString commande;
    };
    // Total of the table: 2 × 50 + 16 % = 116.
    const Cas cas[] = {{115.995, "0", 0, 0, "clos"}, {60, "5", 56, 1, "encours"}, {0, "5", 116, 0, "encours"}, {200, "0", 0, 0, "clos"}};
    int n = 0;
    for (const Cas& c : cas) {
        // Customers are wiped as well as lines, since a sale to a known customer adds to the
        // figures already there and would spoil the expected debt.
        bdd().execute("DELETE FROM ventes");
        bdd().execute("DELETE FROM clients");
        bdd().execute("DELETE FROM journaliers");
        // The second is the case's rank, 1 to 4, so every sale has its own number.
        Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(12, 30, ++n)));
        restaurant::ajouterUnite(produit(1, "Plat", 50), "T1", "Jean");
        restaurant::ajouterUnite(produit(1, "Plat", 50), "T1", "Jean");
        const auto r = restaurant::encaisser(encaissement(c.recu));
        // For the first case the time is 12:30:01, written 123001: the literal ends with 123 and
        // the rank padded to three digits gives 001.
        EXPECT_EQ(r.facture, QString("FS20260318123") + QString::number(n).rightJustified(3, '0')) << c.recu;
        const Lignes l = lignes();
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(l[0].value("status").toString(), c.statut) << c.recu;
        EXPECT_EQ(l[0].value("facture").toString(), r.facture);
        EXPECT_EQ(l[0].value("client").toString(), "Mbuyi");
        const QVariantMap client = bdd().rawQuery("SELECT * FROM clients").value(0);
        EXPECT_NEAR(client.value("montant_restant").toDouble(), c.restant, 1e-9) << c.recu;
        EXPECT_EQ(client.value("status_commande").toString(), c.commande) << c.recu;
        EXPECT_TRUE(client.value("iu").toString().startsWith("CU7" "20260318123")) << client.value("iu").toString().toStdString();
        // "C" and the user id U7 take 3 characters, the date and time 14, and 4 more complete the
        // key: 21 in all.
        EXPECT_EQ(client.value("iu").toString().size(), 3 + 14 + 4);
        const Lignes journal = bdd().rawQuery("SELECT * FROM journaliers");
        EXPECT_EQ(journal.size(), c.journaux) << c.recu;
        // The journal row's key: "JR" and the sale's instant in microseconds since the epoch.
        for (const QVariantMap& j : journal) {
            const QString cle = j.value("iu").toString();
            ASSERT_TRUE(cle.startsWith("JR")) << cle.toStdString();
            bool ok = false;
            const qint64 us = cle.mid(2).toLongLong(&ok);
            EXPECT_TRUE(ok) << cle.toStdString();
            // Whole division by a million drops the microseconds, which the fixed clock does not
            // let the test predict from here, and leaves the second of the sale.
            EXPECT_EQ(us / 1000000, Horloge::maintenant().toSecsSinceEpoch()) << cle.toStdString();
        }
    }
    EXPECT_EQ(bdd().rawQuery("SELECT serveur FROM tbl WHERE iu = 'T1'").value(0).value("serveur").toString(), "no");
    EXPECT_EQ(prefs().texte("facture").left(2), "FS");
    // The table's name is kept in another preference for what follows the sale, while the chosen
    // table itself is cleared.
    EXPECT_EQ(prefs().texte("tab"), "Table 1");
    EXPECT_EQ(prefs().texte("iutable"), "");
}

TEST_F(CaisseResto, ARepeatedCheckoutRecordsNothingMoreAndTheCustomerDebtAddsUp)
{
    restaurant::ajouterUnite(produit(1, "Plat", 50), "T1", "Jean");
    const auto premiere = restaurant::encaisser(encaissement(16));   // 58 due, 42 owed
    try {
        // The first checkout closed the lines, so this one finds none open. It is refused before
        // it can add a payment.
        restaurant::encaisser(encaissement(16));
        ADD_FAILURE() << "une deuxième vente a été enregistrée";
    } catch (const restaurant::RefusResto& r) {
        EXPECT_EQ(r.texte(), "Aucun article à encaisser pour cette table.");
    }
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM journaliers").size(), 1);
    // A later sale to the same customer (found by name) adds its figures; one row stays.
    Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(13, 0, 0)));
    restaurant::ajouterUnite(produit(1, "Plat", 50), "T1", "Jean");
    // The telephone differs, but the name is enough to find the customer, and the number on record
    // is not overwritten.
    const auto seconde = restaurant::encaisser(encaissement(58, "Mbuyi", "autre"));   // paid in full
    EXPECT_NE(seconde.facture, premiere.facture);
    const Lignes clients = bdd().rawQuery("SELECT * FROM clients");
    ASSERT_EQ(clients.size(), 1);
    EXPECT_DOUBLE_EQ(clients[0].value("montant").toDouble(), 116);
    // The 42 owed from the first sale stay: paying the second in full does not settle the first.
    // That is also why status_commande remains "encours" below.
    EXPECT_DOUBLE_EQ(clients[0].value("montant_restant").toDouble(), 42);
    EXPECT_EQ(clients[0].value("status_commande").toString(), "encours");
    EXPECT_EQ(clients[0].value("tel").toString(), "0990");
    // Found by telephone when the name is new.
    restaurant::ajouterUnite(produit(1, "Plat", 50), "T1", "Jean");
    restaurant::encaisser(encaissement(58, "Nouveau nom", "0990"));
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM clients").size(), 1);
}

TEST_F(CaisseResto, WalkInGuestsShareTheOneCustomerWithoutNameNorTelephone)
{
    // A guest known by telephone alone and a customer without telephone are not that customer.
    bdd().insert("clients", {{"client", ""}, {"tel", "0990"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "CT"}});
    bdd().insert("clients", {{"client", "Kabila"}, {"tel", ""}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "CK"}});
    for (int i = 0; i < 2; ++i) {
        Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(13, i, 0)));
        restaurant::ajouterUnite(produit(1, "Plat", 50), "T1", "Jean");
        restaurant::encaisser(encaissement(58, "", ""));
    }
    const Lignes anonymes = bdd().rawQuery("SELECT * FROM clients WHERE client = '' AND tel = ''");
    ASSERT_EQ(anonymes.size(), 1);
    // Two meals at 58 each, gathered on the one row where name and telephone are both blank.
    EXPECT_DOUBLE_EQ(anonymes[0].value("montant").toDouble(), 116);
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT montant FROM clients WHERE iu = 'CT'").value(0).value("montant").toDouble(), 0);
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT montant FROM clients WHERE iu = 'CK'").value(0).value("montant").toDouble(), 0);
}

TEST_F(CaisseResto, KeysKeptForTheSameLinesGiveOneSaleAfterAnInterruption)
{
    restaurant::ajouterUnite(produit(1, "Plat", 50), "T1", "Jean");
    // An attempt that drew its keys and stopped before writing (a cut, a crash).
    const ClesVente tirees = CaisseService::clesPour(lignes());
    // Fifteen minutes later, a fresh draw would give a number at 12:45:00, so equal numbers prove
    // that the kept keys were used.
    Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(12, 45, 0)));
    const auto r = restaurant::encaisser(encaissement(58));
    EXPECT_EQ(r.facture, tirees.facture);
    EXPECT_EQ(bdd().rawQuery("SELECT iu FROM clients").value(0).value("iu").toString(), tirees.client);
    // The invoice number of a sale already recorded in the branch is never reused.
    Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(12, 30, 5)));
    restaurant::ajouterUnite(produit(1, "Plat", 50), "T1", "Jean");
    EXPECT_NE(restaurant::encaisser(encaissement(58)).facture, r.facture);
}

TEST_F(CaisseResto, TheLineEditorKeepsTheUnitsAlreadySentOutOfThePendingCount)
{
    struct Cas {
        double nouvelle;
        double attendu;
    };
    // A line of 5 units of which 3 went on a ticket (2 pending).
    for (const Cas& c : {Cas{4, 1}, Cas{2, 0}, Cas{9, 6}}) {
        bdd().execute("DELETE FROM ventes");
        const QVariantMap p = produit(1, "Plat", 50);
        for (int i = 0; i < 5; ++i) restaurant::ajouterUnite(p, "T1", "Jean");
        // Stands for a ticket that carried 3 of the 5 units, without printing one.
        bdd().execute("UPDATE ventes SET qte_par_gros = 2");
        Panier::Modification m;
        m.quantite = c.nouvelle;
        m.prix = 50;
        // The edit goes through the ordinary cart's function with a table context. Pending becomes
        // the new quantity less the 3 units sent, and not below zero: 4 gives 1, 2 gives 0 and 9
        // gives 6.
        Panier::modifier(1, "Plat", m, 0, restaurant::contexteTable("T1", "Jean"), DroitsVente::depuis(prefs()));
        const Lignes l = lignes();
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(l[0].value("qte").toDouble(), c.nouvelle);
        EXPECT_EQ(l[0].value("qte_par_gros").toDouble(), c.attendu) << c.nouvelle;
        EXPECT_EQ(l[0].value("tableid").toString(), "T1");
        EXPECT_EQ(l[0].value("serveur").toString(), "Jean");
    }
}

TEST_F(CaisseResto, LoyaltyPointsAreRecordedWithTheSaleInEitherEarningMode)
{
    prefs().setString("fidelite_client", "oui");
    // The third case has a name made of spaces. It earns nothing although its telephone is filled
    // in: points need a named customer.
    struct Cas {
        QString parMontant;
        QString client;
        double points;
    };
    // Two portions of a dish worth 1.5 points and one of a dish without points; or, by amount,
    // 10 points for every 100 of the total (2 × 50 + 16 % + 20 + 16 % = 139.2).
    const Cas cas[] = {{"non", "Mbuyi", 3}, {"oui", "Mbuyi", 13.92}, {"non", "   ", 0}};
    prefs().setString("points_fidelite", "10");
    prefs().setString("montant_points", "100");
    int n = 0;
    for (const Cas& c : cas) {
        bdd().execute("DELETE FROM gestion_fidelite");
        prefs().setString("ne_pas_considerer_point_par_produit", c.parMontant);
        Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(14, 0, ++n)));
        QVariantMap plat = produit(1, "Plat", 50);
        // The points are set after produit(), which writes the row without them, and before the
        // checkout that counts them.
        bdd().execute("UPDATE produits SET point = 1.5 WHERE id = 1");
        restaurant::ajouterUnite(plat, "T1", "Jean");
        restaurant::ajouterUnite(plat, "T1", "Jean");
        restaurant::ajouterUnite(produit(2, "Pain", 20), "T1", "Jean");
        const auto r = restaurant::encaisser(encaissement(1000, c.client));
        const Lignes mouvements = bdd().rawQuery("SELECT * FROM gestion_fidelite");
        if (c.points > 0) {
            ASSERT_EQ(mouvements.size(), 1) << c.parMontant.toStdString();
            // By product, 2 × 1.5 = 3. By amount, 139.2 / 100 × 10 = 13.92, with no rounding to
            // whole points.
            EXPECT_NEAR(mouvements[0].value("point").toDouble(), c.points, 1e-9);
            EXPECT_EQ(mouvements[0].value("facture").toString(), r.facture);
            EXPECT_EQ(mouvements[0].value("type").toString(), "Entree");
            EXPECT_NEAR(prefs().texte("pointFacture").toDouble(), c.points, 1e-9);
        } else {
            EXPECT_TRUE(mouvements.isEmpty());
        }
    }
}
}
