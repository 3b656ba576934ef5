// The till online: its envelope, the carts, tables, tickets and checkout kept by the demo
// server, and the till screen driven in that mode.
#include "inventaire/carte_inventaire.h"
#include "outils_impression.h"
#include "outils_restaurant.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "restaurant/caisserestodesktop.h"
#include "scripts_caisse_resto.h"
#include "scripts_factures.h"
#include "ventes/modify_product_dialog.h"
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QTableWidget>

using namespace zolt;
using namespace zolt::test;
using restaurant::Ticket;

namespace {

// Each test starts on the same small restaurant in internet-only mode: two tables, one waiter, two
// categories and two products under owner "M1" and branch "S1". Rows go straight into the demo
// server's tables and are read back there, so a test can compare what a call returned with what
// the server holds.
class CaisseEnLigne : public AvecRestaurant {
protected:
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        prefs().setString("internet_only", "oui");
        prefs().setString("secteur", "RESTAURANT");
        // T1 already has a waiter. "no", as on T2, marks a table without one, and a finished
        // checkout puts T1 back to that value.
        stocker("tbl", {{"nom_tbl", "Terrasse"}, {"iu", "T1"}, {"serveur", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        stocker("tbl", {{"nom_tbl", "Salon"}, {"iu", "T2"}, {"serveur", "no"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        stocker("serveurs", {{"nom", "Jean"}, {"iu", "W1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        // A product points to its category through id_enligne: the Brochette's "4" leads to
        // CUISINE and the Bière's "5" to BOISSON. That link decides the category written on a cart
        // line and which ticket carries it.
        stocker("categories", {{"categorie", "CUISINE"}, {"id_enligne", "4"}, {"iu", "C4"}, {"idm", "M1"}});
        stocker("categories", {{"categorie", "BOISSON"}, {"id_enligne", "5"}, {"iu", "C5"}, {"idm", "M1"}});
        brochette = produit(1, "Brochette", 1000, "4");
        biere = produit(2, "Bière", 2500, "5");
    }
    void stocker(const QString& table, const QVariantMap& ligne)
    {
        demo::lignes_recues::stocker(serveur(), table, "M1", QJsonArray{QJsonObject::fromVariantMap(ligne)});
    }
    QVariantMap produit(int id, const QString& nom, double pv, const QString& categorie)
    {
        // The stock is 0, yet the nature "Plat" lets the product be tapped; RefusedTapsSayWhy
        // changes only the nature and meets the stock check. Each unit is worth 2 points. Product
        // 1 gets the barcode 1001, which the faked figures in the last test repeat.
        const QVariantMap p{{"id", id},       {"produit", nom}, {"barcode", QString::number(1000 + id)}, {"nature", "Plat"}, {"pa", pv / 2},
                            {"pv", pv},       {"tva", 0},       {"devise", "FC"},   {"id_categorie", categorie}, {"idm", "M1"},
                            {"id_suc", "S1"}, {"status", "0"},  {"iu", QStringLiteral("P%1").arg(id)}, {"qte", 0}, {"point", 2}};
        stocker("produits", p);
        // The caller gets the map as written here, not a row read back, so a test can change its
        // copy and leave the server's product alone.
        return p;
    }
    // Statuses seen in these tests: "3" for a line still open in a cart, "5" for a sale paid in
    // part and "0" for one paid in full. The comparison is made on text, so a status stored as a
    // number matches too.
    QList<QVariantMap> lignesServeur(const QString& statut)
    {
        QList<QVariantMap> r;
        for (const auto& l : demo::lignes_recues::lire(serveur(), "ventes", "M1"))
            if (l.value("status").toString() == statut) r << l;
        return r;
    }
    void taper(const QVariantMap& p, const QString& table, int fois)
    {
        // Each tap is awaited before the next goes out, so the line grows one unit at a time and
        // no two taps overlap.
        for (int i = 0; i < fois; ++i) attendre(restaurant::en_ligne::ajouterUnite(p, table, "Jean"));
    }
    // Only the money received is given here, never the total. What remains due comes from the
    // cart: 3 Brochettes at 1000 with 1000 received leave 2000. The table name is fixed to
    // "Terrasse", so this goes with T1.
    restaurant::Encaissement vente(const QString& table, double recu, const QString& client = {})
    {
        restaurant::Encaissement e;
        e.tableid = table;
        e.nomTable = "Terrasse";
        e.serveur = "Jean";
        e.client = client;
        e.recu = recu;
        return e;
    }
    QVariantMap brochette, biere;
};

TEST_F(CaisseEnLigne, TheEnvelopeSendsTheBranchAndGivesNothingForAnUnusableAnswer)
{
    // Keeping requests is switched on before the call, because the check below reads back the one
    // that was sent.
    serveur().garderRequetes(5);
    const auto r = attendre(restaurant::apiResto({{"action", "get_tables"}}));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->value("data").toArray().size(), 2);
    const demo::Requete envoyee = serveur().requetesVers("/zolt/mob/api_caisse_resto.php").last();
    // The caller passed only the action, so the owner and branch found here were added by apiResto
    // itself.
    EXPECT_EQ(envoyee.champ("idm"), "M1");
    EXPECT_EQ(envoyee.champ("id_suc"), "S1");

    struct Cas {
        const char* nom;
        demo::Reponse reponse;
    };
    // Four ways an answer can be of no use: an error status, a page that is not JSON, valid JSON
    // that is a list and not an object, and a cut connection. Each must give an empty result from
    // the envelope and the same refusal text from the calls built on it.
    const QList<Cas> cas{{"HTTP 500", demo::Reponse::erreur("panne", 500)},
                         {"page HTML", demo::Reponse::brut("<html>Erreur</html>", "text/html")},
                         {"liste JSON", demo::Reponse::brut("[1,2]", "application/json")},
                         {"coupure", demo::Reponse::coupure()}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The forced answer serves both calls of the turn, the bare envelope and then tables().
        serveur().forcer("/zolt/mob/api_caisse_resto.php", c.reponse);
        EXPECT_FALSE(attendre(restaurant::apiResto({{"action", "get_tables"}})).has_value());
        try {
            attendre(restaurant::en_ligne::tables());
            ADD_FAILURE() << "no refusal";
        } catch (const restaurant::RefusResto& e) {
            EXPECT_EQ(e.texte(), "Connexion au serveur impossible. Vérifiez votre connexion internet.");
        }
    }
}

TEST_F(CaisseEnLigne, TapsGrowOneLineAtItsOwnPriceAndTheEditorSetsIt)
{
    taper(brochette, "T1", 2);
    auto lignes = attendre(restaurant::en_ligne::lignes("T1"));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_DOUBLE_EQ(lignes[0].value("qte").toDouble(), 2);
    // qte_par_gros counts the units not yet sent on a ticket. Both units are new, so it equals
    // qte; printing a ticket later lowers it without touching qte.
    EXPECT_DOUBLE_EQ(lignes[0].value("qte_par_gros").toDouble(), 2);
    EXPECT_DOUBLE_EQ(lignes[0].value("tot_pv").toDouble(), 2000);
    EXPECT_EQ(lignes[0].value("categorie_resto").toString(), "CUISINE");
    EXPECT_EQ(lignes[0].value("serveur").toString(), "Jean");
    // The price changed since the first tap: the line keeps its own.
    QVariantMap plusCher = brochette;
    plusCher["pv"] = 1500;
    taper(plusCher, "T1", 1);
    lignes = attendre(restaurant::en_ligne::lignes("T1"));
    ASSERT_EQ(lignes.size(), 1);
    // 3 units at the first price of 1000 make 3000; taking 1500 for the last tap alone would have
    // given 3500.
    EXPECT_DOUBLE_EQ(lignes[0].value("tot_pv").toDouble(), 3000);
    // Another table's cart is apart.
    EXPECT_TRUE(attendre(restaurant::en_ligne::lignes("T2")).isEmpty());

    Panier::Modification m;
    m.quantite = 1;
    m.prix = 1200;
    m.remise = 100;
    attendre(restaurant::en_ligne::modifierLigne(1, m, "T1", "Jean"));
    lignes = attendre(restaurant::en_ligne::lignes("T1"));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_DOUBLE_EQ(lignes[0].value("qte").toDouble(), 1);
    // The total is 1 x 1200. The discount of 100 stays in its own field and is not taken off
    // tot_pv, which would otherwise read 1100.
    EXPECT_DOUBLE_EQ(lignes[0].value("tot_pv").toDouble(), 1200);
    EXPECT_DOUBLE_EQ(lignes[0].value("remise").toDouble(), 100);
    // The units still to send follow the quantity down, from 3 to 1, so a ticket cannot carry more
    // than the line holds.
    EXPECT_DOUBLE_EQ(lignes[0].value("qte_par_gros").toDouble(), 1);

    // A quantity of 0 takes the line off at the next purge.
    m.quantite = 0;
    attendre(restaurant::en_ligne::modifierLigne(1, m, "T1", "Jean"));
    attendre(restaurant::en_ligne::purger("T1"));
    EXPECT_TRUE(attendre(restaurant::en_ligne::lignes("T1")).isEmpty());
}

TEST_F(CaisseEnLigne, RefusedTapsSayWhy)
{
    QVariantMap sansStock = brochette;
    sansStock["nature"] = "Produit";
    struct Cas {
        const char* nom;
        QVariantMap produit;
        QString table;
        QString message;
    };
    // Each case has a single reason to be refused: the first keeps the dish and drops the table,
    // the second keeps the table and makes the stock count.
    const QList<Cas> cas{{"sans table", brochette, "", "Veuillez choisir une table!"},
                         {"sans stock", sansStock, "T1", "Quantité insuffisante dans le stock pour ce produit"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            attendre(restaurant::en_ligne::ajouterUnite(c.produit, c.table, "Jean"));
            ADD_FAILURE() << "accepted";
        } catch (const restaurant::RefusResto& e) {
            EXPECT_EQ(e.texte(), c.message);
        }
    }
    // A refused tap must leave no open line behind, not even an empty one.
    EXPECT_TRUE(lignesServeur("3").isEmpty());
}

TEST_F(CaisseEnLigne, APartPaidCheckoutRecordsOneSaleEvenWhenTheAnswerIsLostOrThePressRepeated)
{
    taper(brochette, "T1", 3);
    // The server stores the sale, then its answer is lost.
    bool couper = true;
    serveur().route("/zolt/mob/api_caisse_resto.php", [&couper](const demo::Requete& r, demo::ServeurDemo& s) {
        // The real handler runs before the cut, so the sale is already stored when the answer goes
        // missing. Cutting first would test a request that never arrived, which is a different
        // case.
        demo::Reponse rep = demo::repondreCaisseResto(r, s);
        if (r.champ("action") == "valider_commande" && couper) {
            couper = false;
            return demo::Reponse::coupure();
        }
        return rep;
    });
    EXPECT_THROW(attendre(restaurant::en_ligne::encaisser(vente("T1", 1000, "Mado"))), restaurant::RefusResto);
    // The till keeps the unanswered checkout for the table; this is what lets the next press send
    // the same sale and not build another.
    EXPECT_TRUE(restaurant::en_ligne::encaissementEnAttente("T1"));
    ASSERT_EQ(lignesServeur("5").size(), 1);
    const QString facture = lignesServeur("5").first().value("facture").toString();
    // The number is "FS" followed by the test clock, 2026-03-18 12:30:05.
    EXPECT_EQ(facture, "FS20260318123005");

    // The repeat sends the same sale: the server answers success and changes nothing.
    const auto r = attendre(restaurant::en_ligne::encaisser(vente("T1", 1000, "Mado")));
    EXPECT_EQ(r.facture, facture);
    EXPECT_TRUE(r.credit);
    // 3 x 1000 less the 1000 received leaves 2000, so the sale counts as credit.
    EXPECT_DOUBLE_EQ(r.restant, 2000);
    EXPECT_FALSE(restaurant::en_ligne::encaissementEnAttente("T1"));
    EXPECT_EQ(lignesServeur("5").size(), 1);
    const auto journaux = demo::lignes_recues::lire(serveur(), "journaliers", "M1");
    ASSERT_EQ(journaux.size(), 1);
    // The journal takes the money received, 1000, while the customer's row below takes the whole
    // sale, 3000, and the 2000 still due. A sale recorded twice would add a second journal row or
    // double these amounts.
    EXPECT_DOUBLE_EQ(journaux[0].value("montant").toDouble(), 1000);
    const auto clients = demo::lignes_recues::lire(serveur(), "clients", "M1");
    ASSERT_EQ(clients.size(), 1);
    EXPECT_DOUBLE_EQ(clients[0].value("montant").toDouble(), 3000);
    EXPECT_DOUBLE_EQ(clients[0].value("montant_restant").toDouble(), 2000);
    EXPECT_EQ(clients[0].value("status_commande").toString(), "encours");
    // The table is free and the hand-over is written.
    EXPECT_EQ(prefs().texte("facture"), facture);
    EXPECT_EQ(prefs().texte("iutable"), "");
    for (const auto& t : demo::lignes_recues::lire(serveur(), "tbl", "M1"))
        if (t.value("iu") == "T1") EXPECT_EQ(t.value("serveur").toString(), "no");

    // A third press finds nothing open.
    try {
        // The kept checkout was dropped on success and the cart is closed, so nothing is left to
        // repeat and the call must refuse.
        attendre(restaurant::en_ligne::encaisser(vente("T1", 1000, "Mado")));
        ADD_FAILURE() << "a second sale";
    } catch (const restaurant::RefusResto& e) {
        EXPECT_EQ(e.texte(), "Aucun article à encaisser pour cette table.");
    }
    // A later sale of the same customer adds to the debt, never erases it.
    taper(brochette, "T1", 1);
    // The invoice number ends in the clock's time, so the clock moves on to keep the second sale
    // from sharing the first one's number.
    Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(13, 0, 0)));
    attendre(restaurant::en_ligne::encaisser(vente("T1", 1000, "Mado")));
    const auto apres = demo::lignes_recues::lire(serveur(), "clients", "M1");
    ASSERT_EQ(apres.size(), 1);
    // The new sale of 1000 is paid in full: the debt stays at 2000 and the total bought goes from
    // 3000 to 4000, on the same customer row.
    EXPECT_DOUBLE_EQ(apres[0].value("montant_restant").toDouble(), 2000);
    EXPECT_DOUBLE_EQ(apres[0].value("montant").toDouble(), 4000);
}

TEST_F(CaisseEnLigne, LoyaltyPointsOfTheTableAreRecordedOnceWithTheSale)
{
    prefs().setString("fidelite_client", "oui");
    taper(brochette, "T1", 2);
    const auto r = attendre(restaurant::en_ligne::encaisser(vente("T1", 2000, "Mado")));
    // 2 units at 2 points each give 4. The points are written on one row that carries the invoice
    // number of the sale.
    EXPECT_DOUBLE_EQ(r.points, 4);
    const auto points = demo::lignes_recues::lire(serveur(), "gestion_fidelite", "M1");
    ASSERT_EQ(points.size(), 1);
    EXPECT_DOUBLE_EQ(points[0].value("point").toDouble(), 4);
    EXPECT_EQ(points[0].value("facture").toString(), r.facture);
}

TEST_F(CaisseEnLigne, ATicketMarksOnlyTheUnitsItCarriedAndOnceByItsKey)
{
    taper(brochette, "T1", 2);
    taper(biere, "T1", 1);
    const restaurant::CommandeTicket t = attendre(restaurant::en_ligne::preparerTicket(Ticket::Cuisine, "T1", "Terrasse", "Jean", false));
    // The kitchen ticket leaves out the Bière, whose category is BOISSON. The ticket is a
    // snapshot: its 2 units stay 2 whatever is tapped afterwards.
    ASSERT_EQ(t.articles.size(), 1);
    EXPECT_EQ(t.articles[0].produit, "Brochette");
    EXPECT_DOUBLE_EQ(t.articles[0].qte, 2);
    EXPECT_FALSE(t.cle.isEmpty());
    // A unit added while the ticket prints stays to send.
    taper(brochette, "T1", 1);
    // The first marking's answer is lost: it stays kept and goes again first.
    serveur().forcer("/zolt/mob/api_caisse_resto.php", demo::Reponse::coupure());
    // A lost answer raises nothing here: the marking is kept in the preferences under
    // resto_marquages_en_attente, to be sent again.
    attendre(restaurant::en_ligne::marquerTicket(t));
    serveur().nePlusForcer("/zolt/mob/api_caisse_resto.php");
    EXPECT_FALSE(prefs().texte("resto_marquages_en_attente").isEmpty());
    attendre(restaurant::en_ligne::renvoyerMarquages());
    // The first resend delivers the marking and empties the list, so this second one must find
    // nothing to send.
    attendre(restaurant::en_ligne::renvoyerMarquages());
    EXPECT_TRUE(prefs().texte("resto_marquages_en_attente").isEmpty());
    // The same key sent again lowers nothing more.
    attendre(restaurant::en_ligne::marquerTicket(t));
    const auto lignes = attendre(restaurant::en_ligne::lignes("T1"));
    for (const auto& l : lignes) {
        if (l.value("produit") == "Brochette") {
            EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 3);
            // 3 units less the 2 on the ticket leave 1. Counting the same key a second time would
            // take off 2 more and lose the unit added during printing.
            EXPECT_DOUBLE_EQ(l.value("qte_par_gros").toDouble(), 1);
            EXPECT_EQ(l.value("print_resto").toString(), "ok");
        } else {
            EXPECT_DOUBLE_EQ(l.value("qte_par_gros").toDouble(), 1) << "the drinks' ticket was not printed";
        }
    }
}

TEST_F(CaisseEnLigne, TablesAndWaitersAreKeptByTheServer)
{
    attendre(restaurant::en_ligne::ajouterTable("Jardin"));
    try {
        attendre(restaurant::en_ligne::ajouterTable("Jardin"));
        ADD_FAILURE() << "a second live Jardin";
    } catch (const restaurant::RefusResto& e) {
        EXPECT_EQ(e.texte(), "Table \"Jardin\" existe déjà.");
    }
    Lignes tables = attendre(restaurant::en_ligne::tables());
    ASSERT_EQ(tables.size(), 3);
    const QVariantMap jardin = tables.last();
    EXPECT_EQ(jardin.value("serveur").toString(), "no");
    // The identifier is the clock's time followed by four more characters.
    EXPECT_TRUE(QRegularExpression("^20260318123005.{4}$").match(jardin.value("iu").toString()).hasMatch());
    const QString id = jardin.value("id").toString();
    attendre(restaurant::en_ligne::renommerTable(id, "Jardin d'hiver"));
    attendre(restaurant::en_ligne::donnerServeur(id, "Jean"));
    tables = attendre(restaurant::en_ligne::tables());
    EXPECT_EQ(tables.last().value("nom_tbl").toString(), "Jardin d'hiver");
    EXPECT_EQ(tables.last().value("serveur").toString(), "Jean");
    // A table with an open bill stays.
    taper(brochette, "T1", 1);
    EXPECT_THROW(attendre(restaurant::en_ligne::supprimerTable("T1")), restaurant::RefusResto);
    attendre(restaurant::en_ligne::supprimerTable(id));
    EXPECT_EQ(attendre(restaurant::en_ligne::tables()).size(), 2);

    auto cache = std::make_shared<restaurant::en_ligne::CacheServeurs>();
    EXPECT_EQ(attendre(restaurant::en_ligne::serveurs(cache)), QStringList{"Jean"});
    EXPECT_EQ(cache->noms, QStringList{"Jean"});
    // The call fills the caller's cache with the names and the moment they came; that moment
    // decides when the server is asked again.
    EXPECT_EQ(cache->recu, Horloge::maintenant());
    // Within two minutes the list is not asked again.
    serveur().forcer("/zolt/mob/api_caisse_resto.php", demo::Reponse::coupure());
    // The list came at 12:30:05. At 12:32:04 it is 1 min 59 s old and is served from the cache
    // although the connection is cut; at 12:32:06 it is 2 min 1 s old, so the server is asked and
    // fails. That call returns an empty list but leaves the cached names in place.
    Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(12, 32, 4)));
    EXPECT_EQ(attendre(restaurant::en_ligne::serveurs(cache)), QStringList{"Jean"});
    Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(12, 32, 6)));
    EXPECT_TRUE(attendre(restaurant::en_ligne::serveurs(cache)).isEmpty());
    EXPECT_EQ(cache->noms, QStringList{"Jean"}) << "a failed call keeps the older list";
}

TEST_F(CaisseEnLigne, TheScreenServesATableAndSellsOnTheServer)
{
    FauxDialogue dialogue;
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new RestaurantManagementScreen;
    f->nav->push(e);
    // Loading and server calls finish through the event loop, so each step waits until the screen
    // is no longer busy before the next one acts.
    ASSERT_TRUE(attendreQue([e] { return e->pret() && !e->occupe(); }));
    auto* produits = trouver<QListView>(e, "listeProduits");
    // The mirror is empty: the server's products are shown.
    ASSERT_TRUE(attendreQue([&] { return produits->model()->rowCount() == 2; }));
    EXPECT_EQ(trouver<QListView>(e, "listeTables")->model()->rowCount(), 2);
    e->choisirTable("T1");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    produits->setCurrentIndex(produits->model()->index(0, 0));
    for (int i = 0; i < 2; ++i) {
        cliquer(e, "Ajouter au panier");
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    }
    auto* panier = trouver<QTableWidget>(e, "panierTable");
    ASSERT_TRUE(attendreQue([&] { return panier->rowCount() == 1; }));
    // The expected total is read from the selected row itself, so the check does not depend on
    // which product comes first: 2000 for the Brochette, 5000 for the Bière.
    const double attendu = produits->model()->index(0, 0).data(carte::Donnees).toMap().value("pv").toDouble() * 2;
    EXPECT_DOUBLE_EQ(e->totalTtc(), attendu);

    cliquer(e, "Cuisine");
    ASSERT_TRUE(attendreQue([&] { return dialogue.ouvertures().size() == 1; }));
    // Printing leaves the line open under status "3" and only brings its units to send down to 0.
    // Emptiness is tested first because first() needs a line.
    ASSERT_TRUE(attendreQue([&] { return !lignesServeur("3").isEmpty() && lignesServeur("3").first().value("qte_par_gros").toDouble() == 0; }));
    // The whole amount is received, so the sale must end under "0" and not under "5", the
    // part-paid status.
    saisir(e, "montantRecu", QString::number(attendu));
    // A picture of the window is saved only when ZOLT_CAPTURES gives a folder; the checks do not
    // depend on it.
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) f->fenetre->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/caisse_en_ligne.png");
    cliquer(e, "Valider la Vente");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerScreen"; }));
    EXPECT_EQ(lignesServeur("0").size(), 1);
    EXPECT_TRUE(lignesServeur("3").isEmpty());
    EXPECT_EQ(prefs().texte("facture"), lignesServeur("0").first().value("facture").toString());
}

