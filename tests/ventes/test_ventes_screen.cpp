// The shop sales screen driven as a cashier does: tiles, search, the cart sheet, the line
// editor and the amount sheet, in local mode and online against the demo server.
#include "components/registre_ecrans.h"
#include "navigateur_de_test.h"
#include "panier_fixture.h"
#include "pilotage_ecrans.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "scripts_ventes.h"
#include "services/api_http.h"
#include "services/mirror_service.h"
#include "services/push_service.h"
#include "ventes/ecrans_ventes.h"
#include "ventes/modify_product_dialog.h"
#include "ventes/panier_feuille.h"
#include "ventes/ventes_par_total.h"
#include "ventes/ventes_screen_modele.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QTableWidget>
#include <QTimer>

using namespace zolt;
using namespace zolt::test;

namespace {

// An amount as the French locale groups it (a narrow no-break space between thousands).
QString fr(QString s) { return s.replace(' ', QChar(0x202F)); }

// Drives the shop sales screen with clicks and keys and checks each effect on the screen's rows
// and figures, in the cart lines and in the stock. The fixture adds a window with a navigator to
// the cart fixture: a test seeds products and preferences, then ouvrir pushes a screen and waits
// for it to start. Actions end asynchronously, so tests wait with attendreQue for the expected
// figure, mostly together with !occupe(), before they read anything else. A derived fixture turns
// on online mode and checks the same screen against the demo server's tables.
class EcranVentes : public AvecPanier {
protected:
    // The base fixture goes first, so the window is built on an environment that is already
    // prepared.
    void SetUp() override
    {
        AvecPanier::SetUp();
        fenetre = std::make_unique<Fenetre>(1366, 800);
    }
    void TearDown() override
    {
        // The reverse of SetUp: open dialogs go first, then the window with its screens, then the
        // base fixture, so that no widget outlives what it was built on.
        supprimerDialoguesOuverts();
        fenetre.reset();
        AvecPanier::TearDown();
    }
    // Products and preferences that the start depends on must be in place before this call. The
    // wait uses EXPECT because ASSERT cannot return from a function that yields a value; after a
    // time-out the caller still gets the screen and fails at its own checks.
    VentesScreen* ouvrir()
    {
        auto* e = new VentesScreen;
        fenetre->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->demarre(); }));
        return e;
    }
    // Clicks the add square (or the button) of the tile that shows the product.
    static void cliquerTuile(VentesScreen* e, const QString& nom, bool bouton = false)
    {
        // The square and the button are not child widgets: the delegate computes both areas from
        // the tile's rectangle, so the click goes to the viewport at the centre of the wanted
        // area. Tiles are matched on their displayed text, and with two equal names the first one
        // is clicked.
        QListView* l = e->liste();
        for (int i = 0; i < l->model()->rowCount(); ++i) {
            const QModelIndex idx = l->model()->index(i, 0);
            if (idx.data().toString() != nom) continue;
            // Scrolling must come before visualRect, whose result is in viewport coordinates: for
            // a tile out of view the point would fall outside the viewport.
            l->scrollTo(idx);
            const QRect r = l->visualRect(idx);
            const QPoint p = bouton ? TuileVenteDelegate::bouton(r).center() : TuileVenteDelegate::carre(r).center();
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, p);
            return;
        }
        // This failure does not stop the test; the caller goes on and its next wait then times out
        // as well.
        ADD_FAILURE() << "tuile absente : " << nom.toStdString();
    }
    // Keeps the order on screen, so comparing this list checks the ranking as well as the content.
    static QStringList noms(VentesScreen* e)
    {
        QStringList r;
        for (const auto& p : e->produitsAffiches()) r << p.value("produit").toString();
        return r;
    }
    std::unique_ptr<Fenetre> fenetre;
};

