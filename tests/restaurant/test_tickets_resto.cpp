// The kitchen, bar and other-items tickets: what they carry, their page, and the units they
// mark as sent only once printed.
#include "outils_restaurant.h"
#include "impression/dialogue_impression.h"
#include "impression/impression_routee.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "outils_impression.h"
#include "plateforme/horloge.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/tickets_resto.h"
#include "services/database_service.h"
#include "services/preferences_service.h"

using namespace zolt;
using namespace zolt::test;
using restaurant::Ticket;

namespace {

// Runs table orders through the kitchen, bar and other-items tickets, the bill and the list of
// open orders, then checks the PDF text, the page sizes and the rows left in ventes. The fixture
// stores products and adds units to table T1; a ticket is prepared from the units still pending,
// printed, and only then marked. The state shared by these steps is each open line's qte_par_gros,
// the count of units not yet sent, and its print_resto mark. Printing goes either to a scripted
// dialog or to an IPP printer on loopback, and both must be set up before the print starts.
class TicketsResto : public AvecRestaurant {
protected:
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        categorie("CUISINE", "4");
        categorie("BOISSON", "5");
        // This name differs from category 4 only by its case. A product filed under 6 must stay
        // off the kitchen ticket, so merging the two names would break the grouping test.
        categorie("Cuisine", "6");
    }
    // Stores the product and also returns it as a map. The two are separate: a test that changes
    // the returned map changes what it orders, not the stored row, unless it inserts the map
    // again. Replacing on conflict lets a test call this twice with the same id.
    QVariantMap produit(qint64 id, const QString& nom, double pv, const QString& categorie = "4")
    {
        const QVariantMap p{{"id", id}, {"produit", nom}, {"barcode", QString::number(1000 + id)}, {"nature", "Plat"}, {"pa", 1}, {"pv", pv},
                            {"tva", 0}, {"devise", "FC"}, {"id_categorie", categorie}, {"idm", "M1"}, {"id_suc", "S1"}};
        bdd().insert("produits", p, Conflit::Remplacer);
        return p;
    }
    void taper(const QVariantMap& p, int fois = 1)
    {
        for (int i = 0; i < fois; ++i) restaurant::ajouterUnite(p, "T1", "Jean");
    }
    // Adds up the unsent units over every line of the product, whatever its table or price. With
    // no line at all SUM gives NULL, which reads as 0 here.
    double enAttente(qint64 idProduit)
    {
        return bdd().rawQuery("SELECT SUM(qte_par_gros) AS n FROM ventes WHERE id_produit = ?", {idProduit}).value(0).value("n").toDouble();
    }
    // Waits for the whole print to end and turns a refusal into its message, so an empty result
    // means the ticket was printed. Other exceptions are not caught and fail the test.
    QString imprimer(Ticket g)
    {
        try {
            attendre(restaurant::imprimerTicket(g, "T1", "Table 1", "Jean", false));
        } catch (const restaurant::RefusResto& r) {
            return r.texte();
        }
        return {};
    }
};

TEST_F(TicketsResto, AKitchenTicketCarriesThePendingUnitsOnItsSmallPagesAndMarksThemOnceprinted)
{
    FauxDialogue dialogue;
    taper(produit(1, "Brochette", 1000), 2);
    EXPECT_EQ(imprimer(Ticket::Cuisine), "");
    ASSERT_EQ(dialogue.ouvertures().size(), 1);
    const QByteArray pdf = dialogue.ouvertures().first().pdf;
    // Sizes are in points: 229.61 x 323.15 is 81 x 114 mm at 72 points to the inch.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 229.61, 0.5);
    EXPECT_NEAR(taillePagePdf(pdf).height(), 323.15, 0.5);
    const QString texte = pdftotext(pdf);
    for (const QString& attendu : {QString("COMMANDES CUISINE"), QString("Table : Table 1"), QString("Serveur : Jean"), QString("Brochette"),
                                   QString("1000.00"), QString("2000.00"), QString("Total TTC: 2000.00")})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();
    EXPECT_FALSE(texte.contains("Succursale"));
    EXPECT_EQ(enAttente(1), 0);
    EXPECT_EQ(bdd().rawQuery("SELECT print_resto FROM ventes").value(0).value("print_resto").toString(), "ok");
    // One more unit: the next kitchen ticket carries it alone.
    taper(produit(1, "Brochette", 1000));
    // Preparing only reads the pending units; it neither prints nor marks. Three units have been
    // ordered by now and two were sent, so the ticket must carry 1, not 3.
    const auto suivant = restaurant::preparerTicket(Ticket::Cuisine, "T1", "Table 1", "Jean", false);
    ASSERT_EQ(suivant.articles.size(), 1);
    EXPECT_EQ(suivant.articles.first().qte, 1);
}

