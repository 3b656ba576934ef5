// The consumptions screen driven through its widgets: the list and its totals per currency, the
// add sheet from stock or as free text, and removal; locally and online.
#include "hotel/hotel_consommations_screen.h"
#include "hotel/locataires_mois.h"
#include "components/registre_ecrans.h"
#include "services/nombres.h"
#include "outils_hotel.h"
#include "pilotage_ecrans.h"
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Drives the consumptions screen through its own widgets and checks what it shows against what the
// service stored. The setup checks Amani into room 101 in USD and keeps the stored stay in a map,
// which is handed to the screen and whose iu ties consumptions added through the service to the
// same stay. A test opens the screen, opens the add sheet over it, fills the fields, confirms,
// then waits for the reloaded list before reading cards and totals. The suite runs each test
// twice, and the parameter tells local mode (false) from online mode (true).
class ConsoEcran : public HotelEcranDeuxModes {
protected:
    QVariantMap sejour;
    void SetUp() override
    {
        HotelEcranDeuxModes::SetUp();
        // The room has to be stored before the check-in, which needs the iu looked up from its
        // number.
        attendre(h.saveChambre({{"numero", "101"}}));
        const QString iu = attendre(h.checkinSejour({{"chambre_numero", "101"}, {"client_nom", "Amani"}, {"date_entree", "2025-03-10T09:00:00.000"},
                                                     {"date_sortie_prevue", "2025-03-11T09:00:00.000"}, {"mode_tarif", "nuitee"},
                                                     {"prix_unitaire", 40.0}, {"devise", "USD"}},
                                                    chambre(h, "101").value("iu").toString(), {}));
        // Read back from the running stays rather than kept as typed, so the map carries the
        // stored iu that the tests pass on.
        sejour = sejourEnCours(h, iu);
    }
    HotelConsommationsScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        // The cast is unchecked: the name given to the registry must be the one that builds this
        // very class.
        auto* e = static_cast<HotelConsommationsScreen*>(creerEcran("HotelConsommationsScreen", {{"sejour", sejour}}));
        f->nav->push(e);
        // Loading ends in the event loop, so widgets are read only after this wait. EXPECT is used
        // because an ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // Labels kept in the tree but hidden are left out, so an expected list proves both what is
    // shown and that nothing else of that name is.
    static QStringList textes(QWidget* e, const char* nom)
    {
        QStringList l;
        for (auto* x : e->findChildren<QLabel*>(nom))
            if (x->isVisibleTo(e)) l << x->text();
        return l;
    }
    // Reads the cards as a screen reader would get them: the label as name, then the calculation
    // and the date as description.
    static QStringList cartes(QWidget* e)
    {
        QStringList l;
        for (auto* c : e->findChildren<QWidget*>("carteConso")) l << c->accessibleName() + " | " + c->accessibleDescription();
        return l;
    }
    // If the sheet never opens, the failure is recorded and the caller receives null.
    QWidget* ouvrirAjout(HotelConsommationsScreen* e)
    {
        cliquer(e, "ajouterConso");
        EXPECT_TRUE(attendreQue([this] { return f->superpose("formulaireConso") != nullptr; }));
        return f->superpose("formulaireConso");
    }
    // Confirms the sheet and waits for the list to show that many consumptions.
    void ajouter(HotelConsommationsScreen* e, QWidget* form, int attendues)
    {
        cliquer(form, "confirmerConso");
        // The expected number is the whole list after the addition, not the number added. Both
        // conditions count: right after the click the screen may not be loading yet while the list
        // is still the old one.
        ASSERT_TRUE(attendreQue([e, attendues] { return !e->chargement() && e->consommations().size() == attendues; }));
    }
    void capture(QWidget* e, const QString& nom)
    {
        // Pending layout and paint events are handled first, so the picture shows the final state.
        // The suffix keeps one mode from overwriting the other's picture.
        QCoreApplication::processEvents();
        e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom + (GetParam() ? "_enligne.png" : ".png")));
    }
};
}

TEST_P(ConsoEcran, SansConsommationLeTotalEstZeroDansLaDeviseDuSejour)
{
    auto* e = ouvrir();
    ASSERT_NE(trouver<QLabel>(e, "titreEcran"), nullptr);
    EXPECT_EQ(trouver<QLabel>(e, "titreEcran")->text(), "Conso · Amani");
    EXPECT_TRUE(trouver<QLabel>(e, "aucuneConso")->isVisible());
    // With nothing to add up, the zero is written with a point, unlike computed totals such as
    // "41,25 USD".
    EXPECT_EQ(textes(e, "totalConso"), QStringList{"0.00 USD"});
    // Invoicing opens the invoices screen, which asks at once for the stay's discount;
    // cancelling it stores no invoice.
    cliquer(e, "facturerConso");
    EXPECT_EQ(f->route(), "HotelFacturesScreen");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueRemise") != nullptr; }));
    cliquer(dialogue("DialogueRemise"), "annulerRemise");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueRemise") == nullptr; }));
    EXPECT_TRUE(attendre(h.getFactures()).isEmpty());
}

