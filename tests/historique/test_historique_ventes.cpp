// The sales history: period, filters, details, reprint and deletion with the stock given back.
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "factures/imprimer_ventes_encore_screen.h"
#include "historique/historique_ventes.h"
#include "historique/suppression_vente.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {
// Runs the sales history from listing to deletion on seeded ventes lines, with the clock fixed so
// that the month, the week and the deletion time are known. Most tests open the screen in a
// navigator, wait until it is idle, act through its buttons, then compare the list, the message
// bar and the database rows. Others call SuppressionVente directly for the local deletion, the
// rights and the upload. A deletion from the screen goes through a confirmation box, is written,
// announced in a message, and then pushed to the server while the screen stays busy.
class Historique : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(10, 30)));   // a Sunday
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nom", "Agent Un");
        p.setString("role", "Gerant");
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        nav.reset();
        // Gives the shared clock back, so the fixed Sunday does not leak into tests that follow.
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    qint64 vente(const QString& produit, double qte, double pv, const QString& date, const QVariantMap& autres = {})
    {
        // The barcode is built as "B-" plus the product name. Deletion relies on it to find the
        // stock line, so a test expecting stock back must insert a product with the same code.
        QVariantMap v{{"produit", produit}, {"qte", qte}, {"pv", pv}, {"tot_pv", qte * pv}, {"devise", "FC"}, {"facture", "F1"},
                      {"client", "Kabila"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}, {"barcode", "B-" + produit},
                      {"date_operation", date}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v[it.key()] = it.value();
        return bdd().insert("ventes", v);
    }
    HistoriqueVentes* ouvrir()
    {
        auto* h = new HistoriqueVentes;
        nav->push(h);
        // Loading and background work are separate flags; waiting for both lets callers read the
        // list at once.
        EXPECT_TRUE(attendreQue([&] { return !h->chargement() && !h->occupe(); }));
        return h;
    }
    static QMessageBox* confirmation()
    {
        // Looks the box up afresh on each call and gives null when none is visible, so it serves
        // both to wait for the box and to prove that none opened.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "confirmationSuppression" && w->isVisible()) return qobject_cast<QMessageBox*>(w);
        return nullptr;
    }
    static void confirmer(bool oui)
    {
        // The click opens the box through the event loop, so it must be awaited before its buttons
        // can be found.
        ASSERT_TRUE(attendreQue([] { return confirmation() != nullptr; }));
        QTest::mouseClick(confirmation()->findChild<QPushButton*>(oui ? "boutonConfirmerSuppression" : "boutonAnnulerSuppression"), Qt::LeftButton);
    }
    static bool messageVu(QWidget* e, const QString& t)
    {
        // Only messages still on display are seen, so call this soon after the action; it returns
        // false if the text never shows before the wait runs out.
        return attendreQue([&] { return BarreMessage::textesVisibles(e).contains(t); });
    }
    std::unique_ptr<Navigateur> nav;
};
}

TEST_F(Historique, ListsTheMonthNewestFirstAndFiltersBySearchCurrencyAndPeriod)
{
    vente("Pain", 2, 500, "2026-03-01");
    vente("Lait", 1, 3, "2026-03-14", {{"devise", "USD"}, {"client", "Mwamba"}});
    // This line and the next two each break one condition: before the month, deleted, or in
    // another branch. Two of the five sales remain.
    vente("Ancien", 1, 1, "2026-02-28");
    vente("Supprime", 1, 1, "2026-03-10", {{"status", "1"}});
    vente("Autre branche", 1, 1, "2026-03-10", {{"id_suc", "S2"}});
    auto* h = ouvrir();
    EXPECT_EQ(h->findChild<QLabel*>("sousTitre")->text(), "01/03/2026 - 31/03/2026");
    ASSERT_EQ(h->affichees().size(), 2);
    EXPECT_EQ(h->affichees()[0].produit, "Lait");
    EXPECT_EQ(h->devises(), QStringList({"FC", "USD"}));
    // Saves a picture only when ZOLT_CAPTURES names a folder; the checks do not depend on it.
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) h->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/historique.png");

    QTest::keyClicks(h->findChild<QLineEdit*>("champRecherche"), "mwa");
    EXPECT_EQ(h->affichees().size(), 2);   // the search waits for a pause in typing
    ASSERT_TRUE(attendreQue([&] { return h->affichees().size() == 1; }));
    h->findChild<QLineEdit*>("champRecherche")->clear();
    // Applies the emptied search at once instead of waiting for the typing pause, so the currency
    // filter below starts from the full list.
    h->filtrerMaintenant();
    h->choisirDevise("FC");
    ASSERT_EQ(h->affichees().size(), 1);
    EXPECT_EQ(h->affichees()[0].produit, "Pain");

    // "Semaine" on a Sunday starts on the Monday six days before; a currency gone falls back to all.
    QTest::mouseClick(h->findChild<QPushButton*>("raccourci_week"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return !h->occupe(); }));
    EXPECT_EQ(h->debut(), QDate(2026, 3, 9));
    EXPECT_EQ(h->fin(), QDate(2026, 3, 15));
    // Pain, dated 01/03, lies outside 09/03 to 15/03, so no FC sale is left. Had the FC choice
    // been kept, the list would be empty instead of showing the USD sale of Lait.
    ASSERT_EQ(h->affichees().size(), 1);
    EXPECT_EQ(h->affichees()[0].produit, "Lait");

    h->definirPeriode(QDate(2026, 4, 1), QDate(2026, 4, 30));
    ASSERT_TRUE(attendreQue([&] { return !h->occupe(); }));
    EXPECT_TRUE(h->affichees().isEmpty());
    EXPECT_TRUE(h->findChild<QLabel*>("aucuneVente")->isVisible());
    // With no sale there is no currency to choose from, so the selector hides and the empty notice
    // takes over.
    EXPECT_FALSE(h->findChild<QComboBox*>("choixDevise")->isVisible());
}