// Consommable and status 1 products are left out although their stocks, 90 and 70, are the
// highest. The others come by falling stock: Riz 40, Savon 3 once the cart has taken 2 of its 5,
// Coupe 0.
TEST_F(EcranVentes, TheFirstPageListsSellableProductsByStockWithTheCartsFigures)
{
    const qint64 savon = produit("Savon", "111", 5);
    produit("Riz", "222", 40, {{"devise", "USD"}, {"pv", 12.5}});
    produit("Gobelets", "333", 90, {{"nature", "Consommable"}});
    produit("Ancien", "444", 70, {{"status", "1"}});
    produit("Coupe", "555", 0, {{"nature", "Service"}});
    // Added before the screen opens, so the figures below come from the first load and not from a
    // tap.
    Panier::ajouter(fiche(savon), 2, ctx(), droits());
    auto* e = ouvrir();
    EXPECT_EQ(noms(e), (QStringList{"Riz", "Savon", "Coupe"}));
    EXPECT_DOUBLE_EQ(e->_statsFor(savon).totalCount, 2);
    EXPECT_EQ(e->nombreLignes(), 1);
    EXPECT_EQ(trouver<QLabel>(e, "badgePanier")->text(), "1");
    // Two units at 1000 each; the button has a heading and then one line per currency.
    EXPECT_EQ(e->lignesTotaux(), (QStringList{"Valider le total", fr("2 000,00") + "FC"}));
    EXPECT_EQ(e->titre()->text(), "Ventes");
    EXPECT_EQ(trouver<QLabel>(e, "sousTitreVentes")->text(), "2026-03-05");
    // A tile tells what it shows to screen readers: stock for goods, none for a service.
    const auto* m = e->liste()->model();
    EXPECT_EQ(m->index(1, 0).data(Qt::AccessibleTextRole).toString(), "Savon — 111 — Stock: 3.00 — 1000.00FC — Vendu: 2.00");
    // A product that is not in the cart has no "Vendu" part either.
    EXPECT_EQ(m->index(2, 0).data(Qt::AccessibleTextRole).toString(), "Coupe — 555 — 1000.00FC");
    // Three products do not fill a first page of twenty, so there is nothing more to load.
    EXPECT_FALSE(e->encoreDesPages());
}

TEST_F(EcranVentes, TheHealthSectorsCallTheScreenReception)
{
    for (const char* s : {"HOPITAL", "CENTRE DE SANTE", "CLINIQUE", "CABINET MEDICAL", "BOUTIQUE"}) {
        // The title is compared on a new screen for each sector, with the preference set before it
        // opens. BOUTIQUE is the control case that keeps the ordinary title.
        prefs().setString("secteur", s);
        auto* e = ouvrir();
        EXPECT_EQ(e->titre()->text(), QString(s) == "BOUTIQUE" ? "Ventes" : "Réception") << s;
        fenetre->nav->pop();
    }
}

TEST_F(EcranVentes, ATapAddsToTheCartAndTheFiguresFollowWithoutReloading)
{
    // The tax is a percentage and the discount an amount per unit: 1000 plus 100 of tax less 20
    // gives the 1080 on the button. The product's own figures keep the discount apart, hence 20
    // and 1100.
    const qint64 id = produit("Savon", "111", 5, {{"tva", 10.0}, {"remise", 20.0}});
    auto* e = ouvrir();
    cliquerTuile(e, "Savon");
    // The count shows that the add took effect, and !occupe() that the screen has finished, before
    // the stock is read and the next tap is sent.
    ASSERT_TRUE(attendreQue([&] { return e->nombreLignes() == 1 && !e->occupe(); }));
    EXPECT_DOUBLE_EQ(stock(id), 4);
    // The listed row has to follow the stock from 5 to 4 although the test asks for no reload.
    EXPECT_DOUBLE_EQ(e->produitsAffiches().value(0).value("qte").toDouble(), 4);
    EXPECT_EQ(e->lignesTotaux().value(1), fr("1 080,00") + "FC");
    EXPECT_EQ(e->_statsFor(id), (ChiffresProduit{1, 20, 1100}));
    // The second tap grows the same line; the count stays.
    cliquerTuile(e, "Savon");
    ASSERT_TRUE(attendreQue([&] { return e->_statsFor(id).totalCount == 2 && !e->occupe(); }));
    EXPECT_EQ(lignesDe(id).size(), 1);
    EXPECT_EQ(e->nombreLignes(), 1);
    EXPECT_EQ(e->lignesTotaux().value(1), fr("2 160,00") + "FC");

    // Changed while the screen is open, so the step has to be read at the tap and not at the
    // start. The exact comparison with 2.25 is sound because 2 and 0.25 both have exact binary
    // values.
    prefs().setString("quantite_vente", "zero25");
    cliquerTuile(e, "Savon");
    ASSERT_TRUE(attendreQue([&] { return e->_statsFor(id).totalCount == 2.25; }));
}