TEST_F(TicketsResto, ACancelledOrFailedPrintLeavesEveryUnitPending)
{
    struct Cas {
        FauxDialogue::Reponse reponse;
        const char* nom;
    };
    for (const Cas& c : {Cas{FauxDialogue::Reponse::annule, "annulé"}, Cas{FauxDialogue::Reponse::erreur, "erreur"}}) {
        FauxDialogue dialogue(c.reponse);
        // Without this the second case would find the first one's two pending units and count 4
        // instead of 2.
        bdd().execute("DELETE FROM ventes");
        taper(produit(1, "Brochette", 1000), 2);
        EXPECT_EQ(imprimer(Ticket::Cuisine), "Ticket non imprimé : les articles restent à envoyer.") << c.nom;
        EXPECT_EQ(enAttente(1), 2) << c.nom;
        EXPECT_EQ(bdd().rawQuery("SELECT print_resto FROM ventes").value(0).value("print_resto").toString(), "no") << c.nom;
    }
}

TEST_F(TicketsResto, UnitsAddedWhileATicketPrintsStayPending)
{
    taper(produit(1, "Brochette", 1000), 2);
    // The ticket keeps the quantities read at this moment. It holds 2, a third unit is then
    // ordered, and marking takes off the ticket's 2, leaving 1. Clearing the line's whole count
    // instead would lose the late unit for the kitchen.
    const auto ticket = restaurant::preparerTicket(Ticket::Cuisine, "T1", "Table 1", "Jean", false);
    taper(produit(1, "Brochette", 1000));   // ordered while the ticket was printing
    restaurant::marquerTicket(ticket);
    EXPECT_EQ(enAttente(1), 1);
}

TEST_F(TicketsResto, EachKindTakesItsOwnLinesGroupedByProductAndPrice)
{
    taper(produit(1, "Brochette", 1000), 2);
    taper(produit(2, "Bière", 2500, "5"), 3);
    taper(produit(3, "Soupe", 800, "6"));     // "Cuisine" is not "CUISINE"
    QVariantMap divers = produit(4, "Serviettes", 100, "x");
    // Only the ordered map gets this category; the stored product keeps "x". The line therefore
    // has to take its category from the map handed to ajouterUnite.
    divers.insert("id_categorie", "DIVERS");
    taper(divers);
    // A second line of the same dish at another price.
    bdd().execute("INSERT INTO ventes (produit, id_produit, qte, qte_par_gros, pv, status, tableid, idm, id_suc, id_categorie, print_resto, iu) "
                  "VALUES ('Brochette', 1, 1, 1, 1200, '3', 'T1', 'M1', 'S1', '4', 'no', 'x1')");
    struct Cas {
        Ticket genre;
        QStringList articles;
    };
    // The kitchen expects two entries for the same dish: 2 units at 1000 and 1 at 1200. Grouping
    // by product alone would give a single "Brochette:3" and hide the price difference.
    const Cas cas[] = {{Ticket::Cuisine, {"Brochette:2", "Brochette:1"}}, {Ticket::Boisson, {"Bière:3"}}, {Ticket::Divers, {"Serviettes:1"}}};
    for (const Cas& c : cas) {
        QStringList vus;
        for (const auto& a : restaurant::preparerTicket(c.genre, "T1", "Table 1", "Jean", false).articles) vus << a.produit + ":" + QString::number(a.qte);
        EXPECT_EQ(vus, c.articles) << restaurant::titreTicket(c.genre).toStdString();
    }
    // The bar ticket leaves the drinks' mark as it was.
    restaurant::marquerTicket(restaurant::preparerTicket(Ticket::Boisson, "T1", "Table 1", "Jean", false));
    EXPECT_EQ(enAttente(2), 0);
    EXPECT_EQ(bdd().rawQuery("SELECT print_resto FROM ventes WHERE id_produit = 2").value(0).value("print_resto").toString(), "no");
    // The soup belongs to no ticket prepared here, so its unit is still pending.
    EXPECT_EQ(enAttente(3), 1);
}

