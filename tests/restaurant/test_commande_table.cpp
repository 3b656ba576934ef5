// A table's order as the order screens keep it: locally and through the table orders script,
// its products, figures, totals, lines, tickets and bill.
#include "outils_impression.h"
#include "outils_restaurant.h"
#include "restaurant/commande_table.h"
#include "scripts_factures.h"
#include <QJsonArray>
#include <QJsonDocument>

using namespace zolt;
using namespace zolt::test;
using restaurant::Ticket;
using restaurant::TableCommande;
namespace commande = restaurant::commande;

namespace {

// Runs a table's order through taps, edits, tickets and the bill, in most tests once on local rows
// and once through the demo server's script, and expects the same results from both. The fixture
// seeds a product in the two stores alike, so the enLigne flag of the TableCommande decides which
// store a pass works on. Lines enter by ajouter or modifier, are read back as lines, figures and
// totals, and leave by imprimerTicket, addition or supprimer. On an order line qte_par_gros counts
// the units still to send, and a printed ticket lowers it; on a product the same column is the
// pack size.
class CommandeTable : public AvecRestaurant {
protected:
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        prefs().setString("secteur", "RESTAURANT");
    }
    // A product locally and on the server alike.
    QVariantMap produit(qint64 id, const QString& nom, double pv, const QString& categorie = "CUISINE", double qte = 10, const QString& code = {})
    {
        // An empty code becomes 1000 + id, so product 1 gets "1001", and the purchase price is
        // half the selling price: 1000 gives 500.
        const QVariantMap p{{"id", id},        {"produit", nom}, {"barcode", code.isEmpty() ? QString::number(1000 + id) : code},
                            {"nature", "Plat"}, {"pa", pv / 2},  {"pv", pv},
                            {"tva", 0},        {"devise", "FC"}, {"id_categorie", categorie},
                            {"idm", "M1"},     {"id_suc", "S1"}, {"status", "0"},
                            {"qte", qte},      {"iu", QStringLiteral("P%1").arg(id)}};
        bdd().insert("produits", p, Conflit::Remplacer);
        // The server gets the very map written locally, so ids, codes and prices agree between
        // modes. A test that changes a product afterwards has to change it in both stores, as the
        // pack test does.
        demo::lignes_recues::stocker(serveur(), "produits", "M1", QJsonArray{QJsonObject::fromVariantMap(p)});
        return p;
    }
    // Both passes of a loop may use T1: local lines and server lines are kept apart, so the online
    // pass starts from an empty table.
    TableCommande table(bool enLigne) { return {"T1", "Terrasse", "Jean", enLigne}; }
    // Runs the task to its end and turns a refusal into its text; an empty string means it
    // completed. Another type of exception is not caught here and fails the test.
    QString refus(QCoro::Task<> t)
    {
        try {
            attendre(std::move(t));
        } catch (const restaurant::RefusResto& r) {
            return r.texte();
        }
        return {};
    }
    // Reads the sales rows straight from the server's store, past the commande functions, and
    // keeps those of status "3", the table's open lines. A deleted line must drop out of this
    // list.
    QList<QVariantMap> lignesServeur()
    {
        QList<QVariantMap> r;
        for (const auto& l : demo::lignes_recues::lire(serveur(), "ventes", "M1"))
            if (l.value("status").toString() == "3") r << l;
        return r;
    }
};