TEST_F(EcranVentes, WithExpiryManagementATapDrawsTheEarliestLotsFirst)
{
    prefs().setString("gerer_les_produits_avec_date_expiration", "oui");
    const qint64 id = produit("Sirop", "321", 12);
    // The two lots, 2 and 10 units, add up to the product's stock of 12. Lot A expires first, so
    // it has to be used up before lot B is touched.
    mouvement("321", "Entree", 2, {{"numero_lot", "A"}, {"date_expiration", "2026-04-01"}});
    mouvement("321", "Entree", 10, {{"numero_lot", "B"}, {"date_expiration", "2026-09-01"}});
    auto* e = ouvrir();
    cliquerTuile(e, "Sirop");
    ASSERT_TRUE(attendreQue([&] { return e->nombreLignes() == 1 && !e->occupe(); }));
    const Lignes l = lignesDe(id);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("numero_lot").toString(), "A");
    // The second tap is sent without waiting for the first, so a tap that arrives during an add
    // must still count. The total of 3 splits into 2 from lot A, now used up, and 1 from lot B.
    cliquerTuile(e, "Sirop");
    cliquerTuile(e, "Sirop");
    ASSERT_TRUE(attendreQue([&] { return e->_statsFor(id).totalCount == 3 && !e->occupe(); }));
    const Lignes apres = lignesDe(id);
    ASSERT_EQ(apres.size(), 2);
    EXPECT_EQ(apres[0].value("numero_lot").toString(), "A");
    EXPECT_DOUBLE_EQ(apres[0].value("qte").toDouble(), 2);
    EXPECT_EQ(apres[1].value("numero_lot").toString(), "B");
    EXPECT_EQ(apres[1].value("date_expiration").toString(), "2026-09-01");
    EXPECT_DOUBLE_EQ(apres[1].value("qte").toDouble(), 1);
    // Two lines of one product still count as one: this figure follows products, not rows of the
    // cart.
    EXPECT_EQ(e->nombreLignes(), 1);
}

TEST_F(EcranVentes, AnEmptyStockRefusesTheTapUnlessASwitchAllowsIt)
{
    struct Cas {
        const char* sansStock;
        const char* insuffisant;
        bool ajoute;
    };
    // With both switches off the tap is refused; either one alone is enough to allow it.
    const Cas cas[] = {{"non", "non", false}, {"oui", "non", true}, {"non", "oui", true}};
    int n = 0;
    for (const Cas& c : cas) {
        prefs().setString("vendre_sans_stock", c.sansStock);
        prefs().setString("vente_stock_insuffisant", c.insuffisant);
        const QString nom = QString("Vide %1").arg(++n);
        // A new name and barcode for each case keep earlier lines out of the count. The third case
        // starts at -2, so its switch must also allow a sale from a stock that is already
        // negative.
        const qint64 id = produit(nom, QString("90%1").arg(n), n == 3 ? -2 : 0);
        auto* e = ouvrir();
        cliquerTuile(e, nom);
        if (c.ajoute) {
            EXPECT_TRUE(attendreQue([&] { return lignesDe(id).size() == 1; })) << n;
        } else {
            EXPECT_TRUE(attendreQue([&] { return fenetre->aAffiche("Quantité insuffisante dans le stock"); })) << n;
            // An absence cannot be waited for as a condition, so a short pause gives a late write
            // the time to show up.
            patienter(50);
            EXPECT_TRUE(lignesDe(id).isEmpty());
        }
        fenetre->nav->pop();
    }
}

TEST_F(EcranVentes, WithTheSawmillSwitchATapOnTimberAddsNothingAndSaysNothing)
{
    struct Cas {
        const char* scierie;
        const char* nature;
        bool ajoute;
    };
    // Only the switch and the nature "Bois" together block the tap. The other cases change one of
    // the two, to show that neither blocks it alone.
    const Cas cas[] = {{"oui", "Bois", false}, {"oui", "Service", true}, {"oui", "Produit", true}, {"non", "Bois", true}};
    int n = 0;
    for (const Cas& c : cas) {
        prefs().setString("scillage_bois", c.scierie);
        const QString nom = QString("Planche %1").arg(++n);
        const qint64 id = produit(nom, QString("95%1").arg(n), 10, {{"nature", c.nature}});
        auto* e = ouvrir();
        // The tap is sent after loading has ended, so that a tap without effect can be put down to
        // the switch and not to a list still being filled.
        ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
        cliquerTuile(e, nom);
        if (c.ajoute) {
            EXPECT_TRUE(attendreQue([&] { return lignesDe(id).size() == 1 && !e->occupe(); })) << n;
        } else {
            // The refusal is silent, so there is no message to wait for; the pause is longer than
            // the one used where a message marks the refusal.
            patienter(300);
            EXPECT_TRUE(lignesDe(id).isEmpty()) << n;
            EXPECT_TRUE(fenetre->messages().isEmpty()) << fenetre->messages().join(" | ").toStdString();
            EXPECT_EQ(e->nombreLignes(), 0);
        }
        fenetre->nav->pop();
    }
}