TEST_F(TicketsResto, ConvertedAmountsFollowTheRateAndTakeawayIsPrinted)
{
    prefs().setString("convertir_enfc", "oui");
    prefs().setString("taux", "2500");
    taper(produit(1, "Whisky", 3), 2);
    // With a price of 3 and a rate of 2500, the unit shows 3 x 2500 = 7500 and the two units
    // 15000. The last argument is what adds the takeaway mention.
    auto t = restaurant::preparerTicket(Ticket::Cuisine, "T1", "Table 1", "Jean", true);
    const QString texte = pdftotext(restaurant::ticketPdf(t));
    EXPECT_TRUE(texte.contains("7500.00")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("15000.00")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("à emporter")) << texte.toStdString();
}

TEST_F(TicketsResto, TheBillTotalsEachCurrencyAndKeepsAForeignOneOutOfTheGrandTotal)
{
    struct Cas {
        QStringList devises;
        QString convertir;
        QStringList attendus;
        QStringList absents;
    };
    // Each case gives the currencies ordered, the conversion setting, and the texts that must and
    // must not appear. With 16% tax, 1000 FC becomes 1160, and 1160 / 2500 gives 0,46$. Ten
    // dollars become 11,60, or 29 000 FC at that rate. Together they make 30 160 FC, which is
    // 12,06$. The euro article totals 23,20 in its own section, while the grand total stays at 1
    // 160 FC.
    const Cas cas[] = {
        {{"FC"}, "non", {"ADDITION", "Table : Table 1", "1000.00FC", "Total TTC: 1 160,00 FC", "soit : 0,46$"}, {"TOTAL GÉNÉRAL", "Devise :"}},
        {{"USD"}, "non", {"10.00$", "Total TTC: 11,60 $", "soit : 29 000,00 FC"}, {"TOTAL GÉNÉRAL"}},
        {{"USD"}, "oui", {"25000.00FC", "Total TTC: 29 000,00 FC", "soit : 11,60$"}, {}},
        {{"FC", "USD"}, "oui", {"Devise : FC", "Devise : USD", "TOTAL GÉNÉRAL: 30 160,00 FC", "soit : 12,06$"}, {}},
        {{"FC", "EURO"}, "non", {"Devise : EURO", "Total TTC: 23,20 EURO", "20.00EURO", "TOTAL GÉNÉRAL: 1 160,00 FC"}, {"24 360"}},
    };
    prefs().setString("taux", "2500");
    for (const Cas& c : cas) {
        bdd().execute("DELETE FROM ventes");
        prefs().setString("convertir_enfc", c.convertir);
        qint64 id = 0;
        for (const QString& d : c.devises) {
            QVariantMap p = produit(++id, "Article " + d, d == "FC" ? 1000 : d == "USD" ? 10 : 20);
            p.insert("devise", d);
            p.insert("tva", 16);
            // produit() has just stored the article in FC without tax, so it is stored again to
            // keep the record in line with the map being ordered.
            bdd().insert("produits", p, Conflit::Remplacer);
            taper(p);
        }
        const QString texte = pdftotext(restaurant::additionPdf("T1", "Table 1", "Jean"));
        for (const QString& a : c.attendus) EXPECT_TRUE(texte.contains(a)) << c.devises.join('+').toStdString() << ": " << a.toStdString() << "\n" << texte.toStdString();
        for (const QString& a : c.absents) EXPECT_FALSE(texte.contains(a)) << c.devises.join('+').toStdString() << ": " << a.toStdString();
    }
    // Printing the bill changes nothing.
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM ventes WHERE status = '3'").size(), 2);
}

// Without a rate above 0 the bill and the tickets convert nothing: the amounts stay as recorded.
TEST_F(TicketsResto, WithoutARateNothingIsConverted)
{
    prefs().setString("convertir_enfc", "oui");
    for (const char* taux : {"0", "-5", ""}) {
        bdd().execute("DELETE FROM ventes");
        // An entry that starts with the terminator removes the preference instead of storing a
        // text, so an absent rate can be tested beside zero and a negative one.
        if (*taux) prefs().setString("taux", taux);
        else prefs().remove("taux");
        QVariantMap p = produit(1, "Whisky", 10);
        p.insert("devise", "USD");
        bdd().insert("produits", p, Conflit::Remplacer);
        taper(p, 2);
        const QString addition = pdftotext(restaurant::additionPdf("T1", "Table 1", "Jean"));
        EXPECT_TRUE(addition.contains("Total TTC: 20,00 $")) << taux << addition.toStdString();
        // This catches any converted amount ending in 0,00, not just zero: a rate of -5 applied to
        // 20 dollars would print -100,00 FC.
        EXPECT_FALSE(addition.contains("0,00 FC")) << taux << addition.toStdString();
        const QString ticket = pdftotext(restaurant::ticketPdf(restaurant::preparerTicket(Ticket::Cuisine, "T1", "Table 1", "Jean", false)));
        EXPECT_TRUE(ticket.contains("20.00")) << taux << ticket.toStdString();
    }
}

