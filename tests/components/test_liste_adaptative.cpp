#include "components/liste_adaptative.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zolt;

namespace {
// A list whose builders count their calls; every row is a label of a fixed height.
struct ListeComptee {
    ListeAdaptative liste{820, QStringLiteral("liste")};
    int cartes = 0;
    int lignesTable = 0;

    void remplir(int n, int hauteur = 30)
    {
        liste.remplir(
            n,
            [this, hauteur](int i, QWidget* p) {
                ++cartes;
                auto* l = new QLabel(QStringLiteral("carte %1").arg(i), p);
                l->setObjectName(QStringLiteral("carte%1").arg(i));
                l->setFixedHeight(hauteur);
                return l;
            },
            {QStringLiteral("N")},
            [this, hauteur](int i, QWidget* p) {
                ++lignesTable;
                auto* l = new QLabel(QStringLiteral("ligne %1").arg(i), p);
                l->setObjectName(QStringLiteral("ligne%1").arg(i));
                l->setFixedHeight(hauteur);
                return QList<QWidget*>{l};
            });
        QApplication::processEvents();
    }
    QScrollBar* barre(bool table) const
    {
        return liste.findChild<QScrollArea*>(table ? QStringLiteral("vueTable") : QStringLiteral("vueCartes"))->verticalScrollBar();
    }
    // Scrolls the view to its end and lets the layout settle, as a reader dragging the bar would.
    void defilerAuBout(bool table)
    {
        QScrollBar* b = barre(table);
        b->setValue(b->maximum());
        // The rows added are laid out, then the scroll bar takes their height.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
};
}

// A register of thousands of rows builds only the view shown, and only the rows that fill it: a
// keystroke in its search refills it, and building every row of both views made each one take
// seconds, a batch of rows below the view still too long.
TEST(ListeAdaptativeLots, SeuleLaVueAfficheeEtUnLotSontConstruits)
{
    ListeComptee c;
    c.liste.resize(1000, 600);
    c.liste.show();
    c.remplir(1000);
    EXPECT_TRUE(c.liste.enTable());
    EXPECT_EQ(c.cartes, 0);
    // Rows of 30 pixels and 6 between them: the view's 600 pixels, and no more than two rows past.
    EXPECT_GE(c.lignesTable * (30 + 6), 600);
    EXPECT_LE(c.lignesTable, 600 / (30 + 6) + 3);
    EXPECT_EQ(c.liste.lignesConstruites(true), c.lignesTable);
    EXPECT_EQ(c.liste.vueTable()->findChild<QLabel*>(QStringLiteral("ligne999")), nullptr);

    // Narrowing the window shows the cards: built then, from the first row.
    c.liste.resize(600, 600);
    QApplication::processEvents();
    EXPECT_FALSE(c.liste.enTable());
    EXPECT_GE(c.cartes * (30 + 8), 600);
    EXPECT_LE(c.cartes, 600 / (30 + 8) + 3);
    EXPECT_NE(c.liste.vueCartes()->findChild<QLabel*>(QStringLiteral("carte0")), nullptr);
}

// Scrolling to the end brings the next rows until the last one can be reached, in each view.
TEST(ListeAdaptativeLots, LeDefilementAmeneLesLignesSuivantesJusquALaDerniere)
{
    for (const bool table : {true, false}) {
        ListeComptee c;
        c.liste.resize(table ? 1000 : 600, 600);
        c.liste.show();
        c.remplir(250);
        int avant = c.liste.lignesConstruites(table);
        for (int tour = 0; tour < 50 && c.liste.lignesConstruites(table) < 250; ++tour) {
            c.defilerAuBout(table);
            EXPECT_GT(c.liste.lignesConstruites(table), avant) << "tour " << tour << (table ? " table" : " cartes");
            avant = c.liste.lignesConstruites(table);
        }
        EXPECT_EQ(c.liste.lignesConstruites(table), 250);
        const QString derniere = table ? QStringLiteral("ligne249") : QStringLiteral("carte249");
        QWidget* vue = table ? c.liste.vueTable() : c.liste.vueCartes();
        EXPECT_NE(vue->findChild<QLabel*>(derniere), nullptr);
        // Each row was built once: nothing was rebuilt while scrolling.
        EXPECT_EQ(table ? c.lignesTable : c.cartes, 250);
    }
}

// Rows too small to fill the view are followed by more until the view is full.
TEST(ListeAdaptativeLots, DesLignesQuiNeRemplissentPasLaVueEnAppellentDAutres)
{
    ListeComptee c;
    c.liste.resize(1000, 1500);
    c.liste.show();
    c.remplir(500, 10);
    // Each batch is laid out before the next one is asked for.
    for (int i = 0; i < 100; ++i) QApplication::processEvents();
    EXPECT_GT(c.liste.lignesConstruites(true), ListeAdaptative::lot);
    EXPECT_LT(c.liste.lignesConstruites(true), 500);
    EXPECT_GT(c.barre(true)->maximum(), 0);
}

// A refill drops the old rows, starts again at the top, and a short list is built whole.
TEST(ListeAdaptativeLots, UnNouveauRemplissageRemplaceLesLignes)
{
    ListeComptee c;
    c.liste.resize(1000, 600);
    c.liste.show();
    c.remplir(300);
    c.defilerAuBout(true);
    QPointer<QLabel> ancienne = c.liste.vueTable()->findChild<QLabel*>(QStringLiteral("ligne0"));
    ASSERT_TRUE(ancienne);
    c.remplir(3);
    // Out of the view at once, deleted on the next turn (a screen reader may be reading it).
    ASSERT_TRUE(ancienne);
    EXPECT_FALSE(ancienne->isVisible());
    EXPECT_FALSE(c.liste.isAncestorOf(ancienne));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ancienne);
    EXPECT_EQ(c.liste.lignesConstruites(true), 3);
    EXPECT_EQ(c.barre(true)->value(), 0);
    EXPECT_EQ(c.liste.vueTable()->findChildren<QLabel*>(QStringLiteral("ligne2")).size(), 1);
    c.liste.construireTout();
    EXPECT_EQ(c.liste.lignesConstruites(false), 3);
    c.remplir(0);
    EXPECT_EQ(c.liste.lignesConstruites(true), 0);
}