TEST_F(Historique, TotalUsesTheSoldQuantityAndTheDetailsShowTheLabels)
{
    vente("Tissu", 10, 1000, "2026-03-02", {{"qte_vente", 2.5}, {"remise", 100}, {"tva", 50}});
    auto* h = ouvrir();
    ASSERT_EQ(h->affichees().size(), 1);
    // 1000 x 2.5 = 2500, less 100 discount, plus 50 tax, gives 2450. Using qte, which is 10, would
    // give 9950.
    EXPECT_DOUBLE_EQ(ModeleVentes::total(h->affichees()[0]), 1000 * 2.5 - 100 + 50);
    h->afficherDetails(0);
    QDialog* d = nullptr;
    // afficherDetails returns while its dialog is open, so the dialog is searched for among the
    // top-level widgets.
    ASSERT_TRUE(attendreQue([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "detailsVente" && w->isVisible()) d = qobject_cast<QDialog*>(w);
        return d != nullptr;
    }));
    EXPECT_EQ(d->windowTitle(), "Détails de la Vente");
    EXPECT_EQ(d->findChild<QLabel*>("totalVente")->text(), "Total Vente: 2450.00 FC");
    auto* t = d->findChild<QTableWidget*>("tableDetails");
    QStringList libelles;
    for (int i = 0; i < t->rowCount(); ++i) libelles << t->item(i, 0)->text();
    EXPECT_TRUE(libelles.contains("Utilisateur Suppression"));
    // Columns appear under readable labels; the raw name pa must not show up in the table.
    EXPECT_FALSE(libelles.contains("pa"));
    // The row is found by its label, so the check does not depend on the table's order. A sale
    // that was not deleted reads "Non" there.
    for (int i = 0; i < t->rowCount(); ++i)
        if (t->item(i, 0)->text() == "Utilisateur Suppression") EXPECT_EQ(t->item(i, 1)->text(), "Non");
}

TEST_F(Historique, DeletionGivesTheStockBackAndPushesTheLines)
{
    bdd().insert("produits", {{"produit", "Pain"}, {"barcode", "B-Pain"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}, {"qte", 10}, {"nature", "Produit"}});
    const qint64 id = vente("Pain", 2, 500, "2026-03-14");
    // A credit line that the list leaves out: row 0 is still Pain although this one is newer. It
    // also serves to check the push below.
    const qint64 credit = vente("Lait", 1, 100, "2026-03-14", {{"status", "5"}});
    auto* h = ouvrir();
    // The delete button works on the selected row, so the selection has to come before the click.
    h->findChild<QTableView*>("listeVentes")->selectRow(0);
    ASSERT_EQ(h->affichees()[0].id, id);
    QTest::mouseClick(h->findChild<QPushButton*>("boutonSupprimer"), Qt::LeftButton);
    confirmer(true);
    EXPECT_TRUE(messageVu(h, "Vente supprimée avec succès et stock mis à jour."));
    const auto ligne = bdd().rawQuery("SELECT status, delete_user, delete_time, etat FROM ventes WHERE id = ?", {id}).value(0);
    EXPECT_EQ(ligne["status"].toString(), "1");
    EXPECT_EQ(ligne["delete_user"].toString(), "Agent Un");
    // The stored time is the fixed clock's 10:30, written with the date as one text.
    EXPECT_EQ(ligne["delete_time"].toString(), "2026-03-15 à 10:30");
    // The product shows two more: its opening balance kept the 10 it showed with the sale.
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits").value(0)["qte"].toDouble(), 12);
    // The message comes before the push is over, so etat can be trusted only once the screen is
    // idle again.
    ASSERT_TRUE(attendreQue([&] { return !h->occupe(); }, 10000));
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM ventes WHERE id = ?", {id}).value(0)["etat"].toString(), "ok");
    // The credit line is still marked as waiting after the push, unlike the deleted sale, which is
    // now "ok".
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM ventes WHERE id = ?", {credit}).value(0)["etat"].toString(), "no");
    EXPECT_TRUE(h->affichees().isEmpty());
    // The product script is not served here: the user is told the push did not go.
    EXPECT_FALSE(serveur().requetesVers("/zolt/mob/sync_produits.php").isEmpty());
}