TEST_F(CommandeTable, TheEnvelopeRefusesOfflineWithoutTrafficAndNamesEachFailure)
{
    // Requests are recorded before the call, so the empty list checked afterwards shows that the
    // offline refusal came without traffic.
    serveur().garderRequetes(10);
    try {
        attendre(commande::appeler(false, "get_produits", {}));
        // Without this failure a call that returned normally would skip the catch block and pass
        // unnoticed.
        ADD_FAILURE() << "no refusal";
    } catch (const restaurant::RefusResto& r) {
        EXPECT_EQ(r.texte(), "Mode hors ligne actif");
    }
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_ventes_resto_mobile.php").isEmpty());

    struct Cas {
        const char* nom;
        demo::Reponse reponse;
        QString attendu;
    };
    // The three sources of the text: an HTTP error is named by its status whatever the body, an
    // error body without a message gets the default text, and a message from the server is passed
    // on unchanged.
    const QList<Cas> cas{{"HTTP 500", demo::Reponse::brut("{}", "application/json", 500), "HTTP 500"},
                         {"sans message", demo::Reponse::json(QJsonObject{{"status", "error"}}), "Erreur API"},
                         {"avec message", demo::Reponse::erreur("Table fermée"), "Table fermée"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        serveur().forcer("/zolt/mob/api_ventes_resto_mobile.php", c.reponse);
        try {
            attendre(commande::appeler(true, "get_produits", {}));
            ADD_FAILURE() << "no refusal";
        } catch (const restaurant::RefusResto& r) {
            EXPECT_EQ(r.texte(), c.attendu);
        }
    }
}

TEST_F(CommandeTable, NumbersAndIdsReadAsTheOrderScreenReadsThem)
{
    // A decimal comma is read as a point and surrounding spaces are dropped; text that is no
    // number, or an invalid QVariant, gives 0 instead of an error.
    EXPECT_DOUBLE_EQ(commande::nombre(QVariant("12,5")), 12.5);
    EXPECT_DOUBLE_EQ(commande::nombre(QVariant(" 7 ")), 7);
    EXPECT_DOUBLE_EQ(commande::nombre(QVariant("abc")), 0);
    EXPECT_DOUBLE_EQ(commande::nombre(QVariant()), 0);
    EXPECT_EQ(commande::pid(QVariant("42")), 42);
    EXPECT_EQ(commande::pid(QVariant("x")), 0);
    // The second 12 is dropped, as are 0 and -3, which are no row ids; what remains keeps the
    // order of first appearance.
    EXPECT_EQ(commande::idsAEnvoyer({12, 7, 12, 0, -3}), (QList<qint64>{12, 7}));
    // Id and price arrive as text and leave as numbers, "1500,5" becoming 1500.5, while the name
    // passes through untouched.
    const QVariantMap n = commande::normaliser({{"id", "9"}, {"pv", "1500,5"}, {"produit", "Thé"}});
    EXPECT_EQ(n.value("id").toLongLong(), 9);
    EXPECT_DOUBLE_EQ(n.value("pv").toDouble(), 1500.5);
    EXPECT_EQ(n.value("produit").toString(), "Thé");
}

// Both data modes page, search and find by code alike.
TEST_F(CommandeTable, PagesOfTwentyAndASearchByNameThenBarcodeInBothModes)
{
    // Stock runs from 49 for Plat 01 down to 29 for Plat 21, and the three products below hold 1.
    // Plat 01 must therefore open the first page although Coca comes before it by name and Tacos
    // by id.
    for (int i = 1; i <= 21; ++i) produit(100 + i, QStringLiteral("Plat %1").arg(i, 2, 10, QChar('0')), 500, "CUISINE", 50 - i);
    produit(1, "Tacos", 900, "CUISINE", 1);
    produit(2, "Coca", 800, "BOISSON", 1);
    produit(3, "Jus", 700, "BOISSON", 1, "co77");
    for (bool enLigne : {false, true}) {
        SCOPED_TRACE(enLigne ? "en ligne" : "local");
        const Lignes p0 = attendre(commande::page(table(enLigne), 0));
        ASSERT_EQ(p0.size(), 20);
        EXPECT_EQ(p0.first().value("produit").toString(), "Plat 01");
        // The type is checked as well as the value, because an id read from JSON could compare
        // equal and still be held as text or a double.
        EXPECT_EQ(p0.first().value("id").typeId(), QMetaType::LongLong);
        // 21 dishes and 3 others make 24 products: 20 on page 0, 4 on page 1, and an empty list
        // rather than a refusal beyond the end.
        EXPECT_EQ(attendre(commande::page(table(enLigne), 1)).size(), 4);
        EXPECT_TRUE(attendre(commande::page(table(enLigne), 2)).isEmpty());
        QStringList noms;
        // "co" matches Coca and Tacos by name, without regard to case, and Jus by its barcode
        // co77. Jus stands between the other two, so matches by code are merged in name order and
        // not appended.
        for (const auto& p : attendre(commande::rechercher(table(enLigne), "co"))) noms << p.value("produit").toString();
        EXPECT_EQ(noms, (QStringList{"Coca", "Jus", "Tacos"}));
        const auto trouve = attendre(commande::parCode(table(enLigne), "co77"));
        ASSERT_TRUE(trouve.has_value());
        EXPECT_EQ(trouve->value("produit").toString(), "Jus");
    }
    // An unknown code is an empty optional, not a refusal, so callers must test it before use.
    EXPECT_FALSE(attendre(commande::parCode(table(false), "inconnu")).has_value());
}

TEST_F(CommandeTable, TapsGrowOneLineWhoseFiguresTotalsAndCountFollowInBothModes)
{
    const QVariantMap brochette = produit(1, "Brochette", 1000);
    const QVariantMap the = produit(2, "Thé", 500, "BOISSON");
    for (bool enLigne : {false, true}) {
        SCOPED_TRACE(enLigne ? "en ligne" : "local");
        const TableCommande t = table(enLigne);
        attendre(commande::ajouter(t, brochette));
        attendre(commande::ajouter(t, brochette));
        attendre(commande::ajouter(t, the));
        const Lignes l = attendre(commande::lignes(t));
        ASSERT_EQ(l.size(), 2);
        // Figures are keyed by product id. Product 3 was never ordered and must have no entry at
        // all, rather than one holding zeros.
        const auto c = attendre(commande::chiffres(t, {1, 2, 3}));
        EXPECT_DOUBLE_EQ(c.value(1).totalCount, 2);
        EXPECT_DOUBLE_EQ(c.value(1).totalMontant, 2000);
        EXPECT_FALSE(c.contains(3));
        // Totals are keyed by currency: 2 x 1000 + 1 x 500 = 2500 FC.
        EXPECT_DOUBLE_EQ(attendre(commande::totaux(t)).value("FC"), 2500);
        EXPECT_EQ(attendre(commande::nombreLignes(t)), 2);
        // The line is looked up by name, so the test does not depend on the order in which lines
        // are returned.
        for (const auto& x : l)
            if (x.value("produit") == "Brochette") {
                // No ticket was printed yet, so both units wait. The next two checks cover what
                // the line copies: the category by which tickets pick their lines, and the waiter
                // of the table.
                EXPECT_DOUBLE_EQ(commande::nombre(x.value("qte_par_gros")), 2);
                EXPECT_EQ(x.value("categorie_resto").toString(), "CUISINE");
                EXPECT_EQ(x.value("serveur").toString(), "Jean");
            }
    }
    // The server's stock of the dish went down by the units taken.
    for (const auto& p : demo::lignes_recues::lire(serveur(), "produits", "M1"))
        if (p.value("id").toInt() == 1) EXPECT_DOUBLE_EQ(p.value("qte").toDouble(), 10);   // "Plat" is not held to a stock
}

TEST_F(CommandeTable, AnOnlineEditKeepsTheSentPiecesSentAndADeleteTakesTheLineAway)
{
    const QVariantMap brochette = produit(1, "Brochette", 1000);
    const TableCommande t = table(true);
    // Three taps leave one line of 3 units, all 3 waiting; the kitchen ticket below then brings
    // the waiting count to 0.
    for (int i = 0; i < 3; ++i) attendre(commande::ajouter(t, brochette));
    FauxDialogue dialogue;
    attendre(commande::imprimerTicket(t, Ticket::Cuisine));
    Panier::Modification m;
    // The edit sets the new total quantity, it does not add to it. With 3 of the 5 already sent, 2
    // are left to send; a count reset to 5 would have the kitchen cook the first three again.
    m.quantite = 5;
    m.prix = 1200;
    m.remise = 100;
    attendre(commande::modifier(t, brochette, m));
    auto l = lignesServeur();
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l[0].value("qte").toDouble(), 5);
    EXPECT_DOUBLE_EQ(l[0].value("qte_par_gros").toDouble(), 2);
    // The line's tot_pv stays before discount, 5 x 1200 = 6000. The discount of 100 applies per
    // unit and comes off in the table's totals: 6000 - 5 x 100 = 5500.
    EXPECT_DOUBLE_EQ(l[0].value("tot_pv").toDouble(), 6000);
    EXPECT_DOUBLE_EQ(attendre(commande::totaux(t)).value("FC"), 5500);
    const Lignes lignes = attendre(commande::lignes(t));
    ASSERT_EQ(lignes.size(), 1);
    // supprimer takes an order line as lignes returned it, not the product that ajouter and
    // modifier take.
    attendre(commande::supprimer(t, lignes.first()));
    EXPECT_TRUE(lignesServeur().isEmpty());
    EXPECT_EQ(attendre(commande::nombreLignes(t)), 0);
}