TEST_F(EcranVentes, TheSearchWaitsForTheLastKeyRanksNamesFirstAndTakesAScannedCode)
{
    // Stocks are chosen against the expected ranking: by stock alone Lessive with 9 would come
    // first. For "sav" the order is a name that starts with it, then a barcode that starts with
    // it, then a name that contains it.
    produit("Savon bleu", "5001", 5);
    produit("Lessive", "SAV-77", 9);
    produit("Grand savon", "5003", 8);
    produit("Riz", "6001", 30);
    auto* e = ouvrir();
    QTest::keyClicks(e->recherche(), "sa");
    QTest::keyClicks(e->recherche(), "v");
    EXPECT_EQ(noms(e).size(), 4);   // nothing before the delay
    // The count alone would not prove that the search is over, so the search mode and the end of
    // loading are waited for too.
    ASSERT_TRUE(attendreQue([&] { return e->modeRecherche() && !e->chargement() && noms(e).size() == 3; }));
    EXPECT_EQ(noms(e), (QStringList{"Savon bleu", "Lessive", "Grand savon"}));

    // A wedge scanner types the code and Enter: searched at once, the wait for the last key
    // given up.
    QTimer* delai = nullptr;
    // The timer is recognised by its traits: a direct child, single shot, with the search delay as
    // its interval. Another timer of the same kind on the screen would make this choice ambiguous,
    // since the last match is kept.
    for (QTimer* t : e->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (t->isSingleShot() && t->interval() == VentesScreen::delaiRechercheMs) delai = t;
    ASSERT_NE(delai, nullptr);
    e->recherche()->clear();
    QTest::keyClicks(e->recherche(), "6001");
    // Proves that typing started the delay; without this check, finding it inactive after Enter
    // would say nothing.
    EXPECT_TRUE(delai->isActive());
    QTest::keyClick(e->recherche(), Qt::Key_Return);
    EXPECT_FALSE(delai->isActive());
    ASSERT_TRUE(attendreQue([&] { return noms(e) == QStringList{"Riz"}; }));

    e->recherche()->setText("zzz");
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(e, "messageListe")->isVisible(); }));
    EXPECT_EQ(trouver<QLabel>(e, "messageListe")->text(), "Aucun produit ne correspond à votre recherche.");
    e->recherche()->clear();
    // Emptying the field leaves search mode and brings back the full list without Enter.
    ASSERT_TRUE(attendreQue([&] { return !e->modeRecherche() && noms(e).size() == 4; }));
}

TEST_F(EcranVentes, PagesOfTwentyLoadWhenTheListIsScrolledToItsEnd)
{
    // Stock falls as the number rises, from 100 to 56, so the order by stock is also the order of
    // the names and the last row loaded must be "Produit 44". The 45 products make pages of 20, 20
    // and 5.
    for (int i = 0; i < 45; ++i) produit(QString("Produit %1").arg(i, 2, 10, QChar('0')), QString("B%1").arg(i), 100 - i);
    auto* e = ouvrir();
    EXPECT_EQ(e->tousLesProduits().size(), 20);
    EXPECT_EQ(trouver<QLabel>(e, "piedListe")->text(), "Plus de données");
    e->liste()->scrollToBottom();
    ASSERT_TRUE(attendreQue([&] { return e->tousLesProduits().size() == 40; }));
    // The list has grown, so its end has moved and a new scroll is needed to ask for the third
    // page.
    e->liste()->scrollToBottom();
    // The third page brings 5 rows instead of 20, which is how the screen can tell that it was the
    // last.
    ASSERT_TRUE(attendreQue([&] { return e->tousLesProduits().size() == 45 && !e->encoreDesPages(); }));
    EXPECT_EQ(e->tousLesProduits().last().value("produit").toString(), "Produit 44");
}

TEST_F(EcranVentes, AProductRefreshPatchesLoadedRowsInPlaceAndDropsDeletedOnes)
{
    produit("Savon", "111", 5);
    produit("Riz", "222", 40);
    auto* e = ouvrir();
    // Rows are matched by barcode. 222 is loaded and takes the new name, price and stock; 111
    // comes back with status 1 and leaves the list; 999 was not loaded and must not be added by a
    // patch.
    e->_patcherListes({{{"barcode", "222"}, {"qte", 38.0}, {"pv", 1500.0}, {"pa", 900.0}, {"produit", "Riz long"}, {"status", "0"}},
                       {{"barcode", "111"}, {"qte", 5.0}, {"pv", 1000.0}, {"pa", 600.0}, {"status", "1"}},
                       {{"barcode", "999"}, {"qte", 1.0}, {"pv", 1.0}, {"pa", 1.0}, {"produit", "Jamais chargé"}, {"status", "0"}}});
    EXPECT_EQ(noms(e), (QStringList{"Riz long"}));
    // The loaded list is checked as well as the displayed one, because a deleted row left there
    // could come back on screen.
    EXPECT_EQ(e->tousLesProduits().size(), 1);
    EXPECT_DOUBLE_EQ(e->produitsAffiches().value(0).value("pv").toDouble(), 1500);
    EXPECT_DOUBLE_EQ(e->produitsAffiches().value(0).value("qte").toDouble(), 38);
}