// A list its screen shows once its rows came, then widened and narrowed with the window: the view
// shown swaps with the width and fills the list each time.
TEST(ListeAdaptativeLots, LaVueMontreeParUnRedimensionnementOccupeToutLaListe)
{
    QWidget ecran;
    auto* pile = new QStackedWidget(&ecran);
    auto* vide = new QLabel(QStringLiteral("Aucune ligne"), pile);
    ListeComptee c;
    pile->addWidget(vide);
    pile->addWidget(&c.liste);
    auto* l = new QVBoxLayout(&ecran);
    l->addWidget(pile);
    ecran.resize(1366, 800);
    ecran.show();
    QApplication::processEvents();
    pile->setCurrentWidget(&c.liste);
    c.remplir(100);
    for (const int largeur : {1366, 600, 1200}) {
        ecran.resize(largeur, 800);
        QApplication::processEvents();
        const bool table = c.liste.enTable();
        EXPECT_EQ(table, largeur >= 820) << largeur;
        auto* vue = c.liste.findChild<QScrollArea*>(table ? QStringLiteral("vueTable") : QStringLiteral("vueCartes"));
        ASSERT_NE(vue, nullptr);
        EXPECT_TRUE(vue->isVisible()) << largeur;
        EXPECT_EQ(vue->size(), c.liste.size()) << largeur;
    }
}

namespace {
// A list whose screen can put another row into the widgets already built: each fill names its
// rows by a prefix, so that a test sees which fill a widget shows.
struct ListeReutilisee : ListeComptee {
    int majCartes = 0;
    int majLignes = 0;
    QString prefixe;

    void remplirAvec(const QString& p, int n)
    {
        prefixe = p;
        liste.remplir(
            n,
            [this](int i, QWidget* parent) {
                ++cartes;
                auto* l = new QLabel(prefixe + QString::number(i), parent);
                l->setFixedHeight(30);
                return l;
            },
            {QStringLiteral("N")},
            [this](int i, QWidget* parent) {
                ++lignesTable;
                auto* l = new QLabel(prefixe + QString::number(i), parent);
                l->setFixedHeight(30);
                return QList<QWidget*>{l};
            },
            [this](int i, QWidget* carte) {
                ++majCartes;
                static_cast<QLabel*>(carte)->setText(prefixe + QString::number(i));
            },
            [this](int i, const QList<QWidget*>& cellules) {
                ++majLignes;
                static_cast<QLabel*>(cellules.first())->setText(prefixe + QString::number(i));
            });
        QApplication::processEvents();
    }
    QStringList visibles(bool table) const
    {
        QStringList l;
        QWidget* vue = table ? const_cast<ListeAdaptative&>(liste).vueTable() : const_cast<ListeAdaptative&>(liste).vueCartes();
        for (auto* lab : vue->findChildren<QLabel*>())
            if (lab->objectName() != QLatin1String("entete") && lab->isVisibleTo(vue)) l << lab->text();
        return l;
    }
};
}

