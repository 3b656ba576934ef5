// The services of a subscribed customer: recording a line with its ticket on the customer's row,
// the day groups and details, deactivation, and the exchange of the lines with the server.
#include "clients/formule.h"
#include "clients/paiement_abonne.h"
#include "components/feuille_bas.h"
#include "test_abonnement_commun.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace zolt::test {
namespace test_abonnement_prestations {

// Drives the subscriber services screen in a real window against the test database and demo
// server, and checks both the stored rows and what is shown. SetUp stores one customer and two
// categories, ouvrir pushes the screen and waits for its first load, then lines arrive either
// through the form (enregistrer) or straight into the table (ligne). Two columns carry the meaning
// throughout: status is "0" for a live line and "1" for a deactivated one, etat is "no" while a
// line waits for upload and "ok" once sent. Lines inserted with ligne before ouvrir are part of
// the first load, while exports read the table when they are started.
class Prestations : public AvecAbonnes {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        AvecAbonnes::SetUp();
        // The order status starts as "clos" so that the recording test can see it turn to
        // "encours".
        client("Mbala", "C1", {{"nature_garantie", "souscrit"}, {"description_garantie", "Or"}, {"status_commande", "clos"}});
        for (const char* c : {"Chemises", "Pantalons"})
            bdd().insert("categories", {{"categorie", c}, {"idm", idm}, {"status", "0"}});
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, so no screen is left alive using
        // what AvecAbonnes cleans up.
        f.reset();
        AvecAbonnes::TearDown();
    }
    PaiementAbonneScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new PaiementAbonneScreen("Mbala", "C1", "Or");
        f->nav->push(e);
        // EXPECT is needed here because ASSERT macros only compile in functions returning void.
        // After a timeout the screen is still returned and the test goes on.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // A line as stored, `autres` overriding.
    void ligne(const QString& description, double qte, const QVariant& categorie, const QVariantMap& autres = {})
    {
        // The defaults describe a live line of customer C1 that is still to be uploaded. The
        // counter is raised before use, so the first line's iu ends in 001 and the next in 002,
        // which keeps the keys distinct within a test.
        QVariantMap l = {{"description", description}, {"qte", qte}, {"categorie", categorie}, {"date_operation", "2025-03-03"},
                         {"iu_client", "C1"}, {"client", "Mbala"}, {"user", "Kasa Mbuyi"}, {"idm", idm}, {"id_suc", idsuc},
                         {"status", "0"}, {"etat", "no"}, {"iu", QString::number(1740990000000 + (++_lignes))}};
        // Inserting under an existing key replaces its value, so the overrides must come after the
        // defaults. Passing {"etat", "ok"} turns the pending line into one already sent.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) l.insert(it.key(), it.value());
        bdd().insert("prestations_abonnes", l);
    }
    // GoogleTest builds a new fixture object for each test, so the numbering starts again from
    // zero.
    int _lignes = 0;
    // Fills the sheet and presses save without waiting for the outcome, because callers expect
    // either a refusal or a row. An empty category leaves the form's current choice alone. A
    // failed ASSERT in here leaves this helper but not the calling test, which then fails on its
    // own checks.
    void enregistrer(PaiementAbonneScreen* e, const QString& description, const QString& qte, const QString& categorie, bool date = true)
    {
        cliquer(e, "ajouter");
        FeuilleBas* s = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleBas>("feuilleAjoutPrestation")) != nullptr; }));
        saisir(s, "champDescription", description);
        saisir(s, "champQuantite", qte);
        if (!categorie.isEmpty()) {
            // The category list is searched for in the whole window, not under the sheet, and the
            // pick is then checked in the sheet's own field.
            e->_showCategoriesModal();
            QListWidget* l = nullptr;
            ASSERT_TRUE(attendreQue([&] { return (l = trouverAffiche<QListWidget>(f->fenetre.get(), "listeCategories")) != nullptr; }));
            toucherLigne(l, categorie);
            ASSERT_EQ(trouver<QLineEdit>(s, "champCategorie")->text(), categorie);
        }
        if (date) {
            // A click on the field opens the date dialog, which repondreDate answers. The wait for
            // text in the field keeps the save from being pressed before the date has arrived.
            QTest::mouseClick(trouver<QLineEdit>(s, "champDateRetrait"), Qt::LeftButton);
            ASSERT_TRUE(repondreDate(QDate(2025, 3, 10)));
            ASSERT_TRUE(attendreQue([&] { return !trouver<QLineEdit>(s, "champDateRetrait")->text().isEmpty(); }));
        }
        cliquer(s, "enregistrerPrestation");
    }
    // Ordering by id gives insertion order, which the tests rely on when they read a line by its
    // position.
    Lignes lignes() { return bdd().rawQuery("SELECT * FROM prestations_abonnes ORDER BY id"); }
};

