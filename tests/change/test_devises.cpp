// The currencies screen: the list, the search, the form's code rules and duplicates, renaming,
// deletion, and the copy to and from the server, locally and online.
#include "change/devises.h"
#include "outils_change.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardItemModel>
#include <QTableView>

using namespace zolt;
using namespace zolt::test;

namespace {

// Drives the currencies screen through its named widgets and checks the outcome in three places:
// the displayed list, the local table and the requests posted to the demo server. Tests run
// against the local database unless they call enLigne(), which comes before ouvrir() so that the
// page starts in that mode. Saving, deleting and the menu's copies finish later in the event loop,
// so the helpers and tests wait on chargement() or on a message before reading results. The window
// f is shared with the base fixture.
class Devises : public ChangeTest {
protected:
    DevisesPage* ouvrir() { return ouvrirEcran<DevisesPage>(); }
    // Sets neither iu nor etat. The export test counts on rows written this way being taken as
    // waiting to go up, and on their key being filled in by the time they are sent.
    static void devise(const QString& code, const QString& status = "0", const QString& idm = "M1")
    {
        DatabaseService::instance().insert("devises", {{"devise", code}, {"idm", idm}, {"status", status}});
    }
    // Keeps the order of the list, so comparing its result checks the sorting as well as the
    // content.
    static QStringList codes(const QList<QVariantMap>& l)
    {
        QStringList r;
        for (const auto& d : l) r << d.value("devise").toString();
        return r;
    }
    // Types the code and presses the form's button; waits for the save to end.
    void enregistrer(DevisesPage* e, const QString& code)
    {
        saisir(e, "champDevise", code);
        cliquer(e, "boutonEnregistrer");
        // Also passes at once when the form refuses the code without starting a save. A timeout
        // leaves only this helper: the failure is recorded and the calling test goes on.
        ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    }
    void choisirLigne(DevisesPage* e, const QString& code)
    {
        auto* vue = trouver<QTableView>(e, "listeDevises");
        // Looks the row up by the text shown in the first column, so tests do not depend on where
        // the sorting puts a code.
        for (int i = 0; i < vue->model()->rowCount(); ++i)
            if (vue->model()->index(i, 0).data().toString() == code) {
                // The form's Modifier and Supprimer act on the selected row, so this has to come
                // before pressing either.
                vue->selectRow(i);
                return;
            }
        FAIL() << "devise absente : " << code.toStdString();
    }
    void confirmer(const char* bouton)
    {
        QDialog* d = nullptr;
        // The condition assigns d on every try, and the assertion leaves before a null d could be
        // used. The dialog is looked up by object name, not by title.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionDevise")) != nullptr; }));
        EXPECT_EQ(d->windowTitle(), "Confirmer la suppression");
        cliquer(d, bouton);
    }
};

TEST_F(Devises, ListsTheMerchantsLiveCodesNewestFirstAndSearchesThem)
{
    devise("USD");
    devise("FC");
    devise("EURO", "1");
    devise("GBP", "0", "M2");
    auto* e = ouvrir();
    // EURO drops out by its status 1 and GBP by its merchant M2. Of the two left, FC was written
    // last and comes first.
    EXPECT_EQ(codes(e->affichees()), QStringList({"FC", "USD"}));
    cliquer(e, "boutonAjouter");
    // The picture goes to the folder named by ZOLT_CAPTURES, or to the test's own folder when the
    // variable is unset. Nothing is asserted on it.
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("devises_1366.png"));
    cliquer(e, "boutonAnnuler");
    // Matches inside the code and whatever the case: "sd" finds USD but not FC.
    saisir(e, "champRecherche", "sd");
    EXPECT_EQ(codes(e->affichees()), QStringList({"USD"}));
    saisir(e, "champRecherche", "xyz");
    EXPECT_TRUE(e->affichees().isEmpty());
    // The same label serves two situations: this text when a search finds nothing, "Aucune devise"
    // when there is no currency at all.
    EXPECT_EQ(trouver<QLabel>(e, "texteVide")->text(), QString::fromUtf8("Aucun résultat"));
    trouver<QLineEdit>(e, "champRecherche")->clear();
    EXPECT_EQ(e->affichees().size(), 2);
}

TEST_F(Devises, EmptyListSaysSoAndTheMenuExistsOnlyLocally)
{
    auto* e = ouvrir();
    EXPECT_TRUE(trouver<QLabel>(e, "texteVide")->isVisible());
    EXPECT_EQ(trouver<QLabel>(e, "texteVide")->text(), "Aucune devise");
    EXPECT_TRUE(aEntreeMenu(e, "boutonMenu", QString::fromUtf8("Importer les données")));
    EXPECT_TRUE(aEntreeMenu(e, "boutonMenu", QString::fromUtf8("Exporter les données")));
    // The first window goes before the mode changes, and e is not used after this point.
    f.reset();
    enLigne();
    // This variable hides the fixture's enLigne() for the rest of the block, so the call has to
    // stand above it.
    auto* enLigne = ouvrir();
    EXPECT_EQ(trouver<QToolButton>(enLigne, "boutonMenu"), nullptr);
}

