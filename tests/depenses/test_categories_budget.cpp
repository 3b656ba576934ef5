// The categories screen and the expense budget.
#include "outils_depenses.h"
#include "depenses/budget_depenses_screen.h"
#include "depenses/categories_depenses_screen.h"
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

class CategoriesEtBudget : public AvecDepenses {};

// The rows of a list, as it shows, with no line drawn under them before the next row: along the
// boundary of two rows no pixel row differs from the rows' background over most of their width.
QStringList rangsSansTrait(QListWidget* liste)
{
    // A selected row is painted with a highlight, which would upset the comparison with the row's
    // background.
    liste->clearSelection();
    QCoreApplication::processEvents();
    // visualItemRect gives viewport coordinates, so they match this image's pixels directly as
    // long as the device pixel ratio is 1.
    const QImage image = liste->viewport()->grab().toImage();
    QStringList r;
    // The last row has no next row to be separated from, so it is never reported. A list of zero
    // or one row therefore gives an empty result.
    for (int i = 0; i + 1 < liste->count(); ++i) {
        const QRect a = liste->visualItemRect(liste->item(i));
        const QRect b = liste->visualItemRect(liste->item(i + 1));
        // Rows below the visible part are not in the image, and reading their pixels would fall
        // outside it. Only the rows on show are checked.
        if (b.bottom() >= image.height()) break;
        // The background is sampled near the top right corner of the row, away from the boundary
        // scanned below.
        const QRgb fond = image.pixel(a.right() - 2, a.top() + 1);
        bool trait = false;
        for (int y = a.bottom() - 1; y <= b.top() + 1 && !trait; ++y) {
            int autres = 0;
            for (int x = a.left(); x <= a.right(); ++x) autres += image.pixel(x, y) != fond;
            // At least nine tenths of the width must differ: for a row 300 pixels wide, 270 pixels
            // give 2700 >= 2700 and pass. Text that crosses the scanned lines covers too little to
            // be taken for a separator.
            trait = autres * 10 >= a.width() * 9;
        }
        if (!trait) r << liste->item(i)->text();
    }
    return r;
}

TEST_F(CategoriesEtBudget, AnAdministratorAddsAndDeletesCategoriesOthersOnlyRead)
{
    auto* e = ouvrir<CategoriesDepensesScreen>();
    ASSERT_EQ(e->categories().size(), 27);
    EXPECT_EQ(trouver<QLabel>(e, "compte")->text(), "27 catégorie(s)");
    // Extra spaces and capitals do not make a new category: this one matches an existing entry and
    // is refused. The count of 28 after the next addition confirms that it was not stored.
    saisir(e, "nouvelleCategorie", "  LOYER ");
    cliquer(e, "Ajouter");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Cette catégorie existe déjà."); }));
    saisir(e, "nouvelleCategorie", "Gardiennage");
    cliquer(e, "Ajouter");
    ASSERT_TRUE(attendreQue([e] { return e->categories().size() == 28; }));
    EXPECT_TRUE(trouver<QLineEdit>(e, "nouvelleCategorie")->text().isEmpty());
    auto* liste = trouver<QListWidget>(e, "listeCategories");
    for (int i = 0; i < liste->count(); ++i)
        // A row is announced by its name, then its default type when it has one.
        if (liste->item(i)->data(Qt::AccessibleTextRole).toString().section(", ", 0, 0) == "Gardiennage") liste->setCurrentRow(i);
    cliquer(e, "Supprimer");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueSupprimerCategorie") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue<QDialog>("dialogueSupprimerCategorie"), "texte")->text(), "Supprimer la catégorie « Gardiennage » ?");
    // The screen and the dialog both have a "Supprimer" button, so the click is aimed at the
    // dialog. The first click only asks for confirmation.
    cliquer(dialogue<QDialog>("dialogueSupprimerCategorie"), "Supprimer");
    ASSERT_TRUE(attendreQue([e] { return e->categories().size() == 27; }));
    // Deletion keeps the row and marks it with status 1 and etat "no", which joined together read
    // "1no". Had the row been removed, colonne would return an empty string.
    EXPECT_EQ(colonne("SELECT status || etat FROM categories_depenses WHERE libelle = 'Gardiennage'"), "1no");

    prefs().setString("role", "admin");   // small letters: not an administrator
    auto* lecteur = ouvrir<CategoriesDepensesScreen>();
    EXPECT_FALSE(trouver<QLineEdit>(lecteur, "nouvelleCategorie")->isVisibleTo(lecteur));
    EXPECT_TRUE(trouver<QLabel>(lecteur, "noteAdmin")->isVisibleTo(lecteur));
}