TEST_F(Prestations, ARecordingStampsTheCustomerAndShowsInTheDayGroups)
{
    PaiementAbonneScreen* e = ouvrir();
    EXPECT_TRUE(trouver<QLabel>(e, "aucunePrestation")->isVisible());
    EXPECT_EQ(trouver<QLabel>(e, "nomClient")->text(), "Mbala");

    // Description and date are given but quantity and category are empty, so the form must refuse
    // and leave the table empty.
    enregistrer(e, "Costume", "", "", true);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez remplir tous les champs"); }));
    EXPECT_TRUE(lignes().isEmpty());

    // The comma and the surrounding spaces are deliberate: " 1,5 " has to be stored as the number
    // 1.5.
    enregistrer(e, "Chemise blanche", " 1,5 ", "Chemises");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Prestation ajoutée avec succès"); }));
    ASSERT_EQ(lignes().size(), 1);
    const QVariantMap l = lignes().first();
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 1.5);
    EXPECT_EQ(l.value("categorie").toString(), "Chemises");
    EXPECT_EQ(l.value("date_operation").toString(), "2025-03-03");
    EXPECT_EQ(l.value("date_retrait").toString(), "2025-03-10");
    // This same ticket is expected in numero_ticket on the customer's row below, which ties the
    // line to the customer's current order.
    EXPECT_EQ(l.value("iu_formule").toString(), "FS20250303090507");
    EXPECT_EQ(l.value("formule").toString(), "Or");
    EXPECT_EQ(l.value("mode").toString(), "en cours");
    EXPECT_EQ(l.value("etat").toString(), "no");
    EXPECT_EQ(l.value("user").toString(), "Kasa Mbuyi");
    EXPECT_EQ(l.value("id_user").toString(), "kasa@boutique.cd");
    const QVariantMap c = ligneClient("C1");
    // The customer was stored as "clos", so "encours" can only come from the recording. Its etat
    // of "no" also marks the customer's row as waiting for upload.
    EXPECT_EQ(c.value("status_commande").toString(), "encours");
    EXPECT_EQ(c.value("numero_ticket").toString(), "FS20250303090507");
    EXPECT_EQ(c.value("date_retrait").toString(), "2025-03-10");
    EXPECT_EQ(c.value("etat").toString(), "no");

    // The category stays chosen for the next line; a second recording in the same second gets
    // its own ticket and key.
    // A quantity that does not read records nothing; the form keeps it for a correction.
    enregistrer(e, "Pantalon gris", "abc", "");
    // The expected text is built from the parser's own error, so rewording that error does not
    // break the test.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Quantité / Nombre : ") + lireQuantiteSaisie("abc").erreur); }));
    EXPECT_EQ(lignes().size(), 1);
    FeuilleBas* s = f->superpose<FeuilleBas>("feuilleAjoutPrestation");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLineEdit>(s, "champQuantite")->text(), "abc");
    // Correcting the quantity in the open sheet is enough: description and date are still there
    // from the refused attempt.
    saisir(s, "champQuantite", "2");
    cliquer(s, "enregistrerPrestation");
    ASSERT_TRUE(attendreQue([&] { return lignes().size() == 2; }));
    // No category was passed for this line, so the value comes from the choice made for the first
    // one.
    EXPECT_EQ(lignes().at(1).value("categorie").toString(), "Chemises");
    EXPECT_DOUBLE_EQ(lignes().at(1).value("qte").toDouble(), 2);
    // The plain ticket is already taken by the first line, so the second gets the suffix "-2".
    EXPECT_EQ(lignes().at(1).value("iu_formule").toString(), "FS20250303090507-2");
    EXPECT_NE(lignes().at(1).value("iu"), lignes().at(0).value("iu"));
    // Both lines share a day and a user, so they form one group with a count of 2 and not two
    // groups.
    ASSERT_TRUE(attendreQue([&] { return e->jours().size() == 1 && e->jours().first().value("count").toInt() == 2; }));
    QStringList comptes;
    // Labels are gathered afresh on each poll because the cards may be rebuilt between two polls.
    // Hidden labels are skipped, and since the list lives outside the lambda, a failure prints
    // what was last seen.
    EXPECT_TRUE(attendreQue([&] {
        comptes.clear();
        for (auto* l : e->findChildren<QLabel*>("nombreArticles"))
            if (l->isVisibleTo(e)) comptes << l->text();
        return comptes == QStringList({"2 article(s)"});
    })) << comptes.join(", ").toStdString();
    photo(f->fenetre.get(), "prestations_1366");
}

