// Consumptions billed to a stay: the stock exit of a product served from stock and its
// restoration, locally; the same rows online against the demo server's hotel script.
#include "outils_hotel.h"
#include "services/stock_service.h"

using namespace zolt;
using namespace zolt::test;

namespace {
// Bills consumptions to a stay and checks the rows, the amounts and, for products served from
// stock, the exit written on the device and its reversal. SetUp fixes the clock, creates room 101
// and checks a guest in, so each test starts with an open stay whose key is in sejour. The static
// helpers go straight to the local database, to add products and to read stock and exits without
// passing through HotelService. ConsommationsStock reuses all this for the cases about the
// device's own stock, which start in local mode only.
class ConsommationsHotel : public HotelDeuxModes {
protected:
    HotelService h;
    QString sejour;
    void SetUp() override
    {
        HotelDeuxModes::SetUp();
        // Fixed half an hour after the arrival time used below, so dates written by the service,
        // such as the exit's 2025-03-10, can be compared exactly.
        Horloge::fixer(t("2025-03-10T09:30:00"));
        // The room has to exist before the check-in, which needs its key.
        attendre(h.saveChambre({{"numero", "101"}}));
        sejour = attendre(h.checkinSejour({{"chambre_numero", "101"}, {"client_nom", "Amani"}, {"date_entree", "2025-03-10T09:00:00.000"},
                                           {"date_sortie_prevue", "2025-03-11T09:00:00.000"}, {"mode_tarif", "nuitee"},
                                           {"prix_unitaire", 40.0}, {"devise", "FC"}},
                                          chambre(h, "101").value("iu").toString(), {}));
    }
    // A product of the shop with its stock; its row number.
    static qint64 produit(const char* nom, const char* barcode, double qte, const char* nature = "Produit", const char* suc = "S1")
    {
        // Writes the product row alone, with no stock movement beside it; a test that bills it
        // therefore also sees the opening balance being laid.
        return bdd().insert("produits", {{"produit", nom}, {"barcode", barcode}, {"qte", qte}, {"pa", 300.0}, {"pv", 500.0},
                                         {"devise", "FC"}, {"nature", nature}, {"idm", "M1"}, {"id_suc", suc}, {"status", "0"}});
    }
    static double stock(qint64 id)
    {
        // An id with no row reads as 0, not as an error.
        return bdd().rawQuery("SELECT qte FROM produits WHERE id=?", {id}).value(0).value("qte").toDouble();
    }
    static Lignes sorties()
    {
        // Only exits are listed: the opening balance has another operation and is left out, while
        // a cancelled exit still appears.
        return bdd().rawQuery("SELECT * FROM entre_sorties WHERE operation='Sortie' ORDER BY id");
    }
};
}

TEST_P(ConsommationsHotel, AjoutListeEtRetraitDUneConsommation)
{
    // Product 0 means that the line is tied to no product.
    const QString a = attendre(h.ajouterConsommation("FC", 0, sejour, "Blanchisserie", "service", 12.5, 2));
    // Moves the clock on so the two lines have distinct times and newest first has one possible
    // order.
    Horloge::fixer(t("2025-03-10T10:00:00"));
    const QString b = attendre(h.ajouterConsommation("USD", 0, sejour, "Taxi", "service", 3, 1));
    EXPECT_TRUE(a.startsWith("HCO")) << a.toStdString();
    Lignes l = attendre(h.getConsommations(sejour));
    ASSERT_EQ(l.size(), 2);
    // Newest first, with the amount of quantity x unit price.
    EXPECT_EQ(l[0].value("iu").toString(), b);
    EXPECT_EQ(l[1].value("libelle").toString(), "Blanchisserie");
    EXPECT_DOUBLE_EQ(l[1].value("montant").toDouble(), 25.0);
    EXPECT_EQ(l[1].value("source").toString(), "service");
    attendre(h.supprimerConsommation(b));
    l = attendre(h.getConsommations(sejour));
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("iu").toString(), a);
    // The check-out figures count what remains.
    const auto infos = attendre(h.checkoutInfo(sejourEnCours(h, sejour)));
    // Totals are kept by currency. Blanchisserie leaves 12.5 x 2 = 25 in FC, and with the taxi
    // removed USD is absent rather than present at zero.
    EXPECT_DOUBLE_EQ(infos.consoParDevise.valeur("FC"), 25.0);
    EXPECT_FALSE(infos.consoParDevise.contient("USD"));
    if (!GetParam()) EXPECT_TRUE(sorties().isEmpty());
}