TEST_P(ConsoEcran, AjoutLibreEtTotauxParDeviseLaPlusRecenteDAbord)
{
    // Stored before the screen opens, with an empty currency, a price of 10 and a quantity of 1:
    // it brings 10 to the USD total below.
    attendre(h.ajouterConsommation("", 0, sejour.value("iu").toString(), "Sans devise", "service", 10, 1));
    auto* e = ouvrir();
    QWidget* form = ouvrirAjout(e);
    cliquer(form, "sourceLibre");
    EXPECT_FALSE(trouver<QWidget>(form, "rechercheProduitConso")->isVisible());
    // An empty label, an empty, zero or unreadable price: the sheet stays open.
    saisir(form, "prixConso", "5");
    cliquer(form, "confirmerConso");
    EXPECT_NE(f->superpose("formulaireConso"), nullptr);
    saisir(form, "libelleConso", "Blanchisserie");
    for (const char* prix : {"", "0", "abc"}) {
        saisir(form, "prixConso", prix);
        cliquer(form, "confirmerConso");
        EXPECT_NE(f->superpose("formulaireConso"), nullptr) << prix;
    }
    // Both fields accept a decimal comma: 12.5 × 2.5 gives the 31,25 on the card, and 10 + 31.25
    // the 41,25 of the total.
    saisir(form, "prixConso", "12,5");
    saisir(form, "quantiteConso", "2,5");
    // The clock is set before confirming, since the card shows the moment of the addition.
    Horloge::fixer(t("2025-03-10T10:15:00"));
    ajouter(e, form, 2);
    const QVariantMap c = e->consommations().first();
    EXPECT_EQ(c.value("libelle").toString(), "Blanchisserie");
    EXPECT_DOUBLE_EQ(c.value("qte").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(c.value("pu").toDouble(), 12.5);
    EXPECT_EQ(c.value("source").toString(), "service");
    EXPECT_EQ(c.value("devise").toString(), "USD");
    EXPECT_EQ(cartes(e).first(), "Blanchisserie | 2.5 × 12,50 = 31,25 USD\n10/03/2025 10:15");
    // The empty currency counts as the stay's; one line here.
    EXPECT_EQ(textes(e, "totalConso"), QStringList{"41,25 USD"});

    // Added behind the open screen, which learns of it only at its next reload; that is why the
    // next confirmation waits for four lines, not three.
    attendre(h.ajouterConsommation("FC", 0, sejour.value("iu").toString(), "Taxi", "service", 2000, 1));
    form = ouvrirAjout(e);
    cliquer(form, "sourceLibre");
    saisir(form, "libelleConso", "Journal");
    saisir(form, "prixConso", "1");
    // A quantity of letters is refused with its reason; an empty one is a quantity of 1.
    saisir(form, "quantiteConso", "deux");
    cliquer(form, "confirmerConso");
    // Leaves the event loop time to close the sheet, if it were going to. Comparing with the same
    // pointer then shows that it is still this sheet and not a new one.
    patienter(50);
    EXPECT_EQ(f->superpose("formulaireConso"), form);
    EXPECT_EQ(trouver<QLabel>(form, "erreurFormulaire")->text(), "Quantité : " + nombres::lireSaisie("deux").erreur);
    saisir(form, "quantiteConso", "");
    // Later than 10:15, so the newest line, read with first(), is "Journal".
    Horloge::fixer(t("2025-03-10T11:00:00"));
    ajouter(e, form, 4);
    EXPECT_DOUBLE_EQ(e->consommations().first().value("qte").toDouble(), 1.0);
    // USD is 10 + 31.25 + 1 = 42.25. It comes first because the newest line is in USD.
    EXPECT_EQ(textes(e, "totalConso"), (QStringList{"42,25 USD", hotel::montantFr(2000) + " FC"}));
    capture(e, "consommations_1366");

    // Removal at once, without asking; the totals follow.
    e->findChildren<QToolButton*>("supprimerConso").at(0)->click();
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->consommations().size() == 3; }));
    // With "Journal" gone the newest line is the taxi, so FC moves to the front and USD falls back
    // to 41.25.
    EXPECT_EQ(textes(e, "totalConso"), (QStringList{hotel::montantFr(2000) + " FC", "41,25 USD"}));
}