TEST_F(Prestations, DetailsCountPerCategoryAndDeactivationNeedsARole)
{
    // Four live lines fall on 3 March under one user. The deactivated line with quantity 9 would
    // spoil the Chemises total if it were counted, and the last line differs in both day and user
    // to form a second group.
    ligne("Chemise", 2, "Chemises");
    ligne("Pantalon", 1.5, "Pantalons");
    ligne("Drap", 3, "");
    ligne("Veste", 1, "Chemises");
    ligne("Ancienne", 9, "Chemises", {{"status", "1"}});
    ligne("Autre jour", 1, "Chemises", {{"date_operation", "2025-03-01"}, {"user", "Nsimba"}});
    PaiementAbonneScreen* e = ouvrir();
    // The groups are 3 March and 1 March, with the most recent day first. The deactivated line
    // adds no group and no count.
    ASSERT_EQ(e->jours().size(), 2);
    EXPECT_EQ(e->jours().first().value("date_operation").toString(), "2025-03-03");

    // The last argument is the number of operations in the group, here the four live lines of that
    // day.
    e->_showDetailsBottomSheet("2025-03-03", "Kasa Mbuyi", 4);
    QTableWidget* t = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (t = trouverAffiche<QTableWidget>(f->fenetre.get(), "tableauDetails")) != nullptr; }));
    QStringList entetes;
    for (int c = 0; c < t->columnCount(); ++c) entetes << t->horizontalHeaderItem(c)->text();
    // Lines are listed from the newest: Veste brings Chemises, Drap the empty category, Pantalon
    // brings Pantalons. An uncategorised line therefore gets a column of its own with a blank
    // heading.
    EXPECT_EQ(entetes, QStringList({"N°", "Description", "Chemises", "", "Pantalons", "Action"})) << "ordre de première apparition";
    // Four lines plus the totals row, which sits last at index 4.
    ASSERT_EQ(t->rowCount(), 5);
    EXPECT_EQ(t->item(0, 1)->text(), "Veste");
    EXPECT_EQ(t->item(0, 2)->text(), "1.0");
    QStringList totaux;
    // Chemises adds 2 and 1 to give 3.00, the blank column holds the 3 of Drap, and Pantalons
    // holds 1.50. Totals use two decimals where the quantity cells above use one.
    for (int c = 2; c <= 4; ++c) totaux << t->item(4, c)->text();
    EXPECT_EQ(totaux, QStringList({"3.00", "3.00", "1.50"}));
    photo(f->fenetre.get(), "prestations_details_1366");

    // The role changes while the table is open, so the refusal shows that it is read when the
    // action is pressed and not when the screen is built.
    prefs().setString("role", "User");
    // The signal is emitted directly in place of a mouse click. Column 5 is Action here: number,
    // description and three category columns come before it.
    t->cellClicked(0, 5);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Vous n'êtes pas autorisé à effectuer cette action"); }));
    // Still five live lines: the four of 3 March and the one of 1 March.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM prestations_abonnes WHERE status = '0'").value(0).value("n").toInt(), 5);

    prefs().setString("role", "Admin");
    // Marking the lines as sent first means that an etat of "no" afterwards can only come from the
    // deactivation.
    bdd().execute("UPDATE prestations_abonnes SET etat = 'ok'");
    // The table is looked up again in case the refused action rebuilt or reopened the details,
    // which would leave the old pointer stale.
    ASSERT_TRUE(attendreQue([&] { return (t = trouverAffiche<QTableWidget>(f->fenetre.get(), "tableauDetails")) != nullptr; }));
    t->cellClicked(0, 5);
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Prestation désactivée avec succès"); }));
    const QVariantMap veste = bdd().rawQuery("SELECT * FROM prestations_abonnes WHERE description = 'Veste'").value(0);
    EXPECT_EQ(veste.value("status").toString(), "1");
    EXPECT_EQ(veste.value("etat").toString(), "no") << "la désactivation repart au prochain envoi";
    QLabel* resume = nullptr;
    // The details refresh after the deactivation, going from 4 operations to 3. The space after
    // the digit keeps a number such as 30 from matching.
    ASSERT_TRUE(attendreQue([&] { return (resume = trouverAffiche<QLabel>(f->fenetre.get(), "resumeDetails")) != nullptr
                                          && resume->text().contains("Total: 3 "); }));
    EXPECT_EQ(resume->text(), "Utilisateur: Kasa Mbuyi | Total: 3 opérations");

    // With the day's last live line deactivated, the details have nothing left to show.
    bdd().execute("UPDATE prestations_abonnes SET status = '1' WHERE date_operation = '2025-03-03' AND description <> 'Drap'");
    e->_showDetailsBottomSheet("2025-03-03", "Kasa Mbuyi", 1);
    // Waiting for two rows, Drap and the totals, avoids picking up the earlier and longer table.
    ASSERT_TRUE(attendreQue([&] { return (t = trouverAffiche<QTableWidget>(f->fenetre.get(), "tableauDetails")) != nullptr
                                          && t->rowCount() == 2 && t->isVisible(); }));
    // The Action column moves with the number of categories, so its index is computed. With the
    // blank category alone it is 3, not 5.
    t->cellClicked(0, t->columnCount() - 1);
    EXPECT_TRUE(attendreQue([&] { return trouverAffiche<QLabel>(f->fenetre.get(), "aucuneDonnee") != nullptr; }));
}

