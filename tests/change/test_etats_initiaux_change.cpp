// How the exchange desk's screens start and end: their first values before any setting is
// read, and nothing of theirs left running once they are closed.
#include "change/change_services.h"
#include "change/ecrans_change.h"
#include "change/impression_transaction_change.h"
#include "change/solde_caisse_change.h"
#include "outils_change.h"
#include "pilotage_ecrans.h"
#include <QComboBox>
#include <QDateEdit>
#include <QTimer>

using namespace zolt;
using namespace zolt::test;

namespace {

// Checks the two ends of a screen's life at the exchange desk. At the start, getters and widgets
// are read before any preference or load has given them a value; at the end, a page is popped
// while its search timer still runs, and guarded pointers show that page and timer are both gone.
class EtatsInitiauxChange : public ChangeTest {};

TEST_F(EtatsInitiauxChange, QuickExchangeOffersFourCurrenciesFromDollarsToFrancsAtRatesOfOne)
{
    // Removes stored rates, so the ones read below are the screen's own.
    for (const char* k : {"taux_vente", "taux_achat"}) prefs().remove(k);
    auto* e = ouvrirEcran<BureauChangeScreen>();
    for (const char* nom : {"choixProvenance", "choixRestitution"}) {
        auto* c = trouver<QComboBox>(e, nom);
        ASSERT_NE(c, nullptr) << nom;
        QStringList offertes;
        for (int i = 0; i < c->count(); ++i) offertes << c->itemText(i);
        EXPECT_EQ(offertes, QStringList({"USD", "FC", "FCFA", "EURO"})) << nom;
    }
    EXPECT_EQ(trouver<QComboBox>(e, "choixProvenance")->currentText(), "USD");
    EXPECT_EQ(trouver<QComboBox>(e, "choixRestitution")->currentText(), "FC");
    EXPECT_EQ(e->tauxVente(), 1);
    EXPECT_EQ(e->tauxAchat(), 1);
    EXPECT_EQ(e->montantARemettre(), 0);
    EXPECT_TRUE(e->fondsSuffisants());
    EXPECT_EQ(trouver<QDateEdit>(e, "champDate")->date(), QDate(2026, 12, 18));
}

TEST_F(EtatsInitiauxChange, ClosingThePairsScreenWithinTheSearchDelayRunsNoSearch)
{
    f = std::make_unique<Fenetre>(1366, 800);
    // A plain page underneath gives pop() something to return to.
    f->nav->push(new QWidget);
    auto* e = new ChangeServicesPage;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    // QPointer turns null when its object is destroyed, so page and timer can be checked after
    // deletion without touching freed memory.
    QPointer<ChangeServicesPage> garde(e);
    auto* minuterie = e->findChild<QTimer*>();
    ASSERT_NE(minuterie, nullptr);
    QPointer<QTimer> m(minuterie);
    saisir(e, "champRecherche", "usd");
    EXPECT_TRUE(minuterie->isActive()) << "the search waits";
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return !garde; }));
    EXPECT_TRUE(m.isNull()) << "the delay ends with its screen";
    // Keeps events running after the page has gone, so a search left behind would fire within the
    // test.
    patienter(600);
}

TEST_F(EtatsInitiauxChange, LedgerAndReceiptStartEmptyLoadingAndOnTheRoll)
{
    f = std::make_unique<Fenetre>(1366, 800);
    auto* solde = new SoldeCaisseChangePage;
    // Read before the push, so no load has started yet.
    EXPECT_TRUE(solde->soldes().isEmpty());
    EXPECT_EQ(solde->feuille(), nullptr);
    EXPECT_EQ(solde->feuilleHistorique(), nullptr);
    EXPECT_EQ(solde->feuilleRapport(), nullptr);
    f->nav->push(solde);
    ASSERT_TRUE(attendreQue([&] { return !solde->chargement(); }));
    ImpressionTransactionChange recu(QVariantMap{{"iu", "K"}});
    EXPECT_EQ(recu.format(), EcranRecu::Format::thermique);
    EXPECT_FALSE(recu.impressionEnCours());
    // The receipt exists but is never pushed; this leaves time for a print wrongly started by its
    // construction.
    patienter(100);
    EXPECT_FALSE(recu.impressionsLancees()) << "a receipt never shown prints nothing";
}
}