TEST_F(CaisseEnLigne, TheProductCardsAndTheEditorReadTheServersFiguresOfTheTable)
{
    // The server's figures differ from the bill's lines here, so the test sees whose are shown.
    serveur().routeAction("/zolt/mob/api_caisse_resto.php", "get_stats_table", [](const demo::Requete& r, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"},
                                    {"data", QJsonArray{QJsonObject{{"id_produit", "1"}, {"barcode", "1001"}, {"totalCount", 7},
                                                                    {"totalMontant", 7000.0}, {"Remise", 0}, {"tableid", r.champ("tableid")}}}}});
    });
    serveur().routeAction("/zolt/mob/api_caisse_resto.php", "get_montant_produit", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"}, {"totalCount", 5}, {"totalMontant", 5000.0}, {"Remise", 100}});
    });
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new RestaurantManagementScreen;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return e->pret() && !e->occupe(); }));
    auto* produits = trouver<QListView>(e, "listeProduits");
    ASSERT_TRUE(attendreQue([&] { return produits->model()->rowCount() == 2; }));
    taper(brochette, "T1", 1);
    e->choisirTable("T1");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // The card is looked up by product id again at each call, since its row may move or the model
    // be refilled. If it is not found, the invalid index yields an empty list, so a wait goes on
    // instead of failing on a missing entry.
    const auto carteDe = [&](int id) {
        for (int i = 0; i < produits->model()->rowCount(); ++i)
            if (produits->model()->index(i, 0).data(carte::Donnees).toMap().value("id").toInt() == id) return produits->model()->index(i, 0);
        return QModelIndex();
    };
    const auto lignesCarte = [&](int id) { return carteDe(id).data(carte::Lignes).toStringList(); };
    ASSERT_TRUE(attendreQue([&] { return lignesCarte(1).value(0) == "Quantité : 7.00"; })) << lignesCarte(1).join('|').toStdString();
    EXPECT_EQ(lignesCarte(1).value(1), "Total: 7000.00");
    // The faked answer names only product 1; a product without figures shows zero.
    EXPECT_EQ(lignesCarte(2).value(0), "Quantité : 0.00");
    // The whole list of requests is searched, since the screen may send others after this one.
    bool statsDemandees = false;
    for (const auto& r : serveur().requetesVers("/zolt/mob/api_caisse_resto.php"))
        statsDemandees = statsDemandees || (r.champ("action") == "get_stats_table" && r.champ("tableid") == "T1");
    EXPECT_TRUE(statsDemandees);
    // "Modifier" asks the product's own figures, then opens the editor with them.
    EXPECT_EQ(e->modifierProduit(carteDe(1).data(carte::Donnees).toMap()), nullptr);
    ModifyProductDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = e->findChild<ModifyProductDialog*>()) != nullptr; }));
    EXPECT_EQ(d->champQuantite()->text().toDouble(), 5);
    const auto demandes = serveur().requetesVers("/zolt/mob/api_caisse_resto.php");
    // Searching from the end finds the latest request of this action. The list is held in a local
    // variable because the iterators compared below must belong to one list that is still alive.
    auto derniere = std::find_if(demandes.rbegin(), demandes.rend(), [](const demo::Requete& r) { return r.champ("action") == "get_montant_produit"; });
    ASSERT_NE(derniere, demandes.rend());
    EXPECT_EQ(derniere->champ("id_produit"), "1");
    EXPECT_EQ(derniere->champ("tableid"), "T1");
    d->close();
}
}