TEST_F(Prestations, ExportSendsPendingLinesAndMarksThemSent)
{
    PaiementAbonneScreen* e = ouvrir();
    // With nothing pending the export ends in an error message, and the request check below shows
    // that the server was not contacted.
    e->envoiPrestationsAbonnes();
    ASSERT_TRUE(attendreQue([e] { return e->echangesEnCours() == 0; }));
    EXPECT_TRUE(f->aAffiche("Erreur: Exception: Aucune prestation à synchroniser !"));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_prestations.php").isEmpty());

    // Three cases: a pending live line, a pending deactivated line with a null category, and one
    // already sent that must be left out.
    ligne("Chemise", 2, "Chemises");
    ligne("Désactivée", 1, QVariant(), {{"status", "1"}});
    ligne("Déjà envoyée", 1, "Chemises", {{"etat", "ok"}});
    entreeMenu(e, "menuPrestations", "Exporter");
    ASSERT_TRUE(attendreQue([e] { return e->echangesEnCours() == 0; }, 30000));
    // The deactivated line counts as sent too, since the server has to learn that it was
    // withdrawn.
    EXPECT_TRUE(f->aAffiche("2 prestations synchronisées avec succès"));
    const auto envois = serveur().requetesVers("/zolt/mob/sync_prestations.php");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois.first().champ("id_suc"), idsuc);
    // The lines travel as JSON text inside one form field, so the field is parsed separately.
    const QJsonArray envoyees = QJsonDocument::fromJson(envois.first().champ("prestations").toUtf8()).array();
    ASSERT_EQ(envoyees.size(), 2);
    // The second entry is the deactivated line. Its null category must stay a JSON null and not
    // become an empty string, and id and qte must go out as numbers, not as text.
    const QJsonObject d = envoyees.at(1).toObject();
    EXPECT_EQ(d.value("status").toString(), "1");
    EXPECT_TRUE(d.value("categorie").isNull());
    EXPECT_TRUE(d.value("id").isDouble());
    EXPECT_TRUE(d.value("qte").isDouble());
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM prestations_abonnes WHERE etat = 'no'").value(0).value("n").toInt(), 0);

    // A line changed while its upload runs stays pending for the next export.
    bdd().execute("UPDATE prestations_abonnes SET etat = 'no' WHERE description = 'Chemise'");
    e->envoiPrestationsAbonnes();
    // The quantity changes after the export has started, and etat is not touched. The line must
    // therefore stay pending because its content differs from what was sent, otherwise the value 5
    // would not reach the server.
    bdd().execute("UPDATE prestations_abonnes SET qte = 5 WHERE description = 'Chemise'");
    ASSERT_TRUE(attendreQue([e] { return e->echangesEnCours() == 0; }, 30000));
    // The message counts what was uploaded, even though the line is still pending.
    EXPECT_TRUE(f->aAffiche("1 prestations synchronisées avec succès"));
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM prestations_abonnes WHERE description = 'Chemise'").value(0).value("etat").toString(), "no");
}

