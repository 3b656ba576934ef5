// The collection sheet: what may be typed, the currencies and modes offered, what it hands back.
#include "clients/encaissement.h"
#include "components/feuille_bas.h"
#include "components/interrupteur.h"
#include "fixture.h"
#include "pilotage_ecrans.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace zolt;
using namespace zolt::test;

namespace test_encaissement_saisie {

// Three digits after the mark get through, for the reader to refuse « 1.000 » with its reason.
TEST(FiltreMontantRecu, AcceptsDigitsOnePointOrCommaAndThreeDigitsAfterItAtMost)
{
    // Empty text and a trailing mark have to pass because the field is judged while it is being
    // typed: refusing "12." would make "12.5" impossible to enter. "1.2.3" and "1,2.3" both fail
    // on their second mark, whichever sign it is, and "1 000" fails on its space.
    const std::pair<const char*, bool> cas[] = {{"", true},       {"12", true},     {"12,34", true},  {"12.", true},   {"0.5", true},
                                                {"1.000", true},  {"12,3456", false}, {"1.2.3", false}, {"1,2.3", false}, {"12a", false},
                                                {"-5", false},    {"1 000", false}};
    for (const auto& [texte, accepte] : cas) EXPECT_EQ(FiltreMontantRecu::accepte(QString::fromUtf8(texte)), accepte) << texte;
}

TEST(FiltreMontantRecu, ARefusedEditLeavesTheFieldAsItWas)
{
    QLineEdit champ;
    // QLineEdit does not take ownership of its validator, so the parent given here is what deletes
    // it with the field.
    champ.setValidator(new FiltreMontantRecu(&champ));
    // The keys arrive one at a time: "12,345" is built up and the final 6, a fourth decimal, is
    // dropped.
    QTest::keyClicks(&champ, "12,3456");
    EXPECT_EQ(champ.text(), "12,345");
    // Each key is refused for its own reason: a second mark, a fourth decimal, a letter.
    QTest::keyClicks(&champ, ".1x");
    EXPECT_EQ(champ.text(), "12,345");
}

TEST(Encaissement, CurrenciesAreThePivotThenFcAndUsdEachOnceAndModesCashFirst)
{
    // The pivot leads, then FC and USD follow unless one of them is the pivot. A pivot outside the
    // pair therefore gives three entries, not two.
    EXPECT_EQ(devisesRecues("FC"), (QStringList{"FC", "USD"}));
    EXPECT_EQ(devisesRecues("USD"), (QStringList{"USD", "FC"}));
    EXPECT_EQ(devisesRecues("EURO"), (QStringList{"EURO", "FC", "USD"}));
    EXPECT_EQ(modesEncaissement(), (QStringList{"Cash", "MPESA", "Orange Money", "Airtel Money", "AfriMoney", "Banque"}));
    for (const QString& m : modesEncaissement()) EXPECT_EQ(estModeMobile(m), m != "Cash" && m != "Banque") << m.toStdString();
    EXPECT_DOUBLE_EQ(lireMontantRecu(" 12,5 ", "FC").valeur, 12.5);
    // "12,505" can be typed, since the filter allows three decimals, but the reader refuses it for
    // FC.
    for (const char* refuse : {"abc", "0", "", "12,505"}) EXPECT_FALSE(lireMontantRecu(refuse, "FC")) << refuse;
    // The same digits were read for FC above, so the currency takes part in the decision.
    EXPECT_FALSE(lireMontantRecu("12,5", "XAF"));
}

// Runs the sheet as a coroutine over a real window. `fini` tells that the sheet has closed and
// `choix` what it returned, so a sheet closed without a choice differs from one still open.
class FeuilleEncaissement : public ZoltTest {
protected:
    ContexteEncaissement contexte()
    {
        // The two debts add up to the total, 600 + 650 = 1250, and the total is already in the
        // pivot currency, so the sheet starts with nothing to convert.
        ContexteEncaissement c;
        c.factures = {QVariantMap{{"facture", "F1"}, {"reste", 600.0}}, QVariantMap{{"facture", "F2"}, {"reste", 650.0}}};
        c.totalRestant = 1250;
        c.deviseTotal = "FC";
        c.pivot = "FC";
        return c;
    }
    // Opens the sheet over the window and returns it; the choice lands in `choix`.
    QWidget* ouvrir()
    {
        fini = false;
        // The lambda captures nothing and takes its data as parameters: those are copied into the
        // coroutine frame, while captures would die with the temporary closure at the first
        // suspension. The two pointers refer to fixture members, which must outlive the sheet.
        executerEnBoucle(
            [](QWidget* ecran, ContexteEncaissement c, std::optional<ChoixEncaissement>* sortie, bool* fin) -> QCoro::Task<> {
                *sortie = co_await demanderEncaissement(ecran, c);
                *fin = true;
            }(f.courant(), contexte(), &choix, &fini),
            [](std::exception_ptr) {});
        // The lookup is made again after the wait, so a sheet that never appears comes back as
        // null.
        attendreQue([&] { return f.superpose<FeuilleBas>("feuilleEncaissement") != nullptr; });
        return f.superpose<FeuilleBas>("feuilleEncaissement");
    }
    Fenetre f{1366, 800};
    std::optional<ChoixEncaissement> choix;
    bool fini = false;