TEST_F(TicketsResto, TheOpenOrdersListEveryTableByItsKeyOnA4)
{
    EXPECT_TRUE(restaurant::commandesEnCoursPdf().isEmpty());
    // T2 is ordered first, so finding T1 first in the report shows that tables follow their key
    // and not the order of entry.
    restaurant::ajouterUnite(produit(1, "Brochette", 1000), "T2", "");
    restaurant::ajouterUnite(produit(2, "Frites", 500), "T1", "");
    restaurant::ajouterUnite(produit(2, "Frites", 500), "T1", "");
    const QByteArray pdf = restaurant::commandesEnCoursPdf();
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 0.5);
    const QString texte = pdftotext(pdf);
    EXPECT_TRUE(texte.contains("Rapport des ventes par table"));
    // indexOf gives -1 for a missing heading, hence the check that t1 is at least 0. The dishes
    // are then placed by position: Frites between the two headings, Brochette after the second.
    const int t1 = int(texte.indexOf("Table n° T1")), t2 = int(texte.indexOf("Table n° T2"));
    EXPECT_TRUE(t1 >= 0 && t2 > t1) << texte.toStdString();
    EXPECT_TRUE(texte.indexOf("Frites") > t1 && texte.indexOf("Frites") < t2) << texte.toStdString();
    EXPECT_TRUE(texte.indexOf("Brochette") > t2) << texte.toStdString();
}

TEST_F(TicketsResto, OneTicketOfAKindPrintsAtATime)
{
    FauxDialogue dialogue(FauxDialogue::Reponse::retenue);
    taper(produit(1, "Brochette", 1000), 2);
    bool fini = false;
    QString refus;
    // The lambda captures nothing and takes its references as parameters, because a coroutine
    // keeps its parameters in its own frame while captures stay in the lambda object. The
    // variables referred to must outlive the task, which is why the test later waits for fini.
    auto premier = [](bool& f, QString& r) -> QCoro::Task<> {
        try {
            co_await restaurant::imprimerTicket(Ticket::Cuisine, "T1", "Table 1", "Jean", false);
        } catch (const restaurant::RefusResto& e) {
            r = e.texte();
        }
        f = true;
    };
    // Starts the first print without waiting for its end; waiting here would block, since the
    // dialog is held until liberer().
    executerEnBoucle(premier(fini, refus), [](std::exception_ptr) {});
    // The second attempt must come once the first has reached its dialog, otherwise it might not
    // find a print under way.
    ASSERT_TRUE(attendreQue([&] { return dialogue.ouvertures().size() == 1; }));
    EXPECT_EQ(imprimer(Ticket::Cuisine), "Un ticket de ce type est déjà en cours d'impression.");
    EXPECT_EQ(dialogue.ouvertures().size(), 1);
    // The held dialog is then cancelled: nothing is marked and the kind is free again.
    dialogue.liberer();
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    EXPECT_EQ(refus, "Ticket non imprimé : les articles restent à envoyer.");
    EXPECT_EQ(enAttente(1), 2);
    // Changes the answer for later openings. The next print succeeds only if the cancelled one
    // released its kind of ticket.
    dialogue.repondre(FauxDialogue::Reponse::imprime);
    EXPECT_EQ(imprimer(Ticket::Cuisine), "");
    EXPECT_EQ(enAttente(1), 0);
}

