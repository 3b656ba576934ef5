// The passbook of a card: its running balance and totals (a sale row counts in neither), its
// PDF read back, its footer on every page, and the way from the cards sheet to its options.
#include "epargne_carte/carnet_epargne_carte.h"
#include "epargne_carte/cartes_epargne_carte.h"
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "outils_epargne_carte.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "services/nombres.h"
#include <QDialog>

using namespace zolt;
using namespace zolt::test;

namespace {

Lignes ops(const QList<QPair<QString, double>>& l)
{
    // All rows share one date, so the running balance can rest only on their order in the list.
    Lignes r;
    for (const auto& [op, m] : l) r << QVariantMap{{"operation", op}, {"montant", m}, {"date_operation", "2026-12-18"}};
    return r;
}

TEST(FiguresCarnet, TheRunningBalanceAndTotalsLeaveTheSaleOut)
{
    struct Cas {
        QList<QPair<QString, double>> operations;
        QList<double> soldes;
        double depots, retraits, frais, solde;
    };
    // The second case runs 3000, then 2000 after the fee, then 4000, which matches 5000 deposited
    // less 1000 of fees. In the third the sale of 500 moves nothing but still has its own balance,
    // 0, so balances and rows stay aligned one to one.
    const QList<Cas> cas = {
        {{}, {}, 0, 0, 0, 0},
        {{{"depot", 3000}, {"frais", 1000}, {"depot", 2000}}, {3000, 2000, 4000}, 5000, 0, 1000, 4000},
        {{{"carte", 500}, {"depot", 3000}, {"frais", 1000}, {"retrait", 2000}}, {0, 3000, 2000, 0}, 3000, 2000, 1000, 0},
    };
    for (const Cas& c : cas) {
        const auto f = epargne_carte::figuresCarnet(ops(c.operations));
        // Exact comparison of doubles holds here because the amounts are whole numbers, added and
        // subtracted without rounding.
        EXPECT_EQ(f.soldes, c.soldes);
        EXPECT_EQ(f.depots, c.depots);
        EXPECT_EQ(f.retraits, c.retraits);
        EXPECT_EQ(f.frais, c.frais);
        EXPECT_EQ(f.solde(), c.solde);
    }
}

class CarnetEpargneCarte : public EpargneCarteTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // Destroys the window before the base teardown; in a test that opened none, resetting the
        // null pointer does nothing.
        f.reset();
        EpargneCarteTest::TearDown();
    }
};

TEST_F(CarnetEpargneCarte, ThePassbookCarriesTheMemberTheCardTheRowsAndTheTotals)
{
    const QVariantMap membre{{"nom", "Kasa"}, {"prenom", "Lea"}, {"telephone", "0990001122"}};
    const QVariantMap carte{{"numero", "12345"}, {"mise", 1000.0}, {"devise", "FC"}, {"mois", "Décembre"}, {"annee", "2026"}};
    const QByteArray pdf = epargne_carte::pdfCarnet({"Epargne Lumière", "Agence Lac", "Jean"}, membre, carte, ops({{"depot", 3000}, {"frais", 1000}, {"depot", 2000}}));
    // simplified() also turns non-breaking spaces into plain ones, which lets amounts such as "5
    // 000,00 FC" be matched whatever separator the document uses.
    const QString t = pdftotext(pdf).simplified();
    for (const char* attendu : {"EPARGNE LUMIÈRE", "CARNET D'ÉPARGNE", "Nom: Kasa Lea", "Téléphone: 0990001122", "Numéro: 12345", "Période: Décembre 2026",
                                "Agent: Jean", "Opération", "Solde", "Total dépôts", "5 000,00 FC", "4 000,00 FC", "ZOLT par Norvanta - Page 1/1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu), Qt::CaseInsensitive)) << attendu << "\n" << t.toStdString();
    // The member has no profession, and an absent field must leave out its label too, not print it
    // with a blank.
    EXPECT_FALSE(t.contains("Profession"));
    Lignes beaucoup;
    // Sixty rows are more than one page holds but fit on two, enough to check that the footer is
    // repeated and that its total is known from the first page on.
    for (int i = 0; i < 60; ++i) beaucoup << QVariantMap{{"operation", "depot"}, {"montant", 1000.0}, {"date_operation", "2026-12-18"}};
    const QByteArray long_ = epargne_carte::pdfCarnet({"E", "", "Jean"}, membre, carte, beaucoup);
    ASSERT_EQ(pagesPdf(long_), 2);
    const QString deux = pdftotext(long_).simplified();
    EXPECT_TRUE(deux.contains("Page 1/2"));
    EXPECT_TRUE(deux.contains("Page 2/2"));
}

TEST_F(CarnetEpargneCarte, TheCardsSheetOpensThePassbookOptions)
{
    depot(membreEtCarte(), 2);
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new MembresEpargneCarteScreen;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return e->demarre(); }));
    // The sheet is opened for the first listed member, the one just created, without going through
    // a click on the list.
    e->_showCartesOperation(e->membres().value(0));
    ASSERT_TRUE(attendreQue([&] { return f->superpose<CartesActivesSheet>("CartesActivesSheet") != nullptr; }));
    cliquer(f->superpose<CartesActivesSheet>("CartesActivesSheet"), "carnetCarte");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }));
    dialogue<QDialog>("DialogueRapportGenere")->reject();
    // The screen may still be exchanging data after the dialog closes; waiting here keeps TearDown
    // from destroying it midway.
    ASSERT_TRUE(attendreQue([&] { return !e->synchronisationEnCours(); }));
}
}