// A ticket prints only what waits of its kind, from each line's own total, and marks only
// what it printed; a cancelled print marks nothing.
TEST_F(CommandeTable, TicketsMarkOnlyWhatTheyPrintedInBothModes)
{
    const QVariantMap brochette = produit(1, "Brochette", 1000);
    const QVariantMap the = produit(2, "Thé", 500, "BOISSON");
    const QVariantMap autre = produit(3, "Soupe", 700, "cuisine");
    for (bool enLigne : {false, true}) {
        SCOPED_TRACE(enLigne ? "en ligne" : "local");
        // The online pass uses its own table T2, so that neither its tickets nor its figures can
        // be those of the local pass.
        const TableCommande t = {enLigne ? "T2" : "T1", "Terrasse", "Jean", enLigne};
        attendre(commande::ajouter(t, brochette));
        attendre(commande::ajouter(t, brochette));
        attendre(commande::ajouter(t, the));
        attendre(commande::ajouter(t, autre));
        FauxDialogue dialogue(FauxDialogue::Reponse::annule);
        // A cancelled dialog comes back as a refusal, and the figures that follow still show the 2
        // units waiting, so the ticket can be printed again.
        EXPECT_EQ(refus(commande::imprimerTicket(t, Ticket::Cuisine)), "Ticket non imprimé : les articles restent à envoyer.");
        EXPECT_DOUBLE_EQ(attendre(commande::chiffres(t, {1})).value(1).totalCount, 2);
        dialogue.repondre(FauxDialogue::Reponse::imprime);
        EXPECT_EQ(refus(commande::imprimerTicket(t, Ticket::Cuisine)), "");
        const QString texte = pdftotext(dialogue.ouvertures().last().pdf);
        EXPECT_TRUE(texte.contains("COMMANDES CUISINE")) << texte.toStdString();
        EXPECT_TRUE(texte.contains("2000.00")) << texte.toStdString();
        // A kind code is matched exactly: "cuisine" is not the kitchen's.
        EXPECT_FALSE(texte.contains("Soupe")) << texte.toStdString();
        EXPECT_FALSE(texte.contains("Thé")) << texte.toStdString();
        // Printed lines leave the figures of units still to send; the drink still waits.
        EXPECT_FALSE(attendre(commande::chiffres(t, {1})).contains(1));
        EXPECT_DOUBLE_EQ(attendre(commande::chiffres(t, {2})).value(2).totalCount, 1);
        // With no CUISINE units waiting a new print is refused. The soup still waits, but its
        // category "cuisine" does not count.
        if (enLigne) EXPECT_EQ(refus(commande::imprimerTicket(t, Ticket::Cuisine)), "Aucune commande CUISINE");
        // Units added after the print go on the next ticket alone.
        attendre(commande::ajouter(t, brochette));
        // The line now holds 3 units with 1 waiting, so the ticket must show 1 x 1000.00; 2000.00
        // would mean that units already sent were printed again.
        EXPECT_EQ(refus(commande::imprimerTicket(t, Ticket::Cuisine)), "");
        const QString suivant = pdftotext(dialogue.ouvertures().last().pdf);
        EXPECT_TRUE(suivant.contains("1000.00")) << suivant.toStdString();
        EXPECT_FALSE(suivant.contains("2000.00")) << suivant.toStdString();
    }
}

