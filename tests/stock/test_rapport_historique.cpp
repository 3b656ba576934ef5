// The stock report (A4 PDF), the period upload and the movements history.
#include "outils_stock_tests.h"
#include "services/stock_service.h"
#include "stock/entree_stock.h"
#include "stock/historique_entrees.h"
#include "stock/rapport_operations_stock.h"
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPdfDocument>

namespace zolt::test {
namespace {

// Builds reports with a fixed header and hand-made rows, renders them to a PDF in the test's
// folder and reads the text back, so the tests judge what is printed as well as the totals.
class RapportStock : public AvecStock {
protected:
    // Each call writes the same path and replaces the previous PDF, so a report's text must be
    // read before the next one is written.
    QString ecrire(const RapportOperationsStock& r)
    {
        const QString chemin = dossier() + "/rapport.pdf";
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(r.construire());
        f.close();
        return chemin;
    }
    // `tot_pa` is derived from `qte * pa`, which lets expected totals be worked out by hand. Each
    // row carries a motif, so a missing Motif column comes from the report and not from the data.
    static QVariantMap ligne(const QString& produit, const QString& operation, double qte, double pa, const QString& devise,
                             const QString& date = "2025-03-05")
    {
        return {{"produit", produit}, {"operation", operation}, {"qte", qte}, {"pa", pa}, {"tot_pa", qte * pa},
                {"devise", devise}, {"date_operation", date}, {"user", "Kasa"}, {"motif", "casse"}, {"qte_gros", 0.0}};
    }
    // `genereLe` has one-digit parts on purpose: 9:5:7 must print as 09:05. `deviseParDefaut` is
    // the currency under which rows with an empty one are totalled.
    static RapportOperationsStock rapport(const QString& libelle, bool admin)
    {
        RapportOperationsStock r;
        r.operation = libelle;
        r.admin = admin;
        r.entreprise = "Boutique Kasa";
        r.succursale = "Principale";
        r.agent = "Kasa Mbuyi";
        r.genereLe = "2025-04-01 9:5:7";
        r.debut = "2025-03-01";
        r.fin = "2025-03-31";
        r.deviseParDefaut = "FC";
        return r;
    }
};

TEST_F(RapportStock, ColumnsFollowTheViewAndTotalsAreKeptPerCurrency)
{
    auto r = rapport("Toutes", true);
    // The rice has no currency and must land under FC. The salt has a kind without sign and an
    // unreadable date, and the report must still be built with it.
    r.prendre({ligne("Eau", "Entree", 10, 2, "USD"), ligne("Eau", "Sortie", 3, 2, "USD"), ligne("Riz", "Entree", 4, 1000, ""),
               ligne("Sel", "Ajustement", 7, 1, "USD", "pas une date")});
    const QString texte = textePdf(ecrire(r));
    for (const char* t : {"Boutique Kasa", "Succursale: Principale", "Rapport des Opérations Stock", "Type: Toutes", "Agent: Kasa Mbuyi",
                          "Période: 01/03/2025 - 31/03/2025", "PA", "Total PA", "Motif", "05/03/2025 00:00", "01/04/2025 09:05",
                          "Signature", "Montant Total"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(t))) << t << "\n" << texte.toStdString();
    EXPECT_FALSE(texte.contains("Rapport limité"));
    // Under "Toutes" exits subtract and kinds without sign count nothing.
    const auto t = r.totaux();
    // USD quantity is 10 − 3 = 7 and amount 20 − 6 = 14; the 7 of the adjustment is left out. FC
    // holds only the rice, 4 × 1000 = 4000. USD is expected first, as in the rows, not in
    // alphabetical order.
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].first, "USD");
    EXPECT_DOUBLE_EQ(t[0].second.first, 7);
    EXPECT_DOUBLE_EQ(t[0].second.second, 14);
    EXPECT_EQ(t[1].first, "FC");
    EXPECT_DOUBLE_EQ(t[1].second.second, 4000);
    EXPECT_TRUE(texte.contains("4 000,00")) << texte.toStdString();

    // The kind, the role and the branch scope all change at once, so a failure below does not tell
    // by itself which of them governs a column.
    auto u = rapport("Transferts Stock", false);
    u.toutesSuccursales = true;
    u.prendre({ligne("Eau", "Transfert", 2, 2, "USD")});
    const QString t2 = textePdf(ecrire(u));
    EXPECT_TRUE(t2.contains("Provenance"));
    EXPECT_TRUE(t2.contains("Destination"));
    EXPECT_FALSE(t2.contains("Motif"));
    EXPECT_FALSE(t2.contains("Total PA"));
    EXPECT_TRUE(t2.contains("Montant Total"));
}