TEST_F(Prestations, ImportKeepsPendingLocalChangesAndAddsNewLinesToThisBranch)
{
    ligne("Chemise locale", 2, "Chemises", {{"iu", "111"}});
    ligne("Pantalon envoyé", 1, "Pantalons", {{"iu", "222"}, {"etat", "ok"}});
    PaiementAbonneScreen* e = ouvrir();
    QJsonArray recues;
    // The received lines name another merchant and branch on purpose, to show that those values
    // are not copied into a new local row.
    auto objet = [&](const char* iu, const char* description) {
        return QJsonObject{{"iu", iu}, {"description", description}, {"qte", 4}, {"date_operation", "2025-03-02"}, {"iu_client", "C1"},
                           {"client", "Mbala"}, {"categorie", "Chemises"}, {"etat", "ok"}, {"status", "0"}, {"idm", "autre"}, {"id_suc", "autre"}};
    };
    recues << objet("111", "Chemise serveur") << objet("222", "Pantalon serveur") << objet("333", "Nouvelle");
    serveur().forcer("/zolt/mob/recuperer_prestations.php", demo::Reponse::json({{"status", "success"}, {"prestations", recues}}));
    entreeMenu(e, "menuPrestations", "Importer");
    ASSERT_TRUE(attendreQue([e] { return e->echangesEnCours() == 0; }, 30000));
    EXPECT_TRUE(f->aAffiche("Synchronisation des prestations terminée !"));
    const Lignes l = lignes();
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l.at(0).value("description").toString(), "Chemise locale") << "une modification locale en attente n'est pas écrasée";
    EXPECT_EQ(l.at(1).value("description").toString(), "Pantalon serveur");
    EXPECT_DOUBLE_EQ(l.at(1).value("qte").toDouble(), 4);
    // The new line takes the identifiers of this device's merchant and branch in place of "autre".
    EXPECT_EQ(l.at(2).value("idm").toString(), idm);
    EXPECT_EQ(l.at(2).value("id_suc").toString(), idsuc);
    // An etat of "ok" keeps an imported line from being uploaded again by the next export.
    EXPECT_EQ(l.at(2).value("etat").toString(), "ok");

    // A successful reply without a "prestations" list must be reported as no data, not treated as
    // a failure.
    serveur().forcer("/zolt/mob/recuperer_prestations.php", demo::Reponse::json({{"status", "success"}}));
    e->synchroniserPrestationsAbonnes();
    ASSERT_TRUE(attendreQue([e] { return e->echangesEnCours() == 0; }, 30000));
    EXPECT_TRUE(f->aAffiche("Aucune donnée"));
}

TEST_F(Prestations, LinesRoundTripThroughTheDemoServer)
{
    ligne("Chemise", 2, "Chemises");
    PaiementAbonneScreen* e = ouvrir();
    e->envoiPrestationsAbonnes();
    ASSERT_TRUE(attendreQue([e] { return e->echangesEnCours() == 0; }, 30000));
    // Emptying the local table leaves the server as the one place the line can come back from.
    bdd().execute("DELETE FROM prestations_abonnes");
    e->synchroniserPrestationsAbonnes();
    ASSERT_TRUE(attendreQue([e] { return e->echangesEnCours() == 0; }, 30000));
    const Lignes l = lignes();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.first().value("description").toString(), "Chemise");
    EXPECT_EQ(l.first().value("categorie").toString(), "Chemises");
    EXPECT_EQ(l.first().value("iu_client").toString(), "C1");
}
}
}
