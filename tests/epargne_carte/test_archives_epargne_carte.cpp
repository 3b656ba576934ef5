// The archived cards: the sheet's count, search and withdrawal period, and the PDF of a closed
// card with the agent of each operation.
#include "epargne_carte/archives_epargne_carte.h"
#include "epargne_carte/carnet_epargne_carte.h"
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "outils_epargne_carte.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

class ArchivesEpargne : public EpargneCarteTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // Sheets count their running work in a static counter, so the wait needs no pointer to
        // one. It comes before the window is destroyed, and is skipped when a test opened no
        // window.
        if (f) attendreQue([] { return ArchivesEpargneCarteSheet::enCours() == 0; }, 20000);
        f.reset();
        EpargneCarteTest::TearDown();
    }
    // A card of that member closed on that day.
    void fermee(const QString& nom, const QString& jour)
    {
        QString m;
        const QString c = membreEtCarte(nom, 500, "FC", &m);
        // Two boxes of 500 bring 1000, of which one stake goes to the fees; the 500 left are what
        // the next line withdraws, and the card is then closed. The helper dates the deposit 18
        // December, so the withdrawal alone carries the day given.
        depot(c, 2);
        attendre(svc().addRetrait(jour, "FC", c, m, nom + " Lea", 500, 500));
    }
    // Goes through the members screen's menu as a user would. The result is null when the sheet
    // did not appear, because a failed EXPECT lets the helper go on; callers therefore assert the
    // pointer before using it.
    ArchivesEpargneCarteSheet* ouvrir(MembresEpargneCarteScreen** ecran = nullptr)
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new MembresEpargneCarteScreen;
        if (ecran) *ecran = e;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([&] { return e->demarre(); }));
        entreeMenu(e, "menuMembres", "Cartes archivées");
        EXPECT_TRUE(attendreQue([&] { return f->superpose<ArchivesEpargneCarteSheet>("ArchivesEpargneCarteSheet") != nullptr; }));
        auto* a = f->superpose<ArchivesEpargneCarteSheet>("ArchivesEpargneCarteSheet");
        if (a) EXPECT_TRUE(attendreQue([&] { return a->demarre() && !a->chargement(); }));
        return a;
    }
};

TEST_F(ArchivesEpargne, ClosedCardsAreCountedSearchedAndFilteredByTheirWithdrawalDay)
{
    fermee("Kasa", "2026-12-10");
    fermee("Bola", "2026-11-02");
    // This card has no withdrawal, so it stays active and must not enter the count of two.
    membreEtCarte("Actif");
    auto* a = ouvrir();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(trouver<QLabel>(a, "titreFeuille")->text(), "Cartes archivées (2)");
    // Kasa, withdrawn on 10 December, is listed ahead of Bola, withdrawn on 2 November.
    EXPECT_EQ(a->cartes().value(0).value("membre").toString(), "Kasa Lea");
    // Typed in lower case to show that the search finds "Bola Lea" whatever the case.
    saisir(a, "rechercheArchives", "bola");
    cliquer(a, "lancerRechercheArchives");
    ASSERT_TRUE(attendreQue([&] { return !a->chargement() && a->cartes().size() == 1; }));
    saisir(a, "rechercheArchives", "");
    // Kasa's withdrawal falls on the last day of the period, so keeping that card requires the end
    // date to be included; Bola's, in November, is left out.
    a->setPeriode(QPair<QDate, QDate>(QDate(2026, 12, 1), QDate(2026, 12, 10)));
    ASSERT_TRUE(attendreQue([&] { return !a->chargement() && a->cartes().size() == 1; }));
    EXPECT_EQ(trouver<QPushButton>(a, "periodeRetrait")->text(), "Période du retrait : 2026-12-01 → 2026-12-10");
    cliquer(a, "effacerPeriode");
    ASSERT_TRUE(attendreQue([&] { return !a->chargement() && a->cartes().size() == 2; }));
    EXPECT_EQ(trouver<QPushButton>(a, "periodeRetrait")->text(), "Période du retrait : toutes");
}