    void SetUp() override
    {
        ZoltTest::SetUp();
        f.nav->push(new QWidget);
    }
};

TEST_F(FeuilleEncaissement, StartsWithTheWholeDebtOldestFirstAndHandsBackTheChoice)
{
    QWidget* s = ouvrir();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s, "titreEncaissement")->text(), "Encaisser un paiement");
    // The label groups thousands with a narrow no-break space (U+202F), whereas the field holds a
    // plain "1250.00" that its own filter accepts.
    EXPECT_EQ(trouver<QLabel>(s, "detteTotale")->text(), "Dette totale : 1\u202f250,00 FC");
    EXPECT_EQ(trouver<QLineEdit>(s, "montantRecu")->text(), "1250.00");
    EXPECT_TRUE(trouver<QWidget>(s, "noteConversion")->isHidden());
    EXPECT_TRUE(trouver<QWidget>(s, "factureARegler")->isHidden());

    // USD differs from the pivot FC, which is what brings the conversion note up.
    choisir(s, "deviseRecue", "USD");
    EXPECT_FALSE(trouver<QWidget>(s, "noteConversion")->isHidden());
    EXPECT_EQ(trouver<QLabel>(s, "noteConversion")->text(), "Sera converti au taux courant vers FC avant imputation.");
    choisir(s, "modePaiement", "MPESA");
    // The invoice picker matters once payments no longer go to the oldest debt first, so it
    // appears when the switch goes off.
    trouver<Interrupteur>(s, "plusAncienneDabord")->setChecked(false);
    EXPECT_FALSE(trouver<QWidget>(s, "factureARegler")->isHidden());
    EXPECT_EQ(trouver<QComboBox>(s, "factureARegler")->itemText(1), "F2 · reste 650,00");
    choisir(s, "factureARegler", "F2 · reste 650,00");
    saisir(s, "montantRecu", "10,5");
    cliquer(s, "validerEncaissement");
    // `choix` is assigned just before `fini` turns true, so it must not be read earlier.
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    ASSERT_TRUE(choix);
    EXPECT_DOUBLE_EQ(choix->montant, 10.5);
    EXPECT_EQ(choix->devise, "USD");
    EXPECT_EQ(choix->mode, "MPESA");
    EXPECT_EQ(choix->facture.value_or("-"), "F2");
}

TEST_F(FeuilleEncaissement, AZeroAmountKeepsTheSheetOpenAndTheSwitchOnPassesNoInvoice)
{
    QWidget* s = ouvrir();
    trouver<Interrupteur>(s, "plusAncienneDabord")->setChecked(false);
    choisir(s, "factureARegler", "F2 · reste 650,00");
    // F2 stays picked in the hidden list; turning the switch back on must keep it out of the
    // result.
    trouver<Interrupteur>(s, "plusAncienneDabord")->setChecked(true);
    for (const char* t : {"", "0", "0,00"}) {
        saisir(s, "montantRecu", t);
        cliquer(s, "validerEncaissement");
        // Gives a wrongly accepted amount the chance to finish the coroutine before `fini` is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(fini) << t;
        EXPECT_TRUE(s->isVisible()) << t;
    }
    saisir(s, "montantRecu", "100");
    cliquer(s, "validerEncaissement");
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    ASSERT_TRUE(choix);
    // Mode and currency were never touched: they are the first entries offered, Cash and the
    // pivot.
    EXPECT_EQ(choix->mode, "Cash");
    EXPECT_EQ(choix->devise, "FC");
    EXPECT_FALSE(choix->facture.has_value());
}

TEST_F(FeuilleEncaissement, ClosingTheSheetOtherwiseChoosesNothing)
{
    QWidget* s = ouvrir();
    QTest::keyClick(s, Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    EXPECT_FALSE(choix.has_value());
}
}