// A screen that gives the updaters has its rows reused by the next fill: nothing is built again,
// rows a shorter fill does not need are hidden, and a longer fill shows them again before it
// builds any new one. Each view, table and cards.
TEST(ListeAdaptativeReutilisation, UnRemplissageDonneSesLignesAuxWidgetsDejaConstruits)
{
    for (const bool table : {true, false}) {
        SCOPED_TRACE(table ? "table" : "cartes");
        ListeReutilisee c;
        c.liste.resize(table ? 1000 : 600, 600);
        c.liste.show();
        c.remplirAvec(QStringLiteral("a"), 500);
        const int construites = table ? c.lignesTable : c.cartes;
        ASSERT_GT(construites, 5);

        c.remplirAvec(QStringLiteral("b"), 500);
        EXPECT_EQ(table ? c.lignesTable : c.cartes, construites);
        EXPECT_EQ(c.visibles(table).size(), construites);
        EXPECT_EQ(c.visibles(table).value(0), "b0");
        EXPECT_EQ(c.visibles(table).value(construites - 1), "b" + QString::number(construites - 1));

        c.remplirAvec(QStringLiteral("c"), 3);
        EXPECT_EQ(c.visibles(table), QStringList({"c0", "c1", "c2"}));
        EXPECT_EQ(c.liste.lignesConstruites(table), 3);

        c.remplirAvec(QStringLiteral("d"), 500);
        EXPECT_EQ(table ? c.lignesTable : c.cartes, construites) << "the hidden rows came back before new ones were built";
        EXPECT_EQ(c.visibles(table).size(), construites);
        EXPECT_EQ(c.visibles(table).value(construites - 1), "d" + QString::number(construites - 1));
        EXPECT_EQ(table ? c.majCartes : c.majLignes, 0) << "the view not shown is not touched";

        // Scrolling on uses the rows of the fill, then builds the next ones.
        c.defilerAuBout(table);
        EXPECT_GT(c.liste.lignesConstruites(table), construites);
        EXPECT_EQ(c.visibles(table).last(), "d" + QString::number(c.liste.lignesConstruites(table) - 1));
    }
}

namespace {
// A register by keyboard: a screen with a search field above the list and a button made after
// it (as screens make their floating "add" button), each row a card holding two buttons.
struct RegistreAuClavier {
    QWidget ecran;
    QLineEdit* recherche = new QLineEdit(&ecran);
    ListeAdaptative* liste = new ListeAdaptative(820, QStringLiteral("liste"), &ecran);
    QPushButton* ajouter = nullptr;

    RegistreAuClavier(int largeur, int lignes)
    {
        auto* l = new QVBoxLayout(&ecran);
        l->addWidget(recherche);
        l->addWidget(liste, 1);
        ajouter = new QPushButton(QStringLiteral("Ajouter"), &ecran);
        l->addWidget(ajouter);
        ecran.resize(largeur, 600);
        ecran.show();
        ecran.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&ecran));
        liste->remplir(
            lignes,
            [](int i, QWidget* p) {
                auto* carte = new QFrame(p);
                auto* h = new QHBoxLayout(carte);
                for (const char* b : {"Encaisser", "Historique"}) {
                    auto* bouton = new QPushButton(QStringLiteral("%1 %2").arg(QString::fromLatin1(b)).arg(i), carte);
                    bouton->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(b)).arg(i));
                    h->addWidget(bouton);
                }
                return carte;
            },
            {QStringLiteral("Nom"), QStringLiteral("Actions")},
            [](int i, QWidget* p) {
                auto* nom = new QLabel(QStringLiteral("Membre %1").arg(i), p);
                auto* actions = new QWidget(p);
                auto* h = new QHBoxLayout(actions);
                for (const char* b : {"Encaisser", "Historique"}) {
                    auto* bouton = new QPushButton(QStringLiteral("%1 %2").arg(QString::fromLatin1(b)).arg(i), actions);
                    bouton->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(b)).arg(i));
                    h->addWidget(bouton);
                }
                return QList<QWidget*>{nom, actions};
            });
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    QString focus() const
    {
        QWidget* f = QApplication::focusWidget();
        if (!f) return QStringLiteral("(aucun)");
        return f->objectName().isEmpty() ? QString::fromLatin1(f->metaObject()->className()) : f->objectName();
    }
    void touche(Qt::Key k)
    {
        QTest::keyClick(QApplication::focusWidget(), k);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The row of the button that has the focus (-1 when the focus is elsewhere).
    int rangFocus() const
    {
        static const QRegularExpression chiffres(QStringLiteral("^(Encaisser|Historique)(\\d+)$"));
        const auto m = chiffres.match(focus());
        return m.hasMatch() ? m.captured(2).toInt() : -1;
    }
};
}