TEST_F(Devises, CodeFieldKeepsFiveUpperCaseLettersAndDigits)
{
    // Separators and signs are dropped, letters raised and the result cut at five: "u-s d$" gives
    // USD, "abcdefg" gives ABCDE. Digits stay, and a text with nothing usable gives an empty code.
    const QList<QPair<QString, QString>> cas{{"usd", "USD"}, {"u-s d$", "USD"}, {"abcdefg", "ABCDE"}, {"e1 2", "E12"}, {"€", ""}};
    for (const auto& [entree, attendu] : cas) EXPECT_EQ(DevisesPage::_sanitizeDevise(entree), attendu) << entree.toStdString();
    auto* e = ouvrir();
    cliquer(e, "boutonAjouter");
    // The field applies the rule while typing, before any save.
    saisir(e, "champDevise", "usd");
    EXPECT_EQ(trouver<QLineEdit>(e, "champDevise")->text(), "USD");
}

TEST_F(Devises, AddsRefusesDuplicatesAndEmptyCodesLocally)
{
    devise("USD");
    devise("FC", "1");   // deleted: does not block
    auto* e = ouvrir();
    cliquer(e, "boutonAjouter");
    EXPECT_TRUE(e->formulaireVisible());
    EXPECT_EQ(trouver<QLabel>(e, "titreFormulaire")->text(), "Ajouter une devise");
    // Pressed directly, since enregistrer() would type a code first.
    cliquer(e, "boutonEnregistrer");
    EXPECT_TRUE(f->aAffiche("Le nom de la devise est requis"));
    // The field turns "usd" into USD, which meets the live row. The form stays open for a
    // correction and the table still holds one USD.
    enregistrer(e, "usd");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Cette devise existe déjà")));
    EXPECT_TRUE(e->formulaireVisible());
    EXPECT_EQ(requete("SELECT * FROM devises WHERE devise = 'USD'").size(), 1);
    enregistrer(e, "fc");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Devise ajoutée avec succès")));
    EXPECT_FALSE(e->formulaireVisible());
    // Two FC rows now exist, the deleted one and the new one; the status in the query picks the
    // new one.
    const Lignes l = requete("SELECT * FROM devises WHERE devise = 'FC' AND status = '0'");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("idm").toString(), "M1");
    // "no" marks a row still to be sent, the state the export looks for.
    EXPECT_EQ(l[0].value("etat").toString(), "no");
    // The fourteen digits must match exactly and only the four characters after them may vary, so
    // the test relies on the fixture yielding the same digits on every run.
    EXPECT_TRUE(QRegularExpression("^20261218100000[A-Z0-9]{4}$").match(l[0].value("iu").toString()).hasMatch()) << l[0].value("iu").toString().toStdString();
    EXPECT_EQ(codes(e->affichees()), QStringList({"FC", "USD"}));
}

TEST_F(Devises, RenamesToItsOwnCodeOrAFreeOneButNotToAnother)
{
    devise("USD");
    devise("FC");
    auto* e = ouvrir();
    choisirLigne(e, "USD");
    cliquer(e, "boutonModifier");
    EXPECT_EQ(trouver<QLabel>(e, "titreFormulaire")->text(), "Modifier la devise");
    EXPECT_EQ(trouver<QPushButton>(e, "boutonEnregistrer")->text(), "MODIFIER");
    EXPECT_EQ(trouver<QLineEdit>(e, "champDevise")->text(), "USD");
    enregistrer(e, "FC");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Cette devise existe déjà")));
    // The refusal left the form open on the same row, so nothing is selected again. The duplicate
    // check has to leave out the row being edited, or saving an unchanged code would fail.
    enregistrer(e, "USD");   // its own code
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Devise modifiée avec succès")));
    choisirLigne(e, "USD");
    cliquer(e, "boutonModifier");
    enregistrer(e, "EUR");
    // EUR stands where USD stood, behind FC: the row was changed in place, not deleted and added
    // again, which would have put it first.
    EXPECT_EQ(codes(e->affichees()), QStringList({"FC", "EUR"}));
    EXPECT_EQ(requete("SELECT * FROM devises WHERE devise = 'USD'").size(), 0);
}