TEST_P(ConsommationsHotel, RechercheDeProduitsDeLaSuccursale)
{
    if (GetParam()) {
        // Online the products come from the server, which keeps none for this merchant here.
        EXPECT_TRUE(attendre(h.getProduits("")).isEmpty());
        return;
    }
    // The mixed case and the spaces in " f " check that the search ignores both. Bière has no f in
    // its name or barcode, and the last product belongs to shop S2, so neither may come out.
    produit("Fanta", "F1", 10);
    produit("fromage", "F2", 3);
    produit("Bière", "B1", 5);
    produit("Fanta ailleurs", "F3", 1, "Produit", "S2");
    QStringList noms;
    for (const auto& p : attendre(h.getProduits(" f "))) noms << p.value("produit").toString();
    EXPECT_EQ(noms, (QStringList{"Fanta", "fromage"}));
    EXPECT_EQ(attendre(h.getProduits("")).size(), 3);
    // Brings the shop to 73 products, of which the search returns 60 at most. The temporary
    // strings behind qPrintable live until the end of the call, long enough for the insert.
    for (int i = 0; i < 70; ++i) produit(qPrintable(QString("P%1").arg(i, 2, 10, QChar('0'))), qPrintable(QString("X%1").arg(i)), 1);
    EXPECT_EQ(attendre(h.getProduits("")).size(), 60);
}

INSTANTIATE_TEST_SUITE_P(Modes, ConsommationsHotel, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });

namespace {
// Adds nothing; a separate type is what lets these tests be instantiated with their own list of
// modes.
class ConsommationsStock : public ConsommationsHotel {};
}

TEST_P(ConsommationsStock, LaSortieDeStockEtSaRestauration)
{
    const qint64 fanta = produit("Fanta", "F1", 10);
    const QString iu = attendre(h.ajouterConsommation("FC", fanta, sejour, "Fanta", "restaurant", 500, 3));
    EXPECT_DOUBLE_EQ(stock(fanta), 7.0);
    const Lignes s = sorties();
    ASSERT_EQ(s.size(), 1);
    // The exit's texts quote the stay's local row number, not its key, so the test converts one
    // into the other.
    const qint64 idSejour = h._idLocal("hotel_sejours", sejour);
    // Both fields are built from the consumption's key, which ties the exit to the line it serves.
    EXPECT_EQ(s[0].value("num").toString(), "HCONS_" + iu);
    EXPECT_EQ(s[0].value("iu").toString(), "HCONS_" + iu);
    EXPECT_EQ(s[0].value("destination").toString(), QString("Sejour %1").arg(idSejour));
    EXPECT_EQ(s[0].value("motif").toString(), QString("Consommation hotel (sejour %1)").arg(idSejour));
    EXPECT_EQ(s[0].value("user").toString(), "HOTEL");
    EXPECT_EQ(s[0].value("date_operation").toString(), "2025-03-10");
    EXPECT_EQ(s[0].value("barcode").toString(), "F1");
    // This is the 300 stored on the product, not the 500 billed to the guest.
    EXPECT_DOUBLE_EQ(s[0].value("pa").toDouble(), 300.0);
    EXPECT_EQ(s[0].value("status").toString(), "0");
    // The opening balance was laid first, so the stock before the exit is kept.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM entre_sorties WHERE operation=?", {StockService::operationReportInitial()})
                  .value(0).value("n").toInt(), 1);

    attendre(h.supprimerConsommation(iu));
    EXPECT_DOUBLE_EQ(stock(fanta), 10.0);
    const Lignes apres = sorties();
    // Removing the consumption gives the 3 units back, 7 + 3 = 10, but the exit row stays and is
    // only marked by its status.
    ASSERT_EQ(apres.size(), 1);
    EXPECT_EQ(apres[0].value("status").toString(), "1");
    EXPECT_EQ(apres[0].value("etat").toString(), "no");
}

TEST_P(ConsommationsStock, CeQuiNeQuitteJamaisLeStock)
{
    // Each case fails one condition for an exit: a product of nature Service, an empty barcode, a
    // source other than "restaurant", and a quantity of 0.
    const qint64 service = produit("Massage", "M1", 0, "Service");
    const qint64 sansCode = produit("Sans code", "", 4);
    const qint64 fanta = produit("Fanta", "F1", 10);
    struct Cas {
        qint64 id;
        const char* source;
        double qte;
    } cas[] = {{service, "restaurant", 1}, {sansCode, "restaurant", 1}, {fanta, "service", 2}, {fanta, "restaurant", 0}};
    for (const auto& c : cas) attendre(h.ajouterConsommation("FC", c.id, sejour, "X", c.source, 100, c.qte));
    // Every one is billed, none leaves the stock.
    EXPECT_EQ(attendre(h.getConsommations(sejour)).size(), 4);
    EXPECT_TRUE(sorties().isEmpty());
    EXPECT_DOUBLE_EQ(stock(fanta), 10.0);
    EXPECT_DOUBLE_EQ(stock(sansCode), 4.0);
}

TEST_P(ConsommationsStock, EnLigneRienNEstEcritSurLAppareil)
{
    const qint64 fanta = produit("Fanta", "F1", 10);
    // Switched only now, so the stay and the product were created locally. The product could thus
    // be served from local stock, and only the mode keeps it at 10.
    enLigne(true);
    attendre(h.ajouterConsommation("FC", fanta, sejour, "Fanta", "restaurant", 500, 3));
    EXPECT_TRUE(sorties().isEmpty());
    EXPECT_DOUBLE_EQ(stock(fanta), 10.0);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM hotel_consommations").value(0).value("n").toInt(), 0);
}

// These cases concern the device's own stock: they run locally (the online case switches itself).
INSTANTIATE_TEST_SUITE_P(Local, ConsommationsStock, ::testing::Values(false), [](const auto&) { return "local"; });