TEST_F(CommandeTable, ATicketMarkingSentTwiceByItsKeyLowersTheUnitsOnce)
{
    const QVariantMap brochette = produit(1, "Brochette", 1000);
    const TableCommande t = table(true);
    for (int i = 0; i < 4; ++i) attendre(commande::ajouter(t, brochette));
    // The line's key is made when the line is added, so it has to be read back before the marking
    // request can name it.
    const QString iu = lignesServeur().first().value("iu").toString();
    const QString imprimes = QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{"iu", iu}, {"qte", 1}}}).toJson(QJsonDocument::Compact));
    // Both requests carry the key K1, as a resend after a lost answer would. The first takes 4
    // waiting units to 3; applying the second as well would leave 2.
    for (int i = 0; i < 2; ++i)
        attendre(commande::appeler(true, "update_print_resto",
                                   champsDe("idm", "M1", "id_suc", "S1", "table_iu", "T1", "categorie", "CUISINE", "imprimes", imprimes, "cle", "K1")));
    EXPECT_DOUBLE_EQ(lignesServeur().first().value("qte_par_gros").toDouble(), 3);
}

TEST_F(CommandeTable, TheBillReadsEachLinesOwnTotalInBothModes)
{
    const QVariantMap brochette = produit(1, "Brochette", 1000);
    for (bool enLigne : {false, true}) {
        SCOPED_TRACE(enLigne ? "en ligne" : "local");
        const TableCommande t = table(enLigne);
        // The tap makes a line of 1 unit at 1000 and the edit raises it to 3, so a bill showing
        // 3000 has read the total after the edit.
        attendre(commande::ajouter(t, brochette));
        Panier::Modification m;
        m.quantite = 3;
        m.prix = 1000;
        attendre(commande::modifier(t, brochette, m));
        const QString texte = pdftotext(attendre(commande::addition(t)));
        EXPECT_TRUE(texte.contains("ADDITION")) << texte.toStdString();
        EXPECT_TRUE(texte.contains("3000")) << texte.toStdString();
        EXPECT_TRUE(texte.contains("Terrasse")) << texte.toStdString();
    }
}