TEST_F(Devises, DeletesOnlyAfterConfirmationAndKeepsTheRowMarked)
{
    devise("USD");
    auto* e = ouvrir();
    choisirLigne(e, "USD");
    cliquer(e, "boutonSupprimer");
    confirmer("Annuler");
    EXPECT_EQ(e->affichees().size(), 1);
    choisirLigne(e, "USD");
    cliquer(e, "boutonSupprimer");
    confirmer("Supprimer");
    // Waits for the message and for the end of the loading, because the list is read right after.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Devise supprimée")) && !e->chargement(); }));
    EXPECT_TRUE(e->affichees().isEmpty());
    const Lignes l = requete("SELECT status, etat FROM devises WHERE devise = 'USD'");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("status").toString(), "1");
    // The deletion counts as a change to send, so the mark reaches the server with a later export.
    EXPECT_EQ(l[0].value("etat").toString(), "no");
}

TEST_F(Devises, DetailsSheetShowsTheRowAndItsCreationTime)
{
    enLigne();
    demo::stockerLignes(serveur(), "devises", "M1",
                        {QJsonObject{{"iu", "D1"}, {"devise", "USD"}, {"idm", "M1"}, {"status", "0"}, {"id_serveur", 7}, {"sys", "2026-12-01 08:30:00"}}});
    auto* e = ouvrir();
    ASSERT_EQ(e->affichees().size(), 1);
    // Online, the row's id is the value stored on the server as id_serveur.
    EXPECT_EQ(e->affichees()[0].value("id").toInt(), 7);
    e->_showDetails(e->affichees()[0]);
    auto* feuille = f->superpose<QWidget>("detailsDevise");
    ASSERT_NE(feuille, nullptr);
    // The label's object name is made of "detail_" and its caption. The stored "2026-12-01
    // 08:30:00" shows day first and without seconds.
    EXPECT_EQ(trouver<QLabel>(feuille, QString::fromUtf8("detail_Date création"))->text(), "01/12/2026 08:30");
    EXPECT_EQ(trouver<QLabel>(feuille, "detail_IDM")->text(), "M1");
}

TEST_F(Devises, OnlineAddRenameDeleteGoThroughTheScript)
{
    enLigne();
    auto* e = ouvrir();
    cliquer(e, "boutonAjouter");
    enregistrer(e, "cdf");
    ASSERT_EQ(codes(e->affichees()), QStringList({"CDF"}));
    const auto ins = postes("/zolt/mob/api_devises.php", "insert");
    ASSERT_EQ(ins.size(), 1);
    EXPECT_EQ(ins[0].champ("devise"), "CDF");
    EXPECT_EQ(ins[0].champ("status"), "0");
    EXPECT_EQ(ins[0].champ("etat"), "no");
    EXPECT_EQ(ins[0].champ("idm"), "M1");
    // The online duplicate test reads the loaded list, in any case.
    cliquer(e, "boutonAjouter");
    enregistrer(e, "CDF");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Cette devise existe déjà")));
    // Still one insert: the duplicate was refused before any request left.
    EXPECT_EQ(postes("/zolt/mob/api_devises.php", "insert").size(), 1);
    e->_showForm(e->affichees()[0]);
    enregistrer(e, "USD");
    EXPECT_EQ(codes(e->affichees()), QStringList({"USD"}));
    choisirLigne(e, "USD");
    cliquer(e, "boutonSupprimer");
    confirmer("Supprimer");
    ASSERT_TRUE(attendreQue([&] { return e->affichees().isEmpty() && !e->chargement(); }));
    // Deleting online also marks the row instead of removing it. value(0) yields an empty request
    // when none was posted, so the comparison fails without reading past the list.
    EXPECT_EQ(postes("/zolt/mob/api_devises.php", "update_status").value(0).champ("status"), "1");
}

TEST_F(Devises, ServerFailuresShowInRedAndKeepTheForm)
{
    enLigne();
    auto* e = ouvrir();
    cliquer(e, "boutonAjouter");
    // Forced only after the page has opened, so the first load gets a normal answer and the save
    // alone fails.
    serveur().forcer("/zolt/mob/api_devises.php", demo::Reponse::erreur("Quota atteint"));
    enregistrer(e, "USD");
    EXPECT_TRUE(f->aAffiche("Erreur: Quota atteint"));
    EXPECT_TRUE(e->formulaireVisible());
    EXPECT_EQ(trouver<QLineEdit>(e, "champDevise")->text(), "USD");
    serveur().forcer("/zolt/mob/api_devises.php", demo::Reponse::brut("panne", "text/html", 500));
    e->_loadDevises();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur de chargement: HTTP 500"); }));
    // A failed load must lower the flag too, or every later wait on chargement() would time out.
    EXPECT_FALSE(e->chargement());
}

// The export sends the currencies waiting to go up, each with its key (one left without a key is
// given one first), and marks them sent; the import finds each currency by its key, a code
// renamed on another device renaming it here, and a currency without a key by its code.
TEST_F(Devises, ExportSendsTheCurrenciesWaitingToGoUpAndImportFindsThemByKey)
{
    // With automatic sending off, the sync_export requests counted below come from the menu alone.
    prefs().setString("auto_sync_active", "non");
    auto* e = ouvrir();
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Exporter les données"));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Aucune devise à exporter")); }));
    EXPECT_TRUE(postes("/zolt/mob/api_devises.php", "sync_export").isEmpty());

    devise("USD");
    devise("EURO", "1");
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Exporter les données"));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Export terminé : 2 ajout(s), 0 mise(s) à jour")); }));
    // The rows travel as JSON text inside one form field, in the order they were written: USD,
    // then EURO.
    const QJsonArray envoyees = QJsonDocument::fromJson(postes("/zolt/mob/api_devises.php", "sync_export").value(0).champ("devises").toUtf8()).array();
    ASSERT_EQ(envoyees.size(), 2);
    EXPECT_EQ(envoyees[1].toObject().value("status").toString(), "1");   // deleted rows go too
    const QString usd = requete("SELECT iu FROM devises WHERE devise = 'USD'").value(0).value("iu").toString();
    EXPECT_FALSE(usd.isEmpty()) << "a currency goes with a key";
    EXPECT_EQ(envoyees[0].toObject().value("iu").toString(), usd);
    EXPECT_EQ(requete("SELECT * FROM devises WHERE etat = 'no'").size(), 0) << "what the server took is marked sent";
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Exporter les données"));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Aucune devise à exporter")); }));
    EXPECT_EQ(postes("/zolt/mob/api_devises.php", "sync_export").size(), 1) << "nothing waits: nothing goes";

    // Another device renamed "USD" and made "EURO" live again; the server knows a new "FC", a
    // "CDF" this device holds without a key (an earlier import's), and a row without a code.
    for (auto o : demo::lignesStockees(serveur(), "devises", "M1")) {
        // The key stays the same while the code changes, so only a search by iu can link this row
        // to the local USD.
        if (o.value("devise").toString() == "USD") o.insert("devise", "USDT");
        if (o.value("devise").toString() == "EURO") o.insert("status", "0");
        demo::stockerLignes(serveur(), "devises", "M1", {o});
    }
    demo::stockerLignes(serveur(), "devises", "M1",
                        {QJsonObject{{"iu", "X2"}, {"devise", "FC"}, {"idm", "M1"}, {"status", "0"}},
                         QJsonObject{{"iu", "X3"}, {"devise", ""}, {"idm", "M1"}, {"status", "0"}},
                         QJsonObject{{"iu", "X4"}, {"devise", "CDF"}, {"idm", "M1"}, {"status", "0"}}});
    // Raw SQL allows a state devise() does not give: a row already marked sent, with an empty key.
    DatabaseService::instance().rawUpdate("INSERT INTO devises (devise, idm, status, etat, iu) VALUES ('CDF', 'M1', '0', 'ok', '')");
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Importer les données"));
    // USDT and EURO are found by key and CDF by code, which makes three updates; FC is the one
    // addition. The row with an empty code counts in neither total.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Import terminé : 1 ajout(s), 3 mise(s) à jour")); }));
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(requete("SELECT devise FROM devises WHERE iu = ?", {usd}).value(0).value("devise").toString(), "USDT") << "found by its key";
    EXPECT_EQ(requete("SELECT * FROM devises WHERE devise = 'USD'").size(), 0);
    EXPECT_EQ(requete("SELECT status FROM devises WHERE devise = 'EURO'").value(0).value("status").toString(), "0");
    EXPECT_EQ(requete("SELECT iu FROM devises WHERE devise = 'CDF'").size(), 1);
    EXPECT_EQ(requete("SELECT iu FROM devises WHERE devise = 'CDF'").value(0).value("iu").toString(), "X4") << "the currency without a key takes the server's";
    // IS NOT also catches a null etat, which a plain <> would let through.
    EXPECT_EQ(requete("SELECT * FROM devises WHERE etat IS NOT 'ok'").size(), 0) << "what is received is not sent back";
    EXPECT_EQ(codes(e->affichees()).size(), 4);
}

TEST_F(Devises, FailedImportChangesNothingAndClosesItsDialog)
{
    devise("USD");
    auto* e = ouvrir();
    serveur().forcer("/zolt/mob/api_devises.php", demo::Reponse::erreur("Base indisponible"));
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Importer les données"));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur import : Base indisponible"); }));
    // The loading dialog has to close on failure as well, or it would stay over the screen.
    EXPECT_EQ(dialogue<QDialog>("dialogueChargement"), nullptr);
    EXPECT_EQ(requete("SELECT * FROM devises").size(), 1);
}
}