// The tickets, the bill and the open orders sent to a real receipt printer on loopback, as the
// till's buttons send them: each job lands whole, on its own page size, and a ticket marks its
// units only once the printer took it.
TEST_F(TicketsResto, ARealReceiptPrinterGetsTheTicketsTheBillAndTheOpenOrders)
{
    ImprimanteIpp ipp;
    ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
    // The address chosen below names port 631 while the test printer listens on a port of its own,
    // so this loopback network must be in place before the first job.
    ImprimantesReseau::setReseau(ReseauImprimantes::bouclage({}, ipp.port(), portLibre()));
    ImprimantesChoisies::choisirRecu("ipp://127.0.0.1:631/ipp/print");
    // The dialog would cancel if it opened, so a job that failed to reach the printer would show
    // up as a refusal. The test also checks at the end that it never opened.
    FauxDialogue dialogue(FauxDialogue::Reponse::annule);
    taper(produit(1, "Brochette", 1000), 2);
    taper(produit(2, "Bière", 1500, "5"));
    // Waits until exactly n jobs have arrived, then returns the content of the nth, counted from
    // 1. A timeout, a surplus job or an unreadable file gives an empty array.
    const auto travail = [&](int n) -> QByteArray {
        if (!attendreQue([&] { return ipp.travaux().size() == n; }, 15000)) return {};
        QFile f(ipp.travaux().at(n - 1));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Cas {
        const char* nom;
        std::function<void()> imprimer;
        QString texte;
        double largeur, hauteur;
    };
    // The order matters: jobs pile up on one printer, so case i is read back as job i + 1. The
    // first three use the small ticket page, while the open orders are A4, 595.28 x 841.89 points.
    const QList<Cas> cas{
        {"cuisine", [&] { EXPECT_EQ(imprimer(Ticket::Cuisine), ""); }, "COMMANDES CUISINE", 229.61, 323.15},
        {"boisson", [&] { EXPECT_EQ(imprimer(Ticket::Boisson), ""); }, "Bière", 229.61, 323.15},
        {"addition",
         [&] { EXPECT_TRUE(attendre(ImpressionRoutee::layoutPdf(constructeurFixe(restaurant::additionPdf("T1", "Table 1", "Jean")), UsageImpression::recu))); },
         "ADDITION", 229.61, 323.15},
        {"commandes en cours",
         [&] { EXPECT_TRUE(attendre(ImpressionRoutee::layoutPdf(constructeurFixe(restaurant::commandesEnCoursPdf()), UsageImpression::recu))); },
         "Rapport des ventes par table", 595.28, 841.89},
    };
    for (int i = 0; i < cas.size(); ++i) {
        SCOPED_TRACE(cas.at(i).nom);
        cas.at(i).imprimer();
        const QByteArray pdf = travail(i + 1);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_TRUE(pdftotext(pdf).contains(cas.at(i).texte)) << pdftotext(pdf).toStdString();
        EXPECT_NEAR(taillePagePdf(pdf).width(), cas.at(i).largeur, 0.5);
        EXPECT_NEAR(taillePagePdf(pdf).height(), cas.at(i).hauteur, 0.5);
    }
    EXPECT_TRUE(dialogue.ouvertures().isEmpty());
    EXPECT_EQ(enAttente(1), 0);
    EXPECT_EQ(enAttente(2), 0);
}

// A receipt printer that refuses the job, then a cancelled dialog: nothing printed, every unit
// (also one ordered meanwhile) still to send.
TEST_F(TicketsResto, ARefusedJobLeavesEveryUnitPending)
{
    PairIpp imprimante;
    // HTTP answers 200 and the refusal is only in the IPP status, so success must be judged from
    // the IPP reply.
    imprimante.setScript([](const PairIpp::Requete&) { return PairIpp::Reponse{200, PairIpp::reponseIpp(0x0400)}; });
    ImprimantesReseau::setReseau(ReseauImprimantes::bouclage({}, imprimante.port(), portLibre()));
    ImprimantesChoisies::choisirRecu("ipp://127.0.0.1:631/ipp/print");
    FauxDialogue dialogue(FauxDialogue::Reponse::annule);
    taper(produit(1, "Brochette", 1000), 2);
    EXPECT_EQ(imprimer(Ticket::Cuisine), "Ticket non imprimé : les articles restent à envoyer.");
    // Shows that the printer was really asked; the cancelled dialog alone would give the same
    // message.
    EXPECT_FALSE(imprimante.requetes().isEmpty());
    taper(produit(1, "Brochette", 1000));
    // The two refused units and the new one add up to 3: the failed attempt took nothing off.
    EXPECT_EQ(enAttente(1), 3);
    EXPECT_EQ(bdd().rawQuery("SELECT print_resto FROM ventes").value(0).value("print_resto").toString(), "no");
}
}