TEST_F(RapportStock, MoreThanFiveThousandRowsAreCutWithANoticeAndFlowOverA4Pages)
{
    QList<QVariantMap> lignes;
    // One row over the limit of 5000, each of quantity 1 and amount 1, so the total quantity
    // equals the number of rows counted.
    for (int i = 0; i < 5001; ++i) lignes << ligne(QString("Article %1").arg(i), "Entree", 1, 1, "USD");
    auto r = rapport("Entrées Stock", false);
    r.prendre(lignes);
    EXPECT_TRUE(r.tronque);
    EXPECT_EQ(r.lignes.size(), 5000);
    // The total covers the rows kept, not the 5001 given.
    EXPECT_DOUBLE_EQ(r.totaux()[0].second.first, 5000);
    const QString chemin = ecrire(r);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(chemin), QPdfDocument::Error::None);
    EXPECT_GT(pdf.pageCount(), 50);
    // A4 in points: 210 mm / 25.4 × 72 = 595.28, and 297 mm gives 841.89.
    EXPECT_NEAR(pdf.pagePointSize(0).width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.pagePointSize(0).height(), 841.89, 0.5);
    EXPECT_TRUE(textePdf(chemin).contains("Rapport limité aux 5000 premières lignes"));

    // Exactly 5000 rows is not a cut, and taking rows again on the same report must clear the flag
    // left by the first call.
    r.prendre(lignes.mid(0, 5000));
    EXPECT_FALSE(r.tronque);
}

class Historique : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;
    // The window goes first, so that no screen is still alive when the base fixture is torn down.
    void TearDown() override
    {
        f.reset();
        AvecStock::TearDown();
    }
    // Loading is asynchronous: the wait lets callers read `lignesChargees()` as soon as this
    // returns.
    HistoriqueEntrees* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* h = new HistoriqueEntrees;
        f->nav->push(h);
        EXPECT_TRUE(attendreQue([h] { return !h->chargement(); }));
        return h;
    }
};

TEST_F(Historique, DeletingEitherHalfOfATransferDeletesBothAndRecomputesBothBranches)
{
    const qint64 ici = produit("Eau", "E1", 10);
    const qint64 la = produit("Eau", "E1", 0, "Produit", "S-DEPOT");
    // The two halves sit in different branches and are tied only by their numbers, N1 for the exit
    // and N1D for the entry.
    mouvement("E1", "Transfert", 4, {{"num", "N1"}, {"etat", "ok"}});
    mouvement("E1", "Entree", 4, {{"num", "N1D"}, {"id_suc", "S-DEPOT"}, {"etat", "ok"}});
    // The stored quantities are set by hand to what the transfer leaves: 10 − 4 = 6 here and 0 + 4
    // = 4 there.
    bdd().rawUpdate("UPDATE produits SET qte = 6 WHERE id = ?", {ici});
    bdd().rawUpdate("UPDATE produits SET qte = 4 WHERE id = ?", {la});
    // The recompute needs this opening balance to find 10 again once the transfer no longer
    // counts.
    mouvement("E1", "Report initial", 10, {{"num", "REPINIT_E1_" + idsuc}, {"etat", "ok"}});

    HistoriqueEntrees* h = ouvrir();
    ASSERT_EQ(h->lignesChargees().size(), 1) << "l'écran montre la succursale courante, sans les reports";
    photo(f->fenetre.get(), "historique_1366");
    // Only the exit half is passed; the entry half has to be found from it.
    h->_supprimerEnregistrement(h->lignesChargees()[0]);
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmation")) != nullptr; }));
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Supprimé avec succès"); }));
    const auto lignes = bdd().rawQuery("SELECT status, delete_user, delete_time FROM entre_sorties WHERE num IN ('N1', 'N1D')");
    // Deletion marks the rows and keeps them: both are still in the table, with status 1 and who
    // deleted them and when.
    ASSERT_EQ(lignes.size(), 2);
    for (const auto& l : lignes) {
        EXPECT_EQ(l.value("status").toString(), "1");
        EXPECT_EQ(l.value("delete_user").toString(), "Kasa Mbuyi");
        EXPECT_EQ(l.value("delete_time").toString(), "2026-12-15 à 10:00");
    }
    // Without the transfer, this branch is back to its opening 10 and the other to 4 − 4 = 0.
    EXPECT_DOUBLE_EQ(qte(ici), 10);
    EXPECT_DOUBLE_EQ(qte(la), 0);
    EXPECT_TRUE(h->lignesChargees().isEmpty());

    // A user who is not an administrator cannot delete.
    prefs().setString("role", "User");
    // The list is empty after the deletion, so a new movement must be loaded before row 0 is read
    // again.
    mouvement("E1", "Sortie", 1, {{"num", "X"}});
    attendre(h->_loadEntreesForSelectedPeriod());
    h->_supprimerEnregistrement(h->lignesChargees()[0]);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Seul un administrateur peut supprimer"); }));
    // The refusal comes before any question is asked.
    EXPECT_EQ(dialogue<QDialog>("confirmation"), nullptr);
}

