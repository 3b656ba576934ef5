// The operations history: the period chips, a custom period, the search over member, card
// number and kind, and the deletion by a user who may, after a confirmation.
#include "epargne_carte/historique_epargne_carte.h"
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "outils_epargne_carte.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QLabel>

using namespace zolt;
using namespace zolt::test;

namespace {

// Drives the operations history the way an agent reaches it: the members screen is pushed in a
// window, its menu entry opens the sheet, and the tests then use the chips, the search box and the
// delete button and read the loaded rows back. The rows change only when a load ends, so an action
// that reloads must be followed by attendreCharge() before lignes() is read. The members, cards
// and deposits are written through the service before the sheet opens, so that its first load
// finds them.
class HistoriqueEpargne : public EpargneCarteTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The count of running work must fall to zero before the window goes, and the window goes
        // before the base fixture. The result of the wait is ignored, so after 20000 the teardown
        // carries on all the same.
        if (f) attendreQue([] { return HistoriqueEpargneCarteSheet::enCours() == 0; }, 20000);
        f.reset();
        EpargneCarteTest::TearDown();
    }
    HistoriqueEpargneCarteSheet* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new MembresEpargneCarteScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([&] { return e->demarre(); }));
        entreeMenu(e, "menuMembres", "Historique des opérations");
        EXPECT_TRUE(attendreQue([&] { return f->superpose<HistoriqueEpargneCarteSheet>("HistoriqueEpargneCarteSheet") != nullptr; }));
        auto* h = f->superpose<HistoriqueEpargneCarteSheet>("HistoriqueEpargneCarteSheet");
        // A sheet that did not open comes back null, and the callers stop on it with ASSERT_NE.
        // EXPECT is needed here because GoogleTest's ASSERT macros work only in functions
        // returning void.
        if (h) EXPECT_TRUE(attendreQue([&] { return h->demarre() && !h->chargement() && HistoriqueEpargneCarteSheet::enCours() == 0; }));
        return h;
    }
    static QStringList genres(const HistoriqueEpargneCarteSheet* h)
    {
        QStringList g;
        for (const auto& r : h->lignes()) g << r.value("operation").toString();
        return g;
    }
    void attendreCharge(HistoriqueEpargneCarteSheet* h)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(attendreQue([&] { return !h->chargement() && HistoriqueEpargneCarteSheet::enCours() == 0; }));
    }
};

TEST_F(HistoriqueEpargne, TheMonthIsShownFirstAndTheChipsSetThePeriod)
{
    // Friday 18 December 2026.
    const QString c = membreEtCarte();
    depot(c, 2);
    auto* h = ouvrir();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->periode(), "month");
    EXPECT_EQ(h->debut(), QDate(2026, 12, 1));
    EXPECT_EQ(genres(h), (QStringList{"depot", "frais"}));
    struct Cas {
        const char* periode;
        QDate debut;
    };
    // 18 December 2026 is a Friday, so the week starts on Monday the 14th; the end stays on the
    // current day for these three chips.
    for (const Cas& cas : {Cas{"today", QDate(2026, 12, 18)}, Cas{"week", QDate(2026, 12, 14)}, Cas{"year", QDate(2026, 1, 1)}}) {
        cliquer(h, QStringLiteral("periode_") + cas.periode);
        attendreCharge(h);
        EXPECT_EQ(h->debut(), cas.debut) << cas.periode;
        EXPECT_EQ(h->fin(), QDate(2026, 12, 18));
    }
    // The start is one day after the end: the reversed range is accepted as a custom period and
    // gives an empty list with its label.
    h->setJours(QDate(2026, 12, 19), QDate(2026, 12, 18));
    attendreCharge(h);
    EXPECT_EQ(h->periode(), "custom");
    EXPECT_TRUE(h->lignes().isEmpty());
    EXPECT_TRUE(trouver<QLabel>(h, "aucuneOperation")->isVisible());
}

TEST_F(HistoriqueEpargne, TheSearchKeepsRowsByMemberCardNumberOrKindInAnyCase)
{
    attendre(svc().addDepot("2026-12-18", "FC", membreEtCarte("Depardieu"), "m1", "Depardieu Lea", 500, 1));
    attendre(svc().addDepot("2026-12-18", "FC", membreEtCarte("Kasa"), "m2", "Kasa Lea", 500, 1));
    auto* h = ouvrir();
    ASSERT_NE(h, nullptr);
    saisir(h, "rechercheHistorique", "DEP");
    attendreCharge(h);
    // Depardieu's deposit and fee match by the member's name and Kasa's deposit by its kind;
    // Kasa's fee matches neither and is left out.
    EXPECT_EQ(genres(h), (QStringList{"depot", "frais", "depot"}));
    saisir(h, "rechercheHistorique", "fra");
    attendreCharge(h);
    EXPECT_EQ(genres(h), (QStringList{"frais", "frais"}));
}

TEST_F(HistoriqueEpargne, DeletingNeedsTheRightThenAConfirmation)
{
    const QString c = membreEtCarte();
    depot(c, 2);
    auto* h = ouvrir();
    ASSERT_NE(h, nullptr);
    cliquer(h, "supprimerOperation");
    EXPECT_TRUE(f->aAffiche("Vous n'êtes pas autorisé à supprimer une opération. Demandez l'accès à votre administrateur."));
    EXPECT_EQ(h->lignes().size(), 2);
    prefs().setString("ec_supprimer_operation", "oui");
    attendre(svc().getUsers());   // the rights are those of the service's latest call
    cliquer(h, "supprimerOperation");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("confirmation") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue<QDialog>("confirmation"), "texteConfirmation")->text(), "Supprimer cette opération (depot) de Kasa Lea ?");
    cliquer(dialogue<QDialog>("confirmation"), "validerConfirmation");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Opération supprimée."); }));
    attendreCharge(h);
    EXPECT_EQ(genres(h), (QStringList{"frais"}));
    // Only the deposit goes, its fee stays: 1000 - 500 becomes 0 - 500.
    EXPECT_EQ(solde(c), -500);
}
}