TEST_F(Historique, DeletionMessagesByKindOfLine)
{
    struct Cas {
        const char* nom;
        QVariantMap colonnes;
        const char* message;
    };
    // No product exists in this test, so the first three cases would also report a missing product
    // if they were not settled before the stock lookup. Only the last one keeps both a barcode and
    // a quantity, and so reaches it.
    const QList<Cas> cas{
        {"service", {{"nature", "Service"}}, "Vente de service supprimée avec succès."},
        {"sans code", {{"barcode", QVariant()}}, "Vente supprimée."},
        {"quantite nulle", {{"qte", 0}}, "Vente supprimée."},
        {"produit disparu", {}, "Vente supprimée mais produit non trouvé pour mise à jour du stock."},
    };
    for (const auto& c : cas) {
        // The case name doubles as the product name, and therefore as part of the default barcode.
        const qint64 id = vente(c.nom, 1, 10, "2026-03-14", c.colonnes);
        EXPECT_EQ(SuppressionVente::supprimerLocale(bdd(), id, "M1", "S1", "Agent Un"), QString::fromUtf8(c.message)) << c.nom;
    }
    // An unknown id is answered with a message, not an exception.
    EXPECT_EQ(SuppressionVente::supprimerLocale(bdd(), 9999, "M1", "S1", "Agent Un"), "Vente non trouvée dans la base de données.");
}

TEST_F(Historique, RightsGuardTheDeletion)
{
    EXPECT_FALSE(SuppressionVente::autorise("User", "non"));
    EXPECT_FALSE(SuppressionVente::autorise("User", "supprimer_vente"));   // the right is absent
    EXPECT_TRUE(SuppressionVente::autorise("User", "oui"));
    // Admin may delete even when the right says "non"; for User, nothing but "oui" opens it.
    EXPECT_TRUE(SuppressionVente::autorise("Admin", "non"));

    prefs().setString("role", "User");
    prefs().setString("supprimer_vente", "non");
    const qint64 id = vente("Pain", 1, 10, "2026-03-14");
    auto* h = ouvrir();
    h->findChild<QTableView*>("listeVentes")->selectRow(0);
    // The button can still be clicked without the right: the refusal comes as a message, before
    // any confirmation, and the sale keeps status 0.
    QTest::mouseClick(h->findChild<QPushButton*>("boutonSupprimer"), Qt::LeftButton);
    EXPECT_TRUE(messageVu(h, "Action non autorisée pour ce rôle."));
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM ventes WHERE id = ?", {id}).value(0)["status"].toString(), "0");
}