TEST_F(Historique, TheCardShowsTheMovementAndTheRecordWindowReadsItWhole)
{
    produit("Eau", "E1", 0, "Produit", {}, {{"devise", "FC"}});
    mouvement("E1", "Entree", 3, {{"pa", 2.5}, {"numero_lot", "LOT-7"}, {"fournisseur", "BRASSERIE"}, {"num", "N9"}});
    HistoriqueEntrees* h = ouvrir();
    ASSERT_EQ(h->lignesChargees().size(), 1);
    auto* liste = trouver<QListView>(h, "listeMouvements");
    const QModelIndex i = liste->model()->index(0, 0);
    // The total is 3 × 2.5 = 7.50. The name expected is "P E1", not the "Eau" of the product
    // sheet.
    EXPECT_EQ(i.data().toString(), "P E1   —   Entree\nQuantité: 3.0    Prix: 2.5    Total: 7.50 FC\nDate: 2026-12-15    E1");

    // The list keeps only what it shows; the record window still lists every column of the row.
    liste->setCurrentIndex(i);
    // The details concern the current row of the list, hence the selection made before the click.
    cliquer(h, "details");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("detailsEnregistrement")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(d, "detail_numero_lot")->text(), "LOT-7");
    EXPECT_EQ(trouver<QLabel>(d, "detail_fournisseur")->text(), "BRASSERIE");
    EXPECT_EQ(trouver<QLabel>(d, "detail_num")->text(), "N9");
    EXPECT_EQ(trouver<QLabel>(d, "detail_etat")->text(), "no");
    d->close();
}

TEST_F(Historique, QuickPeriodsCurrenciesAndSearchNarrowTheList)
{
    // The clock must be set before the screen opens, since the default period, the whole month, is
    // taken from it.
    Horloge::fixer(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));   // a Wednesday
    produit("Eau", "E1", 0, "Produit", {}, {{"devise", "FC"}});
    mouvement("E1", "Entree", 1, {{"date_operation", "2026-12-14"}, {"fournisseur", "BRASSERIE"}});
    mouvement("E1", "Entree", 2, {{"date_operation", "2026-12-01"}, {"devise", "USD"}});
    mouvement("E1", "Entree", 3, {{"date_operation", "2026-12-16 08:00:00"}});
    // The same day as the movement above, but not written year first, so no period lists it.
    mouvement("E1", "Entree", 4, {{"date_operation", "16/12/2026"}});
    HistoriqueEntrees* h = ouvrir();
    EXPECT_EQ(h->debut(), QDate(2026, 12, 1));
    EXPECT_EQ(h->fin(), QDate(2026, 12, 31));
    EXPECT_EQ(h->lignesChargees().size(), 3) << "une date illisible n'est jamais listée";
    EXPECT_EQ(h->devises(), QStringList({"FC", "USD"}));

    // The search ignores case and narrows the displayed rows.
    saisir(h, "champRecherche", "brass");
    EXPECT_EQ(h->lignesAffichees().size(), 1);
    saisir(h, "champRecherche", "");

    h->_applyQuick("week");
    ASSERT_TRUE(attendreQue([h] { return !h->chargement(); }));
    // The week starts on Monday the 14th, which keeps the movements of the 14th and 16th and drops
    // the one of the 1st.
    EXPECT_EQ(h->debut(), QDate(2026, 12, 14));
    EXPECT_EQ(h->lignesChargees().size(), 2);
    h->_applyQuick("today");
    ASSERT_TRUE(attendreQue([h] { return !h->chargement(); }));
    // The movement dated 08:00:00 counts as today's: a time after the date does not push it out of
    // the period.
    EXPECT_EQ(h->lignesChargees().size(), 1);
    // A decimal comma is accepted, and text that is not a number gives 0.
    EXPECT_DOUBLE_EQ(HistoriqueEntrees::nombre("12,5"), 12.5);
    EXPECT_DOUBLE_EQ(HistoriqueEntrees::nombre("abc"), 0);
}
}
}
