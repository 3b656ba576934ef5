// Subscriber payments through the screen, locally and online: the payer in cash, the allocation
// receipt, the bill of unpaid prestations, the payments sheet with reprint and exact deletion.
#include "abonnes/abonnes_service_screen.h"
#include "abonnes/api_abonnes.h"
#include "abonnes/imprimer_prestation_abonne.h"
#include "components/registre_ecrans.h"
#include "outils_abonnes.h"
#include "pilotage_ecrans.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/service_locator.h"
#include <QDialog>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

// Reads typed payment texts into amounts, then pays, reprints, deletes and bills through the
// subscribers screen, with the local database and with the demo server. The fixture stores one
// subscriber, opens the screen in a window and pays through the real payment dialog. A payment or
// a bill ends on the receipt route, which a test reads and then pops before it goes back to the
// screen beneath. Results are polled for, because a write or a refresh may end after the click
// that started it.
TEST(MontantsTapes, ReadAsTheCashierTypesThem)
{
    // Groups of three with spaces, one decimal mark, the currency's cents; an empty field pays
    // nothing; anything else pays nothing either and says why.
    const QList<std::pair<QString, std::optional<double>>> cas{{"1 500", 1500},
                                                               {"12,5", 12.5},
                                                               {"12.5", 12.5},
                                                               {"", 0},
                                                               {QString::fromUtf8("2\u202F000"), 2000},
                                                               {"1.500,75", std::nullopt},
                                                               {"1,234.5", std::nullopt},
                                                               {"abc", std::nullopt},
                                                               {"inf", std::nullopt},
                                                               {"1e308", std::nullopt},
                                                               {"-5", std::nullopt},
                                                               {"12.505", std::nullopt}};
    for (const auto& [texte, attendu] : cas) {
        const nombres::Saisie lu = RegistreAbonnes::_parseAmount(texte, "USD");
        // An empty text and a refused one both pay nothing, so the table keeps them apart: ""
        // expects an accepted reading of 0, while "abc" expects a refused reading that carries a
        // reason.
        EXPECT_EQ(bool(lu), attendu.has_value()) << texte.toStdString();
        if (attendu) EXPECT_DOUBLE_EQ(lu.valeur, *attendu) << texte.toStdString();
        else EXPECT_FALSE(lu.erreur.isEmpty()) << texte.toStdString();
    }
    // The same kind of text is accepted for USD ("12,5" gives 12.5), so the refusal here depends
    // on the currency passed in, not on the text alone.
    EXPECT_FALSE(RegistreAbonnes::_parseAmount("1500,5", "XAF")) << "a currency without cents";
    // A whole amount is written without decimals and one with cents gets two of them after a
    // point, with no grouping space in 1500.
    EXPECT_EQ(RegistreAbonnes::_plain(1500), "1500");
    EXPECT_EQ(RegistreAbonnes::_plain(12.5), "12.50");
}