// Tab walks every row of a register longer than its first rows, in order, from the control before
// the list to the one after it, and never leaves the list (nor wraps) before its last row: focus
// reaching the last rows built brings the next ones. Both views.
TEST(ListeAdaptativeClavier, TabParcourtToutesLesLignesDansLOrdre)
{
    for (const int largeur : {1000, 600}) {
        SCOPED_TRACE(largeur);
        RegistreAuClavier r(largeur, 130);
        const bool table = r.liste->enTable();
        EXPECT_EQ(table, largeur >= 820);
        ASSERT_LT(r.liste->lignesConstruites(table), 130);
        r.recherche->setFocus();
        r.touche(Qt::Key_Tab);
        for (int i = 0; i < 130; ++i) {
            ASSERT_EQ(r.focus(), QStringLiteral("Encaisser%1").arg(i));
            r.touche(Qt::Key_Tab);
            ASSERT_EQ(r.focus(), QStringLiteral("Historique%1").arg(i));
            r.touche(Qt::Key_Tab);
        }
        EXPECT_EQ(QApplication::focusWidget(), r.ajouter);
        EXPECT_EQ(r.liste->lignesConstruites(table), 130);
        // Back from the end, Shift+Tab walks them the other way.
        r.touche(Qt::Key_Backtab);
        EXPECT_EQ(r.focus(), QStringLiteral("Historique129"));
    }
}

// Page Down moves the focus a view's height of rows on, building them, and shows the row; End
// goes to the last row of the register, Home and Page Up back. The control keeps its column.
TEST(ListeAdaptativeClavier, PageSuivanteEtFinAmenentLesLignesSuivantes)
{
    for (const int largeur : {1000, 600}) {
        SCOPED_TRACE(largeur);
        RegistreAuClavier r(largeur, 600);
        const bool table = r.liste->enTable();
        const int premieres = r.liste->lignesConstruites(table);
        ASSERT_LT(premieres, 100);
        auto* premier = r.ecran.findChild<QWidget*>(QStringLiteral("Historique0"));
        ASSERT_NE(premier, nullptr);
        premier->setFocus();
        int avant = 0;
        for (int page = 0; page < 4; ++page) {
            r.touche(Qt::Key_PageDown);
            const int rang = r.rangFocus();
            EXPECT_GT(rang, avant + 3) << "page " << page;
            EXPECT_TRUE(r.focus().startsWith(QStringLiteral("Historique")));
            avant = rang;
        }
        EXPECT_GT(r.liste->lignesConstruites(table), premieres);
        auto* defil = r.liste->findChild<QScrollArea*>(table ? QStringLiteral("vueTable") : QStringLiteral("vueCartes"));
        ASSERT_NE(defil, nullptr);
        EXPECT_EQ(defil->focusPolicy(), Qt::NoFocus);
        // The row with the focus lies in the view.
        QWidget* f = QApplication::focusWidget();
        const QRect dansVue(f->mapTo(defil->viewport(), QPoint(0, 0)), f->size());
        EXPECT_TRUE(defil->viewport()->rect().contains(dansVue)) << dansVue.y() << " dans " << defil->viewport()->height();

        r.touche(Qt::Key_End);
        EXPECT_EQ(r.focus(), QStringLiteral("Historique599"));
        EXPECT_EQ(r.liste->lignesConstruites(table), 600);
        r.touche(Qt::Key_PageUp);
        EXPECT_LT(r.rangFocus(), 599);
        EXPECT_GT(r.rangFocus(), 550);
        r.touche(Qt::Key_Home);
        EXPECT_EQ(r.focus(), QStringLiteral("Historique0"));
    }
}