TEST_F(EcranVentes, TheCartSheetListsTotalsPerCurrencyAndRemovesALineAfterConfirmation)
{
    const qint64 savon = produit("Savon", "111", 5);
    const qint64 riz = produit("Riz", "222", 40, {{"devise", "USD"}, {"pv", 12.5}});
    // Two currencies on purpose, since their sums must stay apart: 2 x 1000 in FC and 4 x 12.5 =
    // 50 in USD.
    Panier::ajouter(fiche(savon), 2, ctx(), droits());
    Panier::ajouter(fiche(riz), 4, ctx(), droits());
    auto* e = ouvrir();
    cliquer(e, "boutonPanier");
    FeuillePanier* f = nullptr;
    // The sheet opens asynchronously; the condition stores the pointer as soon as it is found, so
    // f is valid once the assertion has passed.
    ASSERT_TRUE(attendreQue([&] { return (f = fenetre->superpose<FeuillePanier>("feuillePanier")) != nullptr; }));
    EXPECT_EQ(f->table()->rowCount(), 2);
    EXPECT_EQ(f->table()->item(0, 1)->text(), "Savon");
    EXPECT_EQ(f->table()->item(0, 2)->text(), "2.000");
    EXPECT_EQ(f->table()->item(1, 4)->text(), "50.00");
    EXPECT_EQ(f->textesTotaux(), (QStringList{"FC " + fr("2 000,00"), "USD 50,00"}));

    // "Annuler" keeps everything.
    f->table()->selectRow(1);
    cliquer(f, "supprimerLigne");
    QWidget* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue("confirmerSuppression")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(d, "texteSuppression")->text(), "Supprimer \"Riz\" ?");
    cliquer(d, "annuler");
    patienter(50);
    EXPECT_EQ(f->table()->rowCount(), 2);

    // No new selection is made: the row chosen before "Annuler" has to be still selected.
    cliquer(f, "supprimerLigne");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue("confirmerSuppression")) != nullptr; }));
    cliquer(d, "supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->table()->rowCount() == 1; }));
    EXPECT_EQ(f->textesTotaux(), (QStringList{"FC " + fr("2 000,00")}));
    EXPECT_TRUE(lignesDe(riz).isEmpty());
    // Removing the line gives its 4 units back to the stock.
    EXPECT_DOUBLE_EQ(stock(riz), 40);
    EXPECT_EQ(e->nombreLignes(), 1);
    EXPECT_DOUBLE_EQ(e->_statsFor(riz).totalCount, 0);
    // The validate button keeps the emptied currency at zero until the next load.
    EXPECT_EQ(e->lignesTotaux(), (QStringList{"Valider le total", fr("2 000,00") + "FC", "0,00USD"}));

    // A tap on a name searches its barcode and closes the sheet.
    f->table()->cellClicked(0, 1);
    // The signal is emitted directly, so no mouse position is involved. The field receives the
    // barcode of the row and not the name that was tapped.
    EXPECT_EQ(e->recherche()->text(), "111");
    EXPECT_TRUE(attendreQue([&] { return fenetre->superpose<FeuillePanier>("feuillePanier") == nullptr; }));
}