TEST_P(ConsoEcran, UnProduitDuStockPuisLeBasculementVersLibre)
{
    if (!GetParam()) {
        // The empty currency is deliberate: it makes the sheet fall back on the stay's. The rows
        // go in before the sheet opens and lists them.
        bdd().insert("produits", {{"produit", "Fanta"}, {"barcode", "F1"}, {"qte", 10.0}, {"pv", 250.0}, {"pa", 100.0}, {"devise", ""},
                                  {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        bdd().insert("produits", {{"produit", "Whisky"}, {"barcode", "W1"}, {"qte", 4.0}, {"pv", 30.0}, {"devise", "USD"},
                                  {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    auto* e = ouvrir(700);
    QWidget* form = ouvrirAjout(e);
    auto* liste = trouver<QListWidget>(form, "produitsConso");
    // This branch returns early, so all that follows runs in local mode only and may read the
    // product table directly.
    if (GetParam()) {
        // The demo server keeps no products for the merchant: nothing to pick, the sheet stays open.
        saisir(form, "prixConso", "5");
        cliquer(form, "confirmerConso");
        EXPECT_NE(f->superpose("formulaireConso"), nullptr);
        cliquer(form, "sourceLibre");
        saisir(form, "libelleConso", "Petit déjeuner");
        ajouter(e, form, 1);
        EXPECT_EQ(e->consommations().first().value("libelle").toString(), "Petit déjeuner");
        return;
    }
    // The list fills after the sheet opens, and again after each search, hence a wait before each
    // use of its items.
    ASSERT_TRUE(attendreQue([liste] { return liste->count() == 2; }));
    saisir(form, "rechercheProduitConso", "fan");
    ASSERT_TRUE(attendreQue([liste] { return liste->count() == 1; }));
    EXPECT_EQ(liste->item(0)->text(), "Fanta\nPU 250,00  · stock 10");
    // An item view takes mouse events on its viewport, and visualItemRect gives coordinates in
    // that same viewport.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(0)).center());
    // The list writes the price as "250,00", but the field is filled with "250.0".
    EXPECT_EQ(trouver<QLineEdit>(form, "prixConso")->text(), "250.0");
    EXPECT_TRUE(trouver<QWidget>(form, "produitChoisiConso")->isVisible());
    EXPECT_FALSE(liste->isVisible());
    // A product without currency is priced in the stay's.
    EXPECT_EQ(trouver<QLineEdit>(form, "prixConso")->accessibleName(), "Prix unitaire (USD)");
    saisir(form, "quantiteConso", "2");
    capture(e, "consommations_ajout_700");
    ajouter(e, form, 1);
    QVariantMap c = e->consommations().first();
    EXPECT_EQ(c.value("source").toString(), "restaurant");
    EXPECT_EQ(c.value("devise").toString(), "USD");
    EXPECT_DOUBLE_EQ(c.value("montant").toDouble(), 500.0);
    // Read from the table itself: 10 in stock less the 2 sold leaves 8.
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits WHERE barcode='F1'").value(0).value("qte").toDouble(), 8.0);

    // Choose the whisky, then switch to free text: a service in the stay's currency at the price in the field.
    form = ouvrirAjout(e);
    // The list belongs to the sheet, so a new sheet means looking it up again.
    liste = trouver<QListWidget>(form, "produitsConso");
    ASSERT_TRUE(attendreQue([liste] { return liste->count() == 2; }));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(1)).center());
    EXPECT_EQ(trouver<QLineEdit>(form, "prixConso")->accessibleName(), "Prix unitaire (USD)");
    cliquer(form, "sourceLibre");
    saisir(form, "libelleConso", "Room service");
    ajouter(e, form, 2);
    c = e->consommations().first();
    EXPECT_EQ(c.value("source").toString(), "service");
    EXPECT_EQ(c.value("id_produit").toInt(), 0);
    EXPECT_DOUBLE_EQ(c.value("pu").toDouble(), 30.0);
    // The switch to free text dropped the product but kept its price of 30, so the whisky's stock
    // has not moved.
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits WHERE barcode='W1'").value(0).value("qte").toDouble(), 4.0);
    // Removing the Fanta puts its stock back.
    e->findChildren<QToolButton*>("supprimerConso").at(1)->click();
    // Index 1 is the Fanta because the room service, added after it, stands first. Its 2 units go
    // back: 8 + 2 = 10.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->consommations().size() == 1; }));
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits WHERE barcode='F1'").value(0).value("qte").toDouble(), 10.0);
}

// Bool() yields false then true; the lambda turns them into readable test name endings.
INSTANTIATE_TEST_SUITE_P(Modes, ConsoEcran, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });
