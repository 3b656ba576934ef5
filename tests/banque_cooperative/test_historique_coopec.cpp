// The home's history of deposits (listing, reprint as a duplicate with the member looked up,
// deletion by an administrator with its upload), the treasury report, and the product lists.
#include "banque_cooperative/coopec_donnees.h"
#include "banque_cooperative/dashboard_coopec_screen.h"
#include "banque_cooperative/impression_coopec_screen.h"
#include "banque_cooperative/produits_coopec_screen.h"
#include "components/feuille_bas.h"
#include "outils_coopec.h"
#include "outils_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include <QCalendarWidget>
#include <QDialog>
#include <QDir>
#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// The tests put operations into the local table, open the home screen in a window and either press
// its buttons or call its methods directly. A method that waits for a dialog is started first and
// kept as a task; the test then answers the dialog and only afterwards waits for the task with
// attendre(). Waiting earlier would block, since nobody would answer.
class HistoriqueCoopec : public CoopecTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The window and its screens go before the base fixture is taken down. Left to the
        // unique_ptr they would be destroyed with the fixture object, after CoopecTest::TearDown()
        // had already run.
        f.reset();
        CoopecTest::TearDown();
    }
    DashboardCoopecScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new DashboardCoopecScreen;
        f->nav->push(e);
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a pointer. A load that never ends is thus reported, but the test
        // goes on.
        EXPECT_TRUE(attendreQue([&] { return !e->chargement(); }));
        return e;
    }
    QListWidget* liste() const
    {
        auto* s = f->superpose<FeuilleBas>("listeOperationsCoopec");
        // A null result means that the sheet of operations is not on display, and several tests
        // rely on it to check exactly that.
        return s ? trouver<QListWidget>(s, "listeOperations") : nullptr;
    }
};

TEST_F(HistoriqueCoopec, ThePeriodDialogStartsAWeekAgoAndListsTheLiveOperationsNewestFirst)
{
    // Three of the five rows can be listed. C is marked deleted and E belongs to branch S2. D, on
    // the 1st, lies outside the default week and enters only once the start date has been moved
    // back.
    operation("A", 100, "FC", "2026-12-15");
    operation("B", 20, "USD", "2026-12-17");
    operation("C", 30, "FC", "2026-12-17", "depot", 1);
    operation("D", 40, "FC", "2026-12-01");
    operation("E", 50, "FC", "2026-12-17", "retrait", 0, "S2");
    auto* e = ouvrir();
    auto t = e->_showHistoriqueModal();
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("periodeHistorique") != nullptr; }));
    auto* d = dialogue<QDialog>("periodeHistorique");
    // The test's today is 18 December 2026, and seven days earlier is the 11th.
    EXPECT_EQ(trouver<QPushButton>(d, "dateDebut")->text(), "2026-12-11");
    EXPECT_EQ(trouver<QPushButton>(d, "dateFin")->text(), "2026-12-18");
    // The start moved back to the 1st through the date picker, which stops at today.
    cliquer(d, "dateDebut");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("choixDate") != nullptr; }));
    auto* calendrier = trouver<QCalendarWidget>(dialogue<QDialog>("choixDate"), "calendrier");
    EXPECT_EQ(calendrier->maximumDate(), QDate(2026, 12, 18));
    EXPECT_EQ(calendrier->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendrier->selectedDate(), QDate(2026, 12, 11));
    calendrier->setSelectedDate(QDate(2026, 12, 1));
    cliquer(dialogue<QDialog>("choixDate"), "validerDate");
    ASSERT_TRUE(attendreQue([&] { return trouver<QPushButton>(d, "dateDebut")->text() == "2026-12-01"; }));
    cliquer(d, "validerPeriode");
    // The task ends only after the period has been validated, and the sheet is looked for once it
    // is finished.
    attendre(std::move(t));
    ASSERT_NE(liste(), nullptr);
    ASSERT_EQ(liste()->count(), 3);
    // An operation dated without a time shows 00:00, and the amount has two decimals whatever was
    // stored. B of the 17th comes first, then A of the 15th and D of the 1st.
    EXPECT_EQ(liste()->item(0)->text(), "depot   [depot]\nID Membre: 7781\n17/12/2026 00:00\nMontant: 20.00 USD");
    EXPECT_TRUE(liste()->item(1)->text().endsWith("Montant: 100.00 FC"));
    EXPECT_TRUE(liste()->item(2)->text().endsWith("Montant: 40.00 FC"));
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("historique_coopec_1366.png"));
}

TEST_F(HistoriqueCoopec, AnEmptyOrReversedPeriodListsNothing)
{
    auto* e = ouvrir();
    // This must run before the operation below is inserted, while the period is still empty.
    attendre(e->_afficherListeOperations(QDate(2026, 12, 1), QDate(2026, 12, 18)));
    EXPECT_TRUE(f->aAffiche("Aucune opération sur cette période."));
    operation("A", 100, "FC", "2026-12-15");
    // The operation of the 15th lies between the two dates, so only their reversed order keeps it
    // out.
    attendre(e->_afficherListeOperations(QDate(2026, 12, 18), QDate(2026, 12, 1)));
    EXPECT_EQ(liste(), nullptr);
}

TEST_F(HistoriqueCoopec, AReprintIsADuplicateThatNamesTheMemberAndAccount)
{
    operation("090514030325E12D7781", 100, "FC", "2026-12-15");
    // The fake print dialog has to be in place before the receipt opens, because the receipt
    // starts printing by itself: the test presses nothing between arriving on that screen and the
    // single opening counted below.
    FauxDialogue impression;
    auto* e = ouvrir();
    attendre(e->_afficherListeOperations(QDate(2026, 12, 11), QDate(2026, 12, 18)));
    ASSERT_NE(liste(), nullptr);
    cliquer(liste()->parentWidget(), "reimprimer");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionCoopecScreen"; }));
    auto* r = qobject_cast<ImpressionCoopecScreen*>(f->courant());
    EXPECT_TRUE(r->duplicata);
    EXPECT_EQ(r->donnees.value("idtrans").toString(), "090514030325E12D7781");
    // The receipt's name joins nom and prenom and leaves out the postnom "Kasa", unlike the titles
    // of the member list.
    EXPECT_EQ(r->donnees.value("nomMembre").toString(), "Mado Lunda");
    EXPECT_EQ(r->donnees.value("telephoneMembre").toString(), "0990001122");
    EXPECT_EQ(r->donnees.value("compte").toString(), "3301");
    EXPECT_EQ(r->donnees.value("montant").toDouble(), 100);
    // Both conditions are needed: the dialog must have opened once and the printing must have
    // ended before the receipt is popped.
    EXPECT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1 && !r->impressionEnCours(); }));
    EXPECT_EQ(liste(), nullptr);   // set aside under the receipt
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return liste() != nullptr; }));
    EXPECT_EQ(liste()->count(), 1);
    // An operation whose member is unknown here still reprints.
    EXPECT_EQ(coopec::donneesReimpression({{"idtrans", "X"}, {"idmemb", "404"}}).value("nomMembre").toString(), "Inconnu");
}

TEST_F(HistoriqueCoopec, OnlyTheAdminRoleExactlyDeletesAndTheDeletionMarksUploadsAndReloads)
{
    serveur().garderRequetes(20);
    // The deposit is made through the real recording function, not with operation(), because it
    // also writes the two ledger rows that the deletion has to mark.
    const auto recu = coopec::enregistrerDepot(mado(), "501", 60);
    const QString idtrans = recu.value("idtrans").toString();
    operation("AUTRE", 5, "FC");
    auto* e = ouvrir();
    const QVariantMap ligne = bdd().query("operationsCoopec", {{}, "idtrans = ?", {idtrans}}).value(0);
    // A row without its transaction number changes nothing.
    QVariantMap sansNumero = ligne;
    sansNumero.remove("idtrans");
    attendre(e->_supprimerOperation(sansNumero));
    // This check comes before any refused or accepted deletion, while no message can have been
    // shown by one.
    EXPECT_TRUE(f->messages().isEmpty());
    prefs().setString("role", "admin");
    // The method is called without its confirmation dialog, which shows that the role is checked
    // in the deletion itself. "admin" differs from "Admin" only by its capital and is refused.
    attendre(e->_supprimerOperation(ligne));
    EXPECT_TRUE(f->aAffiche("Vous n'êtes pas autorisés à supprimer."));
    EXPECT_EQ(bdd().query("operationsCoopec", {{}, "delete_status = 1"}).size(), 0);
    prefs().setString("role", "Admin");
    auto t = e->_confirmerSuppression(ligne);
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("confirmation") != nullptr; }));
    cliquer(dialogue<QDialog>("confirmation"), "validerConfirmation");
    attendre(std::move(t));
    // The deletion is followed by an upload and by a reload of the screen. Waiting for both flags
    // keeps the checks below from reading a half-finished state.
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours() && !e->chargement(); }));
    EXPECT_TRUE(f->aAffiche("Opération supprimée avec succès"));
    EXPECT_EQ(bdd().query("operationsCoopec", {{}, "delete_status = 1"}).size(), 1);
    // The ledger rows are tied to the operation by id_compta, which holds its idtrans. Both must
    // be marked, or the books would keep a deposit that the history no longer shows.
    EXPECT_EQ(bdd().query("livre_compta", {{}, "delete_status = 1 AND id_compta = ?", {idtrans}}).size(), 2);
    EXPECT_EQ(bdd().query("operationsCoopec", {{}, "idtrans = 'AUTRE' AND delete_status = 0"}).size(), 1);
    const Lignes envoyees = demo::coopec::operationsRecues(serveur(), "M1");
    // One operation was received, the deleted one. AUTRE, which is still live on the device, is
    // not among them.
    ASSERT_EQ(envoyees.size(), 1);
    EXPECT_EQ(envoyees.first().value("delete_status").toInt(), 1);
    EXPECT_EQ(demo::coopec::livreRecu(serveur(), "M1").size(), 2);
    EXPECT_EQ(e->statut(), "Données comptables envoyées avec succès ...");
    // The day card no longer counts it.
    QStringList jour;
    for (auto* w : e->findChildren<QWidget*>())
        if (w->objectName().startsWith("jour_") && !w->isHidden()) jour << w->accessibleName();
    // 5.00 is the amount of AUTRE alone; the 60 of the deleted deposit no longer counts.
    EXPECT_EQ(jour, QStringList{"FC 5.00"});
}

TEST_F(HistoriqueCoopec, AFailedUploadAfterADeletionSaysSoOnTheHome)
{
    serveur().forcer("/zolt/mob/sync_operations_coopec.php", demo::Reponse::json({{"status", "error"}, {"message", "refus"}}));
    operation("T1", 10, "FC");
    auto* e = ouvrir();
    // No role is set in this test, so the deletion relies on the fixture's own role being allowed
    // to delete.
    attendre(e->_supprimerOperation(bdd().query("operationsCoopec").value(0)));
    EXPECT_TRUE(f->aAffiche("Erreur : refus"));
    EXPECT_TRUE(f->aAffiche("Opération supprimée avec succès"));
    // The mark on the device is kept when the upload is refused; it is not undone. That is why the
    // success message and the error are both expected.
    EXPECT_EQ(bdd().query("operationsCoopec", {{}, "delete_status = 1"}).size(), 1);
}

TEST_F(HistoriqueCoopec, TheTreasuryReportListsTheLiveOperationsWithTotalsPerCurrency)
{
    operation("T1", 2500.5, "FC", "2026-12-17");
    operation("T2", 20, "USD", "2026-12-16");
    operation("T3", 1500, "FC", "2026-12-15");
    operation("T4", 999, "FC", "2026-12-16", "depot", 1);
    // The row is inserted directly because operation() is given a currency and fills in a member,
    // and both must be missing here.
    bdd().insert("operationsCoopec", {{"idtrans", "T5"}, {"montant", 7}, {"date_operation", "2026-12-14"}, {"operation", "depot"}, {"idm", "M1"},
                                      {"idsuc", "S1"}, {"delete_status", 0}});   // no currency, no member
    const auto t = coopec::donneesTresorerie(QDate(2026, 12, 11), QDate(2026, 12, 18));
    ASSERT_EQ(t.lignes.size(), 4);
    EXPECT_EQ(t.lignes[0].numero, "1");
    EXPECT_EQ(t.lignes[0].date, "17/12/2026 00:00");
    // T5 is the oldest live row, so it comes fourth. Its missing currency is reported as FC, and
    // its amount therefore enters the FC total.
    EXPECT_EQ(t.lignes[3].devise, "FC");
    EXPECT_EQ(t.lignes[3].membre, "N/A");
    ASSERT_EQ(t.totaux.size(), 2);
    // 2500.5 + 1500 + 7 make 4007.5; the deleted 999 is left out. The extra parentheses keep the
    // comma between the template arguments from splitting the macro's argument.
    EXPECT_EQ(t.totaux[0], (QPair<QString, double>("FC", 4007.5)));
    EXPECT_EQ(t.totaux[1], (QPair<QString, double>("USD", 20)));
    // The hour 09:05:03 is chosen because the report prints it without leading zeros, as 9:5:3.
    const QByteArray pdf = coopec::pdfTresorerie(t, QDate(2026, 12, 11), QDate(2026, 12, 18), QDateTime(QDate(2026, 12, 18), QTime(9, 5, 3)));
    // simplified() turns each run of white space into one space, so the gaps and line ends of the
    // page layout do not hide an expected text.
    const QString texte = pdftotext(pdf).simplified();
    for (const char* attendu : {"Coop Lumière", "Succursale: Agence Centre", "Adresse: Av. du Lac 12", "Téléphone: 0990000000", "Rapport de Trésorerie",
                                "Agent: Amani", "Date: 2026-12-18 9:5:3", "Période: 11/12/2026 - 18/12/2026", "Date/Heure", "Opération", "Montant",
                                "Devise", "Membre", "2 500,50", "4 007,50", "Montant Total", "Signature"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu << "\n" << texte.toStdString();
    // The width of an A4 page, 210 mm, is 210 / 25.4 * 72 = 595.28 points.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 1);
    QFile sortie(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("rapport_tresorerie.pdf"));
    if (sortie.open(QIODevice::WriteOnly)) sortie.write(pdf);
}

TEST_F(HistoriqueCoopec, TheReportOfAnEmptyPeriodSaysSoAndAGeneratedOneIsOffered)
{
    auto* e = ouvrir();
    // The call can be awaited at once because an empty period opens no dialog.
    attendre(e->_genererRapportTresorerie(QDate(2026, 12, 11), QDate(2026, 12, 18)));
    EXPECT_TRUE(f->aAffiche("Aucune opération sur cette période."));
    operation("T1", 10, "FC", "2026-12-17");
    // Shared: the file with the report's text.
    QCborValue partage;
    // The handler takes the place of the platform's share channel: it keeps the arguments for the
    // checks below and answers with success, so the task can finish. It must be registered before
    // "partager" is pressed.
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([&](const QString&, const QCborValue& a) {
        partage = a;
        return ReponseCanal::succes(true);
    }));
    auto p = e->_genererRapportTresorerie(QDate(2026, 12, 11), QDate(2026, 12, 18));
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }));
    QStringList textes;
    for (auto* l : dialogue<QDialog>("DialogueRapportGenere")->findChildren<QLabel*>()) textes << l->text();
    EXPECT_TRUE(textes.contains("Choisissez une action pour ce fichier")) << textes.join('|').toStdString();
    cliquer(dialogue<QDialog>("DialogueRapportGenere"), "partager");
    attendre(std::move(p));
    EXPECT_EQ(partage["texte"].toString(), "Rapport de Trésorerie");
    ASSERT_EQ(partage["fichiers"].toArray().size(), 1);
    EXPECT_TRUE(QFileInfo(partage["fichiers"].toArray().at(0).toString()).fileName().startsWith("rapport_tresorerie_"));
    // Saved: a copy in the Norvanta folder.
    auto t = e->_genererRapportTresorerie(QDate(2026, 12, 11), QDate(2026, 12, 18));
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }));
    cliquer(dialogue<QDialog>("DialogueRapportGenere"), "sauvegarder");
    attendre(std::move(t));
    EXPECT_TRUE(f->aAffiche("Rapport sauvegardé avec succès"));
    const QStringList copies = QDir(Dossiers::norvanta()).entryList({"rapport_tresorerie_*.pdf"});
    // Two reports were generated but only the second was saved, so a single copy also shows that
    // sharing leaves nothing in this folder.
    ASSERT_EQ(copies.size(), 1);
    // 261218 is the test's today, 18 December 2026, with the time after it. The exact name can be
    // expected only because the test clock is fixed.
    EXPECT_EQ(copies.first(), "rapport_tresorerie_261218_100000.pdf");
}

TEST_F(HistoriqueCoopec, ProductListsShowTheMerchantsLiveNamedProductsMatchingTheSearch)
{
    for (const auto& [nom, sup, idm] : QList<std::tuple<QVariant, QVariant, QString>>{{"Épargne à vue", 0, "M1"},
                                                                                      {"Dépôt à terme", 0, "M1"},
                                                                                      {"Supprimé", 1, "M1"},
                                                                                      {"Sans statut", QVariant(), "M1"},
                                                                                      {QVariant(), 0, "M1"},
                                                                                      {"", 0, "M1"},
                                                                                      {"Autre marchand", 0, "M2"}})
        bdd().insert("epargne_produit", {{"nom", nom}, {"delete_status", sup}, {"idm", idm}});
    bdd().insert("credit_produit", {{"nom", "Crédit PME"}, {"delete_status", 0}, {"idm", "M1"}});
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ProduitEpargneCoopecScreen;
    f->nav->push(e);
    // Of the seven rows, three remain. A null delete_status does not count as live and a null name
    // is left out, but an empty name is kept and sorts first.
    ASSERT_TRUE(attendreQue([&] { return e->produits().size() == 3; }));
    EXPECT_EQ(e->produits()[0].value("nom").toString(), "");
    EXPECT_EQ(e->produits()[2].value("nom").toString(), "Épargne à vue");
    saisir(e, "rechercheProduits", "TERME");
    patienter(20);
    EXPECT_EQ(e->produits().size(), 3);   // typing alone reloads nothing
    attendre(e->_refreshProduits());
    // "TERME" finds "Dépôt à terme", so the search ignores case.
    ASSERT_EQ(e->produits().size(), 1);
    EXPECT_EQ(e->produits()[0].value("nom").toString(), "Dépôt à terme");
    auto* c = new ProduitCreditCoopecScreen;
    f->nav->push(c);
    ASSERT_TRUE(attendreQue([&] { return c->produits().size() == 1; }));
    prefs().setString("idm", "");
    auto* vide = new ProduitCreditCoopecScreen;
    f->nav->push(vide);
    // The list is expected to stay empty, which gives no condition to wait for. The short pause
    // leaves time for a wrong load to show itself.
    patienter(50);
    EXPECT_TRUE(vide->produits().isEmpty());
    cliquer(vide, "retour");
    // No home screen was pushed in this test, so the return button opens it by itself and does not
    // simply go back to the product list underneath.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardCoopecScreen"; }));
}
}