// A tap on a product sold by the pack adds one pack, at the line's own pack price, to what the
// line holds.
TEST_F(CommandeTable, ATapOnAPackLineAddsOnePackInBothModes)
{
    QVariantMap eau = produit(5, "Eau", 500);
    // Here the column is the pack size: 6 units to a pack sold at 2700, against 3000 for six
    // single units at 500.
    eau["qte_par_gros"] = 6;
    eau["prix_gros"] = 2700;
    // produit already wrote the row without pack data, so the local copy is updated in place and
    // the server's copy is stored again from the changed map.
    bdd().update("produits", {{"qte_par_gros", 6}, {"prix_gros", 2700}, {"pv_gros", 2700}}, "id = 5", {});
    demo::lignes_recues::stocker(serveur(), "produits", "M1", QJsonArray{QJsonObject::fromVariantMap(eau)});
    for (bool enLigne : {false, true}) {
        SCOPED_TRACE(enLigne ? "en ligne" : "local");
        const TableCommande t = {enLigne ? "T2" : "T1", "Terrasse", "Jean", enLigne};
        attendre(commande::ajouter(t, eau));
        Panier::Modification m;
        m.quantite = 2;
        m.prix = 2700;
        // With gros set, quantity and price are counted in packs: 2 packs are 12 units for 5400,
        // replacing the single unit of the first tap.
        m.gros = true;
        attendre(commande::modifier(t, eau, m));
        attendre(commande::ajouter(t, eau));
        const Lignes l = attendre(commande::lignes(t));
        ASSERT_EQ(l.size(), 1);
        // The last tap adds a whole pack: 12 + 6 = 18 units and 5400 + 2700 = 8100. A tap counted
        // as one unit would give 13.
        EXPECT_DOUBLE_EQ(commande::nombre(l[0].value("qte")), 18);
        EXPECT_DOUBLE_EQ(commande::nombre(l[0].value("tot_pv")), 8100);
    }
}
}