TEST_F(EcranVentes, TheLineEditorRewritesTheProductsLineAndTheFigures)
{
    const qint64 id = produit("Eau", "777", 100, {{"qte_par_gros", 12.0}, {"prix_gros", 10000.0}});
    Panier::ajouter(fiche(id), 2, ctx(), droits());
    prefs().setString("modifier_vente", "oui");
    auto* e = ouvrir();
    // The last argument aims at the tile's button, which opens the editor, instead of the square,
    // which adds at once.
    cliquerTuile(e, "Eau", true);
    ModifyProductDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<ModifyProductDialog>("ModifyProductDialog")) != nullptr; }));
    // The editor starts from the quantity in the cart, not from 1.
    EXPECT_EQ(d->champQuantite()->text(), "2.0");
    ASSERT_NE(d->caseGros(), nullptr);
    d->caseGros()->setChecked(true);
    // Ticking the wholesale box replaces the unit price with the product's pack price.
    EXPECT_EQ(d->champPrix()->text(), "10000.0");
    saisir(d, "qte", "3");
    cliquer(d, "valider");
    // Three packs of 12 replace the 2 units instead of being added to them, so the count is 36.
    // The amount is 3 x 10000 and the stock left is 100 - 36 = 64.
    ASSERT_TRUE(attendreQue([&] { return e->_statsFor(id).totalCount == 36 && !e->occupe(); }));
    const QVariantMap l = lignesDe(id).value(0);
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 36);
    EXPECT_EQ(l.value("unite_vente").toString(), "gros");
    EXPECT_EQ(e->lignesTotaux().value(1), fr("30 000,00") + "FC");
    EXPECT_DOUBLE_EQ(e->produitsAffiches().value(0).value("qte").toDouble(), 64);

    // Zero takes the product out of the cart.
    cliquerTuile(e, "Eau", true);
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<ModifyProductDialog>("ModifyProductDialog")) != nullptr; }));
    saisir(d, "qte", "0");
    cliquer(d, "valider");
    ASSERT_TRUE(attendreQue([&] { return e->nombreLignes() == 0 && !e->occupe(); }));
    EXPECT_TRUE(lignesDe(id).isEmpty());
}

TEST_F(EcranVentes, SellingByAmountOpensTheSheetAndAddsTheQuantityItBuys)
{
    // Tax and discount are chosen to cancel out: 16 % of 1000 is 160, the same as the discount, so
    // a unit costs 1000 and an amount of 2500 buys 2.5 units.
    const qint64 id = produit("Carburant", "888", 100, {{"pv", 1000.0}, {"tva", 16.0}, {"remise", 160.0}});
    auto* e = ouvrir();
    // The mode is switched on through the menu and not by writing the preference, so that both the
    // stored value and the message shown to the cashier are checked.
    entreeMenu(e, "menuVentes", "toggle_vente_par_total");
    EXPECT_EQ(prefs().texte("vente_par_total"), "oui");
    EXPECT_TRUE(fenetre->aAffiche("Vente par total activée : touchez un produit puis saisissez le montant."));
    cliquerTuile(e, "Carburant");
    VenteParTotalSheet* f = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (f = fenetre->superpose<VenteParTotalSheet>("VenteParTotalSheet")) != nullptr; }));
    for (const char* k : {"2", "5", "0", "0"}) cliquer(f, QString("touche_") + k);
    EXPECT_EQ(trouver<QLabel>(f, "banniere")->text(), "≈ 2.500 unité(s)");
    cliquer(f, "ajouterMontant");
    ASSERT_TRUE(attendreQue([&] { return e->_statsFor(id).totalCount == 2.5 && !e->occupe(); }));
    const QVariantMap l = lignesDe(id).value(0);
    // The line's amount with tax, less its discount, is the amount typed.
    EXPECT_NEAR(l.value("tot_pv").toDouble() + l.value("tva").toDouble() - l.value("remise").toDouble(), 2500, 1e-6);
}

TEST_F(EcranVentes, ScreensOfOtherAreasOpenByNameOrTheScreenSaysTheyAreMissing)
{
    produit("Savon", "111", 5);
    auto* e = ouvrir();
    struct Cas {
        const char* nom;
        std::function<void()> action;
        const char* absent;
    };
    // Each case pairs a registered screen name with the action that should open it and the message
    // expected if that name is not registered. The test therefore holds whether or not the screen
    // is part of the build.
    const Cas cas[] = {
        {"AppercuVentes", [&] { cliquer(e, "validerTotal"); }, "L'aperçu des ventes n'est pas encore disponible sur ce poste."},
        {"CaisseScreen", [&] { entreeMenu(e, "menuVentes", "Ventes avec Codes-barres"); },
         "La caisse avec codes-barres n'est pas encore disponible sur ce poste."},
    };
    for (const Cas& c : cas) {
        c.action();
        if (ecranDisponible(c.nom)) {
            EXPECT_TRUE(attendreQue([&] { return fenetre->route() == c.nom; })) << c.nom;
            // Returns to the sales screen, because the next action looks for its button or menu
            // there.
            fenetre->nav->pop();
        } else {
            EXPECT_TRUE(attendreQue([&] { return fenetre->aAffiche(c.absent); })) << c.nom;
            EXPECT_EQ(fenetre->courant(), e);
        }
    }
}