// The parameter is the mode: true works online against the demo server, false on the local
// database. The test bodies do not branch on it, so both modes must give the same messages, totals
// and receipts.
class PaiementsEcran : public AvecFenetre, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AvecFenetre::SetUp();
        preparer({{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Lubo"}, {"devise", "FC"}, {"role", "Admin"}});
        // Set before the screen is created, so the screen starts in the mode under test.
        prefs().setString("internet_only", GetParam() ? "oui" : "non");
        // The subscriber goes where the mode keeps its rows: through the API online, straight into
        // the local table otherwise. Both branches use the same iu, which the tests later pass to
        // _pendingTotalText.
        if (GetParam())
            attendre(abonnes::ApiAbonnes::appeler(abonnes::cheminApiAbonnes, "add_abonne",
                                                  champsDe(QStringLiteral("iu"), QStringLiteral("111111111111"), QStringLiteral("nom"), QStringLiteral("Mwamba")),
                                                  std::chrono::seconds(15), abonnes::ApiAbonnes::Genre::Ecriture));
        else
            db.insert("abonnes_service", {{"nom", "Mwamba"}, {"iu", "111111111111"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    // Returns once the screen reports itself ready, since mwamba() reads the loaded list straight
    // away. The window is held by f, so the returned pointer is only good while that window lives.
    AbonnesServiceScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = qobject_cast<AbonnesServiceScreen*>(creerEcran("AbonnesServiceScreen"));
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->pret(); }));
        return e;
    }
    // Takes the first loaded subscriber, which is right only while SetUp stores a single one. The
    // record is built again at each call.
    QVariantMap mwamba(AbonnesServiceScreen* e) { return e->registre().fiche(e->registre().tous.value(0)); }
    // Pays in USD and leaves the receipt on top, so the caller has to pop it. A failed ASSERT in
    // here ends this helper but not the test that called it.
    void payer(AbonnesServiceScreen* e, const QString& usd)
    {
        QDialog* d = attendre(e->_showPayer(mwamba(e)));
        ASSERT_NE(d, nullptr);
        saisir(d, "montant_USD", usd);
        cliquer(d, "boutonEnregistrerPaiement");
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerPrestationAbonne"; }));
    }
    // Null when the screen on top is not a receipt.
    ImprimerPrestationAbonne* recu() { return qobject_cast<ImprimerPrestationAbonne*>(f->courant()); }
};

// Follows one debt through its whole life: 20 USD due, 12 paid leaves 8, 3 paid leaves 5, and
// deleting the payment of 3 brings 8 back.
TEST_P(PaiementsEcran, CashIsAllocatedOldestFirstAndDeletedNewestFirst)
{
    auto* e = ouvrir();
    // With nothing pending there is no dialog to fill: the call gives null and only the message
    // shows.
    EXPECT_EQ(attendre(e->_showPayer(mwamba(e))), nullptr);
    EXPECT_TRUE(f->aAffiche("Aucune prestation à payer."));
    for (const char* jour : {"2026-12-01", "2026-12-02"}) attendre(e->registre()._addPrestation(mwamba(e), jour, "USD", "", 10));
    QDialog* d = attendre(e->_showPayer(mwamba(e)));
    ASSERT_NE(d, nullptr);
    // The field is filled in advance with the whole debt, 10 + 10.
    EXPECT_EQ(trouver<QLineEdit>(d, "montant_USD")->text(), "20");
    saisir(d, "montant_USD", "0");
    cliquer(d, "boutonEnregistrerPaiement");
    EXPECT_TRUE(f->aAffiche("Saisissez un montant à payer."));
    // The refused zero leaves this dialog open, and payer() opens its own.
    d->close();

    payer(e, "12");
    ASSERT_NE(recu(), nullptr);
    EXPECT_EQ(recu()->recu().titre, "FACTURE DE PAIEMENT");
    EXPECT_EQ(recu()->recu().modePaiement, "Cash");
    ASSERT_EQ(recu()->recu().lignes.size(), 2);
    // The 12 covers the prestation of the first day in full (10), and the remaining 2 go to the
    // next one.
    EXPECT_DOUBLE_EQ(recu()->recu().lignes.at(0).value("montant").toDouble(), 10);
    EXPECT_DOUBLE_EQ(recu()->recu().lignes.at(1).value("montant").toDouble(), 2);
    f->nav->pop();
    // The amount text may hold the narrow no-break space U+202F, which is turned into a plain
    // space before the comparison. 20 - 12 leaves 8.
    ASSERT_TRUE(attendreQue([&] { return e->registre()._pendingTotalText("111111111111").replace(QChar(0x202F), ' ') == "8,00 USD"; }));
    payer(e, "3");
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return e->registre()._pendingTotalText("111111111111").replace(QChar(0x202F), ' ') == "5,00 USD"; }));

    // The payments, newest first; the older one cannot go before the newer.
    QDialog* feuille = e->_showPaiements();
    auto* liste = trouver<QListWidget>(feuille, "listePaiements");
    // Waits for the content as well as the count: the 3 USD payment has to be in row 0, because
    // the rows are picked by number below.
    ASSERT_TRUE(attendreQue([&] { return liste->count() == 2 && liste->item(0)->text().contains("3,00 USD"); }));
    EXPECT_EQ(trouver<QLabel>(feuille, "encaisse")->text().replace(QChar(0x202F), ' '), "Encaissé USD : 15,00");
    // Row 1 is the payment of 12. Its last 2 went to the second prestation, which the payment of 3
    // then paid further, so the newer one has to go first.
    liste->setCurrentRow(1);
    cliquer(feuille, "boutonSupprimerPaiement");
    QDialog* c = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (c = dialogue<QDialog>("dialogueSupprimerPaiement")) != nullptr; }));
    cliquer(c, "boutonConfirmerSuppression");
    EXPECT_TRUE(attendreQue([&] {
        return f->aAffiche("Erreur suppression du paiement: Supprimez d'abord le paiement le plus récent de ces prestations.");
    }));
    liste->setCurrentRow(0);
    cliquer(feuille, "boutonReimprimerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerPrestationAbonne"; }));
    // A reprint has its own title; the receipt shown right after paying says FACTURE DE PAIEMENT.
    EXPECT_EQ(recu()->recu().titre, "REÇU DE PAIEMENT");
    EXPECT_EQ(recu()->recu().abonne.value("nom"), "Mwamba");
    f->nav->pop();
    liste->setCurrentRow(0);
    cliquer(feuille, "boutonSupprimerPaiement");
    ASSERT_TRUE(attendreQue([&] { return (c = dialogue<QDialog>("dialogueSupprimerPaiement")) != nullptr; }));
    cliquer(c, "boutonConfirmerSuppression");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Paiement supprimé."); }));
    // Deletion gives back exactly what that payment had covered: 5 + 3 = 8, with the payment of 12
    // untouched.
    ASSERT_TRUE(attendreQue([&] { return e->registre()._pendingTotalText("111111111111").replace(QChar(0x202F), ' ') == "8,00 USD"; }));
    ASSERT_TRUE(attendreQue([&] { return liste->count() == 1; }));
}

// A bill only lists what is owed, and prestations in different currencies share it, one line each.
TEST_P(PaiementsEcran, TheBillListsTheUnpaidPrestations)
{
    auto* e = ouvrir();
    attendre(e->_genererFacture(mwamba(e)));
    EXPECT_TRUE(f->aAffiche("Aucune prestation impayée."));
    attendre(e->registre()._addPrestation(mwamba(e), "2026-12-01", "USD", "", 10));
    attendre(e->registre()._addPrestation(mwamba(e), "2026-12-02", "FC", "", 2500));
    attendre(e->_genererFacture(mwamba(e)));
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerPrestationAbonne"; }));
    EXPECT_EQ(recu()->recu().titre, "FACTURE");
    EXPECT_EQ(recu()->recu().lignes.size(), 2);
    // The operation number of a bill is 12 characters long.
    EXPECT_EQ(recu()->recu().numeroOperation.size(), 12);
}

// Names the two runs EnLigne and Local, so a failure tells its mode.
INSTANTIATE_TEST_SUITE_P(DeuxModes, PaiementsEcran, ::testing::Bool(), [](const auto& i) { return i.param ? "EnLigne" : "Local"; });
}