TEST_F(ArchivesEpargne, WithoutTheRightTheSheetDoesNotOpen)
{
    prefs().setString("ec_archives", "non");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new MembresEpargneCarteScreen;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return e->demarre(); }));
    // Called directly rather than through the menu, so the refusal is checked in the method itself
    // and does not depend on the entry being hidden.
    e->_showCartesArchivees();
    EXPECT_TRUE(f->aAffiche("Vous n'êtes pas autorisé à consulter les cartes archivées. Demandez l'accès à votre administrateur."));
    EXPECT_EQ(f->superpose("ArchivesEpargneCarteSheet"), nullptr);
}

TEST_F(ArchivesEpargne, TheArchivedCardPdfNamesItsWithdrawalAndAgents)
{
    fermee("Kasa", "2026-12-10");
    auto* a = ouvrir();
    ASSERT_NE(a, nullptr);
    const QVariantMap carte = a->cartes().value(0);
    // simplified() folds line breaks and runs of spaces into single spaces, so an expected phrase
    // is found even where the page wraps it.
    const QString t = pdftotext(epargne_carte::pdfCarteArchivee({"Epargne Lumière", "", "Jean"}, carte, attendre(svc().getOperationsCarte(carte.value("iu").toString()))))
                          .simplified();
    for (const char* attendu : {"CARTE ARCHIVÉE", "CARTE ARCHIVÉE — retirée le 2026-12-10", "Nom: Kasa Lea", "Retirée le: 2026-12-10", "Édité par: Jean", "Agent",
                                "retrait", "Page 1/1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // A card without withdrawal date must still give a document, here with "date inconnue" in
    // place of the day and an empty list of operations.
    QVariantMap sansDate = carte;
    sansDate.remove("date_retrait");
    EXPECT_TRUE(pdftotext(epargne_carte::pdfCarteArchivee({"E", "", "Jean"}, sansDate, {})).simplified().contains("retirée le date inconnue"));
    cliquer(a, "pdfArchive");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }));
    // Closes the dialog without choosing what to do with the report, then gives the event loop
    // time to finish the closing before teardown.
    dialogue<QDialog>("DialogueRapportGenere")->reject();
    patienter(50);
}

TEST_F(ArchivesEpargne, AClosedCardsOperationsShowTheirTotalsWithTheSaleAmongTheFees)
{
    // The card is created directly because membreEtCarte fixes the price at 0, and this case needs
    // a sale of 300.
    const QString c = attendre(svc().addCarte({{"iu_membre", attendre(svc().addMembre({{"nom", "Kasa"}, {"prenom", "Lea"}}))}, {"date_operation", "2026-12-18"},
                                               {"mise", 500.0}, {"devise", "FC"}, {"numero", "9"}, {"mois", "Décembre"}, {"annee", "2026"}},
                                              "", "Kasa Lea", 300));
    depot(c, 2);
    attendre(svc().addRetrait("2026-12-18", "FC", c, "m", "Kasa Lea", 500, 500));
    auto* a = ouvrir();
    ASSERT_NE(a, nullptr);
    auto* liste = trouver<QListWidget>(a, "listeArchives");
    ASSERT_EQ(liste->count(), 1);
    // Sends the list's activation signal itself, in place of a double click or the Enter key.
    emit liste->itemActivated(liste->item(0));
    ASSERT_TRUE(attendreQue([&] { return f->superpose<OperationsCarteArchiveeSheet>("OperationsCarteArchiveeSheet") != nullptr; }));
    auto* o = f->superpose<OperationsCarteArchiveeSheet>("OperationsCarteArchiveeSheet");
    ASSERT_TRUE(attendreQue([&] { return o->demarre(); }));
    // Four rows: the sale, the deposit, the fee taken from it and the withdrawal.
    EXPECT_EQ(o->operations().size(), 4);
    const QString fc = " FC";
    // Fees are the sale of 300 plus the first stake of 500, hence 800. Deposits stay gross at
    // 1000, and the sale does not reduce the savings: 1000 less 500 of fees less 500 withdrawn is
    // 0.
    EXPECT_EQ(o->totaux(), (QStringList{"Dépôts : " + epargne_carte::money(1000) + fc, "Retraits : " + epargne_carte::money(500) + fc,
                                        "Frais : " + epargne_carte::money(800) + fc}));
}
}