TEST_F(Historique, SchoolFeeAndRentCorrectionsFollowTheDeletion)
{
    prefs().setString("annee", "2025-2026");
    // The paid total of 300 is the sum of the two fee sales below, 200 and 100.
    bdd().insert("apprenants", {{"code", "MAT1"}, {"paye", 300}, {"idm", "M1"}, {"id_suc", "S1"}});
    // For a fee sale, barcode carries the learner's code and operation the school year. These tie
    // it to the code in apprenants and to matricule and annee_scolaire in the enrolment.
    const QVariantMap frais{{"id_produit", "FRSC"}, {"id_categorie", "FRSC"}, {"barcode", "MAT1"}, {"operation", "2025-2026"}, {"nature", "PAIEMENT FRAIS"}};
    const qint64 a = vente("Frais", 1, 200, "2026-03-01", frais);
    QVariantMap autre = frais;
    autre["tableid"] = "Autre section";   // counted: no class or section filter
    vente("Frais", 1, 100, "2026-03-02", autre);
    // Tied to the sale by invoice number alone: F1 is the default number in vente().
    bdd().insert("paiementloyer", {{"facture", "F1"}, {"status", 0}, {"idm", "M1"}, {"id_suc", "S1"}});
    bdd().insert("inscriptions_ecole", {{"iu", "INS1"}, {"matricule", "MAT1"}, {"annee_scolaire", "2025-2026"}, {"montant_paye", 300},
                                        {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // A deletion whose kept totals cannot be written leaves everything as it was: the sale,
    // the learner's paid total and the enrolment's move together or not at all.
    bdd().db().execute("CREATE TEMP TRIGGER refus BEFORE UPDATE OF montant_paye ON inscriptions_ecole BEGIN SELECT RAISE(ABORT, 'refus'); END");
    // The trigger turns the enrolment update into an SQL error. ABORT undoes only the failing
    // statement, so finding the sale and the learner unchanged shows that the writes share one
    // transaction.
    EXPECT_ANY_THROW(SuppressionVente::supprimerLocale(bdd(), a, "M1", "S1", "Agent Un"));
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM ventes WHERE id = ?", {a}).value(0)["status"].toString(), "0");
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT paye FROM apprenants").value(0)["paye"].toDouble(), 300);
    // The same deletion is tried again without the trigger, so the only difference between the two
    // runs is the refused update.
    bdd().db().execute("DROP TRIGGER refus");
    SuppressionVente::supprimerLocale(bdd(), a, "M1", "S1", "Agent Un");
    // Only the 100 paid under the other section remains, for the learner and, below, for the
    // enrolment.
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT paye FROM apprenants").value(0)["paye"].toDouble(), 100);
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT montant_paye FROM inscriptions_ecole").value(0)["montant_paye"].toDouble(), 100);
    // The rent payment of the same invoice is marked deleted along with the sale.
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM paiementloyer").value(0)["status"].toString(), "1");
}

TEST_F(Historique, PushMessagesTellNothingToSendARefusalAndNoNetwork)
{
    EXPECT_EQ(attendre(SuppressionVente::envoyerVentes(bdd())), "Aucune donnée à synchroniser");
    vente("Pain", 1, 10, "2026-03-14");
    serveur().forcer("/zolt/mob/sync_ventes.php", demo::Reponse::erreur("Compte suspendu"));
    // A refusal shows the server's own text and leaves the sale waiting; otherwise the retry below
    // would answer that there is nothing to send.
    EXPECT_EQ(attendre(SuppressionVente::envoyerVentes(bdd())), "Compte suspendu");
    serveur().nePlusForcer("/zolt/mob/sync_ventes.php");
    EXPECT_EQ(attendre(SuppressionVente::envoyerVentes(bdd())), "Ventes synchronisées en ligne avec succès !");
    // Pain has gone by now, so a new sale is needed for the push to have something to send when
    // the server is stopped.
    vente("Lait", 1, 10, "2026-03-14");
    serveur().arreter();
    EXPECT_EQ(attendre(SuppressionVente::envoyerVentes(bdd())), "Pas de connexion internet");
}

TEST_F(Historique, OnlineModeReadsAndDeletesThroughTheServer)
{
    vente("Pain", 2, 500, "2026-03-14");
    vente("Lait", 1, 3, "2026-03-13");
    QJsonArray a;
    for (const auto& l : bdd().rawQuery("SELECT * FROM ventes")) a.append(QJsonObject::fromVariantMap(l));
    demo::lignes_recues::stocker(serveur(), "ventes", "M1", a);
    // Only the server holds the two sales from here on, so what the screen lists and deletes is
    // the server's copy.
    bdd().execute("DELETE FROM ventes");
    prefs().setString("internet_only", "oui");
    auto* h = ouvrir();
    ASSERT_EQ(h->affichees().size(), 2);
    // Lait is dated a day before Pain but was inserted after it, and the list puts the latest line
    // first.
    EXPECT_EQ(h->affichees()[0].produit, "Lait");
    h->findChild<QTableView*>("listeVentes")->selectRow(0);
    QTest::mouseClick(h->findChild<QPushButton*>("boutonSupprimer"), Qt::LeftButton);
    confirmer(true);
    EXPECT_TRUE(messageVu(h, "Vente supprimée avec succès."));
    ASSERT_EQ(h->affichees().size(), 1);
    // The server keeps the deletion: a new load no longer lists it.
    auto* h2 = ouvrir();
    EXPECT_EQ(h2->affichees().size(), 1);

    // Plain text where JSON is expected: the screen must end its loading with an empty list and a
    // prefixed error.
    serveur().forcer("/zolt/mob/api_historique.php", demo::Reponse::brut("oops", "text/plain"));
    auto* h3 = ouvrir();
    EXPECT_TRUE(h3->affichees().isEmpty());
    EXPECT_TRUE(messageVu(h3, "Erreur de chargement: Reponse serveur invalide"));
}

TEST_F(Historique, PrintOpensTheDuplicateOfTheLinesInvoice)
{
    vente("Pain", 2, 500, "2026-03-14");
    auto* h = ouvrir();
    h->imprimer(0);
    // Read with no wait, so imprimer must have pushed the duplicate's screen by the time it
    // returns. F1 is the number vente() gives by default.
    auto* d = qobject_cast<ImprimerVentesEncoreScreen*>(nav->courant());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->numero(), "F1");
}
