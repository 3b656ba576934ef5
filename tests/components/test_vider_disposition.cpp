#include "components/texte_affiche.h"
#include "components/vider_disposition.h"
#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zolt {
namespace {

// Emptied rows leave the screen at once (a search or a reading finds only what replaces them)
// and are deleted on a later turn, nested layouts included.
TEST(ViderDisposition, RetireToutAussitotEtSupprimePlusTard)
{
    QWidget ecran;
    auto* l = new QVBoxLayout(&ecran);
    QPointer<QLabel> seul = new QLabel(QStringLiteral("Aucune donnée"));
    l->addWidget(seul);
    auto* rang = new QHBoxLayout;
    QPointer<QPushButton> dansLeRang = new QPushButton(QStringLiteral("Modifier"));
    rang->addWidget(dansLeRang);
    l->addLayout(rang);
    l->addStretch(1);
    ecran.show();

    viderDisposition(l);
    EXPECT_EQ(l->count(), 0);
    for (QWidget* w : {static_cast<QWidget*>(seul.data()), static_cast<QWidget*>(dansLeRang.data())}) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(ecran.isAncestorOf(w));
    }
    EXPECT_TRUE(ecran.findChildren<QPushButton*>().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seul.isNull());
    EXPECT_TRUE(dansLeRang.isNull());
    viderDisposition(nullptr);
}

// A literal "&" is shown and announced, not taken as a shortcut mark.
TEST(TexteSansRaccourci, UnEtCommercialSeMontreEtSAnnonce)
{
    QPushButton b(texteSansRaccourci(QStringLiteral("Encaisser & sortir")));
    EXPECT_EQ(b.text(), QStringLiteral("Encaisser && sortir"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&b)->text(QAccessible::Name), QStringLiteral("Encaisser & sortir"));
    EXPECT_EQ(texteSansRaccourci(QStringLiteral("Sans marque")), QStringLiteral("Sans marque"));
}
}
}