TEST_F(CategoriesEtBudget, TheBudgetSumsPerCategoryAndCurrencyOverTheYear)
{
    depense("a", "2026-01-05", "Loyer janvier", 100, "USD");
    // As text, this value sorts after "2026-12-31", so a plain comparison with the period's last
    // day would leave it out.
    depense("b", "2026-12-31 18:00:00", "Loyer décembre", 50, "USD");   // the last day with a time counts
    depense("c", "2026-02-01", "Eau", 1500, "FC");
    // Status "1" keeps this row out of the sums: the FC total stays at 1 500,00 instead of
    // reaching 2 499,00.
    depense("d", "2026-02-02", "Annulée", 999, "FC", "S1", "1");
    // Inserted without depense() because it needs no category and a blank currency. It lands in
    // the "(Sans catégorie)" row, under the column headed by a dash.
    bdd().insert("depenses", {{"iu", "e"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"date_operation", "2026-03-01"}, {"montant", 5},
                              {"devise", " "}});
    auto* e = new BudgetDepensesScreen;
    f = std::make_unique<Fenetre>(1366, 800);
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && !e->budget().parCategorie.isEmpty(); }));
    // The French grouping space is U+202F.
    QList<QStringList> t = e->budget().tableau("—");
    for (auto& rang : t)
        for (auto& cellule : rang) cellule.replace(QChar(0x202F), ' ');
    EXPECT_EQ(t.first(), QStringList({"Catégorie", "FC", "USD", "—"}));
    EXPECT_EQ(t.at(1), QStringList({"(Sans catégorie)", "—", "—", "5,00"}));
    // "Eau" is only a motif; depense() files it under Loyer. The row therefore holds 1500 in FC
    // and 100 + 50 = 150 in USD.
    EXPECT_EQ(t.at(2), QStringList({"Loyer", "1 500,00", "150,00", "—"}));
    EXPECT_EQ(t.last(), QStringList({"TOTAL", "1 500,00", "150,00", "5,00"}));
    EXPECT_TRUE(trouver<QToolButton>(e, "pdf")->isEnabled());
    // The empty third argument stands for no particular branch, which the report prints as
    // "Toutes".
    const QString pdf = pdftotext(pdfBudget(e->budget(), "Boutique Kasa", "", e->debut(), e->fin()));
    EXPECT_TRUE(pdf.contains("Succursale : Toutes")) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains("Période : 01/01/2026 → 31/12/2026"));
    EXPECT_TRUE(pdf.contains("1 500,00"));

    // A period after its end: nothing, and no report.
    e->setPeriode(QDate(2026, 6, 1), QDate(2026, 5, 1));
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    EXPECT_EQ(trouver<QLabel>(e, "texteVide")->text(), "Aucune dépense sur cette période");
    EXPECT_FALSE(trouver<QToolButton>(e, "pdf")->isEnabled());

    // Online: the server's sums, a total that does not read counting 0.
    prefs().setString("internet_only", "oui");
    demo::stockerLignes(serveur(), "depenses", "M1",
                        {QJsonObject{{"iu", "s1"}, {"categorie", "Loyer"}, {"devise", "USD"}, {"montant", 40}, {"date_operation", "2026-04-01"},
                                     {"status", "0"}, {"id_suc", "S1"}}});
    auto* enLigne = new BudgetDepensesScreen;
    f->nav->push(enLigne);
    ASSERT_TRUE(attendreQue([enLigne] { return !enLigne->chargement() && !enLigne->budget().parCategorie.isEmpty(); }));
    // The local rows are still in the database, yet the total is 40,00 with a single currency
    // column, so the online budget comes from the server's rows alone.
    EXPECT_EQ(enLigne->budget().tableau("—").last(), QStringList({"TOTAL", "40,00"}));
}

TEST_F(CategoriesEtBudget, EachCategoryOfBothListsStandsAboveALine)
{
    // The categories screen, where a row holds a category and its type on two lines.
    auto* e = ouvrir<CategoriesDepensesScreen>();
    auto* liste = trouver<QListWidget>(e, "listeCategories");
    // rangsSansTrait also returns an empty list when there is nothing to compare, so this minimum
    // keeps the check below from passing on an unfilled list.
    ASSERT_GE(liste->count(), 10);
    EXPECT_TRUE(liste->item(0)->text().contains('\n'));
    EXPECT_EQ(rangsSansTrait(liste), QStringList());
    // The screenshot is saved only when ZOLT_CAPTURES is set; its value is used as the destination
    // folder.
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) f->fenetre->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/categories_depenses.png");

    // The picker of the expense form.
    auto* d = ouvrir<DepensesScreen>();
    cliquer(d, "ajouterDepense");
    ASSERT_TRUE(attendreQue([d] { return d->formulaire() != nullptr; }));
    QTest::keyClick(trouver<QLineEdit>(d->formulaire(), "categorie"), Qt::Key_Return);
    QDialog* choix = nullptr;
    // The dialog is looked up again at each attempt and assigned to choix inside the condition.
    // The && keeps the list from being searched while the dialog is still null.
    ASSERT_TRUE(attendreQue([&] { return (choix = dialogue<QDialog>("dialogueCategorie")) && trouver<QListWidget>(choix, "listeCategories")->count() >= 10; }));
    EXPECT_EQ(rangsSansTrait(trouver<QListWidget>(choix, "listeCategories")), QStringList());
    choix->reject();
}
}