TEST_F(EcranVentes, ALocalNetworkDeviceLeavesForItsTill)
{
    prefs().setString("reseau_local_serveur", "oui");
    prefs().setString("reseau_local", "oui");
    // ouvrir is not used here because this screen may hand over to another one before it has
    // started.
    auto* e = new VentesScreen;
    // Becomes null if the navigator deletes the screen, so the wait below can test it where the
    // bare pointer could dangle.
    QPointer<VentesScreen> garde(e);
    fenetre->nav->push(e);
    if (ecranDisponible("VentesServeurScreen")) {
        EXPECT_TRUE(attendreQue([&] { return fenetre->route() == "VentesServeurScreen"; }));
    } else {
        EXPECT_TRUE(attendreQue([&] { return fenetre->aAffiche("La caisse du poste serveur n'est pas encore disponible sur ce poste."); }));
        // Without a till to go to, the screen has to carry on with its normal start after the
        // message.
        EXPECT_TRUE(attendreQue([&] { return garde && garde->demarre(); }));
    }
}

// ---- Online ---------------------------------------------------------------------------------

class EcranVentesEnLigne : public EcranVentes {
protected:
    void SetUp() override
    {
        EcranVentes::SetUp();
        // Set before a test opens its screen, since the screen has to start in online mode.
        prefs().setString("internet_only", "oui");
        serveur().garderRequetes(200);
    }
    qint64 produitServeur(const QString& nom, const QString& bc, double report, const QString& nature = "Produit")
    {
        // Writes straight into the server's table, with the same value as current quantity and as
        // opening figure, and without tax or discount so that amounts stay easy to check. The id
        // is read back as the highest one, which holds as long as nothing else inserts in between.
        auto& db = demo::stock::base(serveur());
        db.execute("INSERT INTO srv_produits (produit, barcode, pa, pv, qte, report, idm, id_suc, status, nature, devise, tva, remise) "
                   "VALUES (?, ?, 600, 1000, ?, ?, ?, ?, '0', ?, 'FC', 0, 0)",
                   {nom, bc, report, report, idm, idsuc, nature});
        return db.scalaire("SELECT MAX(id) FROM srv_produits").toLongLong();
    }
    Lignes lignesServeur()
    {
        // The lines of the open cart, oldest first, so index 0 is the first one added.
        return demo::ventes::base(serveur()).query("SELECT * FROM srv_ventes WHERE status = '3' ORDER BY id");
    }
};

TEST_F(EcranVentesEnLigne, TheCartIsBuiltEditedAndEmptiedOnTheServer)
{
    const qint64 id = produitServeur("Savon", "111", 10);
    produitServeur("Riz", "222", 50);
    auto* e = ouvrir();
    EXPECT_EQ(noms(e), (QStringList{"Riz", "Savon"}));
    cliquerTuile(e, "Savon");
    ASSERT_TRUE(attendreQue([&] { return e->nombreLignes() == 1 && !e->occupe(); }));
    Lignes l = lignesServeur();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("facture").toString(), "7");
    EXPECT_DOUBLE_EQ(l[0].value("qte").toDouble(), 1);
    // Savon is at index 1 because Riz has more stock; one unit sold takes its displayed 10 down to
    // 9.
    EXPECT_DOUBLE_EQ(e->produitsAffiches().value(1).value("qte").toDouble(), 9);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 0);   // nothing written locally

    // The same row key sent again (a retry after a time-out) is stored once.
    const auto envoi = serveur().requetesVers("/zolt/mob/api_ventes.php");
    // The list was copied before the loop, so the requests sent again here are not walked in turn.
    // The row data, with its key, goes out unchanged; only the fields around it are rebuilt.
    for (const auto& r : envoi)
        if (r.champ("action") == "add_vente") {
            const ReponseApi rep = attendre(ApiHttp::postUnique(
                "/zolt/mob/api_ventes.php", champsDe("action", QString("add_vente"), "idm", idm, "id_suc", idsuc, "data", r.champ("data")),
                std::chrono::seconds(5)));
            // The repeat must be answered as a success, or a client that retries would report a
            // failure for a line that is stored.
            EXPECT_TRUE(rep.succes()) << rep.corps.toStdString();
        }
    EXPECT_EQ(lignesServeur().size(), 1);

    cliquerTuile(e, "Savon", true);
    ModifyProductDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<ModifyProductDialog>("ModifyProductDialog")) != nullptr; }));
    saisir(d, "qte", "4");
    cliquer(d, "valider");
    // The editor sets the quantity: 4 replaces the 1 in the cart, so the amount is 4 x 1000 and
    // the displayed stock 10 - 4 = 6.
    ASSERT_TRUE(attendreQue([&] { return e->_statsFor(id).totalCount == 4 && !e->occupe(); }));
    EXPECT_DOUBLE_EQ(lignesServeur().value(0).value("qte").toDouble(), 4);
    EXPECT_EQ(e->lignesTotaux().value(1), fr("4 000,00") + "FC");
    EXPECT_DOUBLE_EQ(e->produitsAffiches().value(1).value("qte").toDouble(), 6);

    cliquer(e, "boutonPanier");
    FeuillePanier* f = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (f = fenetre->superpose<FeuillePanier>("feuillePanier")) != nullptr; }));
    ASSERT_EQ(f->table()->rowCount(), 1);
    // The test selects no row, so the button has to work on the only line by itself.
    cliquer(f, "supprimerLigne");
    QWidget* c = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (c = dialogue("confirmerSuppression")) != nullptr; }));
    cliquer(c, "supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->table()->rowCount() == 0; }));
    EXPECT_TRUE(lignesServeur().isEmpty());
    EXPECT_EQ(e->nombreLignes(), 0);
    EXPECT_DOUBLE_EQ(e->produitsAffiches().value(1).value("qte").toDouble(), 10);
}

