// Totals of many amounts per currency: the sum of the cents typed, however many lines and however
// close to the bound of a typed amount the total comes.
#include "services/montants_par_devise.h"
#include "services/nombres.h"
#include <gtest/gtest.h>
#include <random>

using namespace zolt;

// 300 totals of 10,000 amounts of up to 2·10^8 at the cent, each near 10^12: added as reals, some
// come out wrong at the cent; the per-currency total gives every one exactly.
TEST(SommesMontants, ManyAmountsTotalToTheCent)
{
    std::mt19937_64 hasard(75);
    int fautesDesReels = 0;
    for (int essai = 0; essai < 300; ++essai) {
        MontantsParDevise totaux;
        qint64 attendu = 0;
        double reels = 0;
        for (int i = 0; i < 10000; ++i) {
            const qint64 c = qint64(hasard() % 20000000001ULL);
            const double montant = double(c) / 100; // the real the reader gives for these cents
            if (i == 0)
                ASSERT_EQ(nombres::lireSaisieMontant(QStringLiteral("%1,%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0')), QStringLiteral("USD")).valeur, montant);
            attendu += c;
            reels += montant;
            totaux.ajouter(QStringLiteral("USD"), montant);
        }
        if (nombres::enUnitesMinimales(reels) != attendu) ++fautesDesReels;
        ASSERT_EQ(nombres::enUnitesMinimales(totaux.valeur(QStringLiteral("USD"))), attendu) << essai;
    }
    // The case is one where plain reals go wrong; else it would show nothing.
    EXPECT_GT(fautesDesReels, 0);
}

// A few amounts: what the additions of reals round off is added back, a total set anew carries
// nothing from before, and a currency kept by a filter keeps what it carries.
TEST(SommesMontants, SmallTotalsCarryWhatRoundingLoses)
{
    MontantsParDevise m;
    for (const double x : {0.1, 0.2, 0.3}) m.ajouter(QStringLiteral("USD"), x);
    EXPECT_EQ(m.valeur(QStringLiteral("USD")), 0.6); // added as reals, 0.6000000000000001
    m.ajouter(QStringLiteral("FC"), 1500);
    m.ajouter(QStringLiteral("FC"), -500.5);
    EXPECT_EQ(m.valeur(QStringLiteral("FC")), 999.5);
    EXPECT_EQ(m.devises(), QStringList({QStringLiteral("USD"), QStringLiteral("FC")}));
    m.fixer(QStringLiteral("FC"), 5);
    m.ajouter(QStringLiteral("FC"), 0.25);
    EXPECT_EQ(m.valeur(QStringLiteral("FC")), 5.25);

    MontantsParDevise deux;
    deux.ajouter(QStringLiteral("FC"), 1);
    deux.ajouter(QStringLiteral("USD"), 0.1);
    deux.ajouter(QStringLiteral("USD"), 0.2);
    MontantsParDevise gardes = deux.filtre([](const QString& d, double) { return d == QLatin1String("USD"); });
    gardes.ajouter(QStringLiteral("USD"), 0.3);
    EXPECT_EQ(gardes.valeur(QStringLiteral("USD")), 0.6);
    EXPECT_EQ(gardes.devises(), QStringList{QStringLiteral("USD")});
}
