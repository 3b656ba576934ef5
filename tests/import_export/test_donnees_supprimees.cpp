// The deleted-items log: this branch's deleted sales lines, expenses and movements of a period of
// operation dates, in that order, each as a card of who deleted it, when, and what it held.
#include "import_export/delete_screen.h"
#include "outils_import.h"
#include "plateforme/horloge.h"
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {
// Stages deleted and live rows in three tables, opens the deleted-items screen on them and reads
// its cards back as plain text. The clock is held at 2026-12-18, so the rows dated that day are
// the ones the screen opens on, and the fixture's rows must be in place before a screen is pushed.
// Both tests share the same seven rows: three that belong to the day, one of the day before, and
// three that must stay hidden whatever the period.
class DonneesSupprimees : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 0)));
        // Inserted expense first, then sale, then movement, so that the expected order of sales,
        // expenses and movements can't come from the order of insertion.
        supprimee("depenses", {{"motif", "Carburant"}, {"montant", 25}, {"date_operation", "2026-12-18"}});
        supprimee("ventes", {{"produit", "Pain"}, {"qte", 2}, {"tot_pv", 20}, {"date_operation", "2026-12-18 10:15:00"}});
        supprimee("entre_sorties", {{"produit", "Riz"}, {"qte", 5}, {"operation", "Entrée"}, {"date_operation", "2026-12-18"}});
        supprimee("ventes", {{"produit", "Hier"}, {"qte", 1}, {"tot_pv", 5}, {"date_operation", "2026-12-17"}});
        supprimee("ventes", {{"produit", "Autre branche"}, {"id_suc", "S2"}, {"date_operation", "2026-12-18"}});
        supprimee("ventes", {{"produit", "Autre marchand"}, {"idm", "M2"}, {"date_operation", "2026-12-18"}});
        // A "no" in delete_user marks a row that was not deleted; this one matches merchant,
        // branch and day, so that mark alone keeps it out.
        supprimee("ventes", {{"produit", "Vivante"}, {"delete_user", "no"}, {"status", "1"}, {"date_operation", "2026-12-18"}});
    }
    void supprimee(const QString& table, QVariantMap v)
    {
        // Defaults fill only the columns the caller left out, which lets a row override its
        // branch, merchant or deleter.
        for (const auto& [k, d] : {std::pair<QString, QVariant>{"idm", "M1"}, {"id_suc", "S1"}, {"delete_user", "Kasa"},
                                   {"delete_time", "2026-12-18 à 11:02"}, {"etat", "ok"}})
            if (!v.contains(k)) v.insert(k, d);
        bdd().insert(table, v);
    }
    static QStringList cartes(DeleteScreen* e)
    {
        QStringList r;
        auto* l = trouver<QListWidget>(e, "listeSupprimees");
        for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
        return r;
    }
};
}

TEST_F(DonneesSupprimees, OpensOnTodaysDeletedRowsSalesFirstThenExpensesThenMovements)
{
    Fenetre f;
    auto* e = new DeleteScreen;
    f.nav->push(e);
    EXPECT_TRUE(trouver<QLineEdit>(e, "dateDebut")->text().isEmpty());
    EXPECT_TRUE(trouver<QLineEdit>(e, "dateFin")->text().isEmpty());
    const QStringList c = cartes(e);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0], "Supprimé par: Kasa\nDate: 2026-12-18 à 11:02\nProduit: Pain\nQuantité: 2\nTotal PV: 20");
    EXPECT_EQ(c[1], "Supprimé par: Kasa\nDate: 2026-12-18 à 11:02\nMontant: 25\nMotif: Carburant");
    EXPECT_EQ(c[2], "Supprimé par: Kasa\nDate: 2026-12-18 à 11:02\nProduit: Riz\nQuantité: 5\nOpération: Entrée");
    EXPECT_FALSE(trouver<QLabel>(e, "aucuneSupprimee")->isVisible());
}

TEST_F(DonneesSupprimees, SearchesThePeriodAsTypedAndSaysWhenNothingIsFound)
{
    Fenetre f;
    auto* e = new DeleteScreen;
    f.nav->push(e);
    struct Cas {
        QString debut, fin;
        int cartes;
    };
    // The first period finds Pain, Carburant, Riz and Hier. Pain carries a time, 10:15:00, and
    // must still fall within an end date given as a bare day. Emptied fields find nothing here,
    // although the screen opens on today's rows with both fields empty; a start after the end
    // finds nothing either.
    for (const auto& c : {Cas{"2026-12-17", "2026-12-18", 4}, Cas{"2026-12-17", "2026-12-17", 1}, Cas{"", "", 0}, Cas{"2026-12-19", "2026-12-17", 0}}) {
        SCOPED_TRACE((c.debut + " → " + c.fin).toStdString());
        trouver<QLineEdit>(e, "dateDebut")->setText(c.debut);
        trouver<QLineEdit>(e, "dateFin")->setText(c.fin);
        cliquer(e, "chercherSupprimees");
        EXPECT_EQ(cartes(e).size(), c.cartes);
        EXPECT_EQ(trouver<QLabel>(e, "aucuneSupprimee")->isVisible(), c.cartes == 0);
    }
}