TEST_F(EcranVentesEnLigne, AServerRefusalIsShownAndChangesNoFigure)
{
    produitServeur("Savon", "111", 10);
    auto* e = ouvrir();
    // Forced only once the screen is open, so the start succeeds and the refusal falls on the add
    // alone.
    serveur().forcer("/zolt/mob/api_ventes.php", demo::Reponse::erreur("Caisse fermée"));
    cliquerTuile(e, "Savon");
    ASSERT_TRUE(attendreQue([&] { return fenetre->aAffiche("Erreur: Caisse fermée"); }));
    EXPECT_EQ(e->nombreLignes(), 0);
    EXPECT_TRUE(e->totaux().isEmpty());
    serveur().nePlusForcer("/zolt/mob/api_ventes.php");
}

// A stock change refreshes the server's products into the local copy; past its first page the
// screen is handed only the figures of the products it shows, and shows the server's new ones.
TEST_F(EcranVentesEnLigne, AFreshCopyOfALargeCatalogueShowsTheServersNewFiguresOfTheListedProducts)
{
    produitServeur("Savon", "111", 10);
    produitServeur("Riz", "222", 50);
    produitServeur("Sel", "333", 20);
    auto* e = ouvrir();
    ASSERT_EQ(noms(e), (QStringList{"Riz", "Sel", "Savon"}));

    QList<QJsonObject> catalogue;
    // The 3000 filler rows make the catalogue large and none of them may reach the screen. Sel is
    // left out of it, so its figures must stay as they are.
    for (int i = 0; i < 3000; ++i)
        catalogue << QJsonObject{{"iu", QString("PR%1").arg(i)}, {"barcode", QString("P%1").arg(i)}, {"produit", QString("Article %1").arg(i)},
                                 {"qte", 3}, {"pa", 1}, {"pv", 2}, {"nature", "Produit"}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc}};
    catalogue << QJsonObject{{"iu", "PRS"}, {"barcode", "111"}, {"produit", "Savon noir"}, {"qte", 7}, {"pa", 650}, {"pv", 1200},
                             {"nature", "Produit"}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc}}
              << QJsonObject{{"iu", "PRR"}, {"barcode", "222"}, {"produit", "Riz"}, {"qte", 45}, {"pa", 600}, {"pv", 1100},
                             {"nature", "Produit"}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc}};
    demo::stockerLignes(serveur(), "produits", idm, catalogue);
    // The recorded refresh is forgotten and the service reset before the signal is sent, so that
    // the refresh it sets off takes the whole new catalogue.
    prefs().remove(MirrorService::cleMaj(idm, idsuc));
    MirrorService::instance().reinitialiser();
    PushService::stockSignal().incrementer();

    // The new stocks, 45, 20 and 7, keep the same order; the changed name shows that the row with
    // barcode 111 was updated in place.
    ASSERT_TRUE(attendreQue([&] { return noms(e) == QStringList{"Riz", "Sel", "Savon noir"}; }));
    const Lignes l = e->produitsAffiches();
    EXPECT_DOUBLE_EQ(l.value(0).value("qte").toDouble(), 45);
    EXPECT_DOUBLE_EQ(l.value(0).value("pv").toDouble(), 1100);
    EXPECT_DOUBLE_EQ(l.value(1).value("qte").toDouble(), 20);
    EXPECT_DOUBLE_EQ(l.value(2).value("qte").toDouble(), 7);
    EXPECT_DOUBLE_EQ(l.value(2).value("pv").toDouble(), 1200);
    EXPECT_EQ(e->tousLesProduits().size(), 3);
    // The whole catalogue reaches the local copy, 3000 fillers and 2 known products, while the
    // screen keeps its three rows.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE idm = 'M1' AND id_suc = 'S1'").toInt(), 3002);
}
}
