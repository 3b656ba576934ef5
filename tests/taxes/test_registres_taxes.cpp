// The two registers of the tax area, services and taxpayers: lists, search, the sheets' rules,
// deletion, the administrator's controls, the copy to and from the server, locally and online.
#include "fixture_taxes.h"
#include "taxes/contribuables_taxes_screen.h"
#include "taxes/services_taxes_screen.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace zolt;
using namespace zolt::test;

namespace {

// Seeds the local tables directly and drives the sheets through their own widgets, so each test
// can tell rows it planted from rows that a screen wrote.
class Registres : public TaxesTest {
protected:
    // Writes the row past the sheet, so the name is stored as given. Status "0" is a live row and
    // "1" a deleted one; idm names the merchant who owns it.
    static void service(const QString& iu, const QString& nom, const QString& status = "0", const QString& idm = "M1")
    {
        DatabaseService::instance().insert("services_taxes", {{"iu", iu}, {"nom_service", nom}, {"idm", idm}, {"status", status}});
    }
    // The branch is S2 on purpose: a taxpayer created on the sheet gets S1, so an edit that
    // overwrote the branch would show.
    static void contribuable(const QString& iu, const QString& nom, const QString& code, const QString& tel, const QString& status = "0")
    {
        DatabaseService::instance().insert("contribuables", {{"iu", iu}, {"nom_contribuable", nom}, {"code_contribuable", code}, {"telephone", tel},
                                                             {"idm", "M1"}, {"id_suc", "S2"}, {"status", status}});
    }
    // Keeps the order of the rows, so comparing its result with a list checks the sorting as well
    // as the content.
    static QStringList noms(const QList<QVariantMap>& l, const char* colonne)
    {
        QStringList r;
        for (const auto& m : l) r << m.value(QLatin1String(colonne)).toString();
        return r;
    }
    // Presses the sheet's button and waits for the save to end.
    void enregistrer(GestionTaxes* e)
    {
        auto* feuille = e->feuille();
        // An ASSERT inside a helper leaves only the helper; the calling test goes on with its next
        // line.
        ASSERT_NE(feuille, nullptr);
        cliquer(feuille->panneau(), "boutonEnregistrer");
        // Waits for the save and for the reload of the list, so the rows read next are the new
        // ones. It also returns after a refusal, when nothing was saved and the sheet is still
        // open.
        ASSERT_TRUE(attendreQue([&] { return !e->occupe() && !e->chargement(); }));
    }
};

TEST_F(Registres, ServicesListSearchAddRenameAndDeleteLocally)
{
    service("A1", "Marché");
    service("A2", "Voirie");
    service("A3", "Ancien", "1");
    // Belongs to merchant M2, and its name contains "mar": it would appear in the plain list or in
    // the search below if rows were not limited to M1.
    service("A4", "Autre marchand", "0", "M2");
    auto* e = ouvrirEcran<ServicesTaxesScreen>();
    EXPECT_EQ(noms(e->affiches(), "nom_service"), QStringList({"Marché", "Voirie"}));
    // Capitals typed in the field must find "Marché": the search ignores case.
    saisir(e, "champRecherche", "MAR");
    EXPECT_EQ(noms(e->affiches(), "nom_service"), QStringList({"Marché"}));

    // A name of blanks is refused; a name is stored trimmed, with a 14-digit key.
    e->_showServiceModal();
    saisir(e->feuille()->panneau(), "champNom", "   ");
    enregistrer(e);
    EXPECT_TRUE(f->aAffiche("Nom requis"));
    EXPECT_NE(e->feuille(), nullptr) << "the sheet stays open";
    // Besides the trimming, each word gets a capital, hence "Taxe De Voirie" below.
    saisir(e->feuille()->panneau(), "champNom", "  taxe de voirie ");
    capture(f->fenetre.get(), "services_taxes_feuille_1366.png");
    enregistrer(e);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Service ajouté")));
    // The key is the clock's date and time run together: 2026-12-18 10:00:00 gives 20261218100000.
    auto l = requete("SELECT * FROM services_taxes WHERE iu = '20261218100000'");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.first().value("nom_service").toString(), "Taxe De Voirie");
    EXPECT_EQ(l.first().value("etat").toString(), "no");
    // After a save the whole list shows again, though the search field still holds text.
    EXPECT_EQ(e->affiches().size(), 3);

    // Takes all rows out of the waiting state, so the "no" read after the rename can only come
    // from the rename itself.
    DatabaseService::instance().execute("UPDATE services_taxes SET etat = 'yes'");
    // The list is sorted by name, so the first row is Marché, key A1, which the query below reads
    // back.
    e->_showServiceModal(e->affiches().first());
    EXPECT_EQ(trouver<QLabel>(e->feuille()->panneau(), "titreFeuille")->text(), "Modifier le service");
    saisir(e->feuille()->panneau(), "champNom", "Grand marché");
    enregistrer(e);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Service modifié")));
    l = requete("SELECT nom_service, etat FROM services_taxes WHERE iu = 'A1'");
    EXPECT_EQ(l.first().value("nom_service").toString(), QString::fromUtf8("Grand Marché"));
    EXPECT_EQ(l.first().value("etat").toString(), "no");

    // "Annuler" keeps the row; "Supprimer" marks it deleted, to be uploaded.
    e->_delete("A2");
    repondreSuppression("Annuler");
    // Gives a deletion started in spite of "Annuler" the time to reach the table before the row is
    // read.
    patienter(50);
    EXPECT_EQ(requete("SELECT status FROM services_taxes WHERE iu = 'A2'").first().value("status").toString(), "0");
    e->_delete("A2");
    repondreSuppression("Supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Service supprimé")); }));
    // The row stays in the table with status 1; only the list drops it.
    EXPECT_EQ(requete("SELECT status, etat FROM services_taxes WHERE iu = 'A2'").first().value("status").toString(), "1");
    EXPECT_FALSE(noms(e->affiches(), "nom_service").contains("Voirie"));
    capture(f->fenetre.get(), "services_taxes_1366.png");
}

TEST_F(Registres, OnlyTheExactAdminRoleGetsTheControls)
{
    // "admin" in small letters must count as an ordinary user: the role is compared with its case.
    for (const char* role : {"admin", "User", "Admin"}) {
        SCOPED_TRACE(role);
        prefs().setString("role", role);
        auto* e = ouvrirEcran<ContribuablesTaxesScreen>();
        const bool admin = QString::fromLatin1(role) == "Admin";
        // The menu button is not created at all for other roles, while the two buttons below exist
        // for everyone and are only hidden. Looking them up must therefore succeed in each round.
        EXPECT_EQ(trouver<QWidget>(e, "boutonMenu") != nullptr, admin);
        // isVisibleTo asks whether the button would show if the screen did, so the answer does not
        // depend on the window being on display.
        EXPECT_EQ(trouver<QPushButton>(e, "boutonAjouter")->isVisibleTo(e), admin);
        EXPECT_EQ(trouver<QPushButton>(e, "boutonSupprimer")->isVisibleTo(e), admin);
    }
}

TEST_F(Registres, WithoutMerchantTheListNeverLoads)
{
    prefs().setString("idm", "");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ServicesTaxesScreen;
    f->nav->push(e);
    patienter(100);
    // Without a merchant the screen stays in its loading state and sends no request, rather than
    // showing an empty list.
    EXPECT_TRUE(e->chargement());
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_taxes_mobile.php").isEmpty());
}

TEST_F(Registres, TaxpayersSearchNameAndCodeInAnyCaseAndTelephoneAsStored)
{
    contribuable("C1", "MBUYI Kasongo", "KAS-01", "0811 22");
    contribuable("C2", "ilunga", "kas-02", "09ab");
    contribuable("C3", "", "X", "");
    auto* e = ouvrirEcran<ContribuablesTaxesScreen>();
    // A text to search and the codes expected, in the order of the list.
    struct Cas {
        const char* recherche;
        QStringList codes;
    };
    // "KAS" finds both codes whatever their case. "09AB" finds nothing because the telephone is
    // compared as typed, while "09ab" finds it. The empty search returns all three rows: the
    // nameless one first, then MBUYI before ilunga, as capitals sort before small letters.
    for (const Cas& c : QList<Cas>{{"mbuyi", {"KAS-01"}}, {"KAS", {"KAS-01", "kas-02"}}, {"0811", {"KAS-01"}}, {"09AB", {}}, {"09ab", {"kas-02"}}, {"", {"X", "KAS-01", "kas-02"}}}) {
        SCOPED_TRACE(c.recherche);
        e->_filter(QString::fromLatin1(c.recherche));
        EXPECT_EQ(noms(e->affiches(), "code_contribuable"), c.codes);
    }
    // A taxpayer without a name shows the badge letter "C".
    auto* vue = trouver<QTableView>(e, "liste");
    // The last search was the empty one, so row 0 is the taxpayer without a name.
    EXPECT_TRUE(vue->model()->index(0, 0).data().toString().startsWith("(C) ")) << vue->model()->index(0, 0).data().toString().toStdString();
}

TEST_F(Registres, ATaxpayerCodeIsProposedRequiredUniqueAmongLiveRowsAndNeverChanged)
{
    contribuable("C1", "Mbuyi", "K-01", "0811");
    contribuable("C2", "Ancien", "K-02", "", "1");
    auto* e = ouvrirEcran<ContribuablesTaxesScreen>();
    e->_showModal();
    // One pointer serves three saves, since a refusal leaves the same sheet open. After the save
    // that succeeds it must be fetched again from the new sheet.
    QWidget* p = e->feuille()->panneau();
    // The proposed code is the clock's date and time with a two-digit year: 261218100000 for
    // 2026-12-18 10:00:00.
    EXPECT_EQ(trouver<QLineEdit>(p, "champCode")->text(), "261218100000");
    saisir(p, "champNom", "Tshala");
    // A single space counts as no code.
    saisir(p, "champCode", " ");
    enregistrer(e);
    EXPECT_TRUE(f->aAffiche("Code contribuable requis"));
    saisir(p, "champCode", "K-01");
    enregistrer(e);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Code contribuable déjà utilisé")));
    // Still the two planted rows: neither refusal wrote anything.
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM contribuables").first().value("n").toInt(), 2);
    // The code of a deleted taxpayer is free again; the code check counts case.
    saisir(p, "champCode", "K-02");
    saisir(p, "champTelephone", "0999");
    capture(f->fenetre.get(), "contribuables_feuille_1366.png");
    enregistrer(e);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Contribuable ajouté")));
    // Two rows now hold K-02, the deleted one and the new one, so the status is needed to pick the
    // live one.
    auto l = requete("SELECT * FROM contribuables WHERE code_contribuable = 'K-02' AND status = '0'");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.first().value("id_suc").toString(), "S1");
    EXPECT_EQ(l.first().value("iu").toString(), "20261218100000");

    // Editing shows the code read-only and keeps it and the branch.
    e->_showModal(e->affiches().first());
    p = e->feuille()->panneau();
    // When editing, the code has no input field at all, only a label, so a save cannot pick up a
    // changed code.
    EXPECT_EQ(trouver<QLineEdit>(p, "champCode"), nullptr);
    EXPECT_EQ(trouver<QLabel>(p, "codeFixe")->text(), "K-01");
    saisir(p, "champAdresse", "avenue du marche");
    enregistrer(e);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Contribuable modifié")));
    l = requete("SELECT * FROM contribuables WHERE iu = 'C1'");
    EXPECT_EQ(l.first().value("code_contribuable").toString(), "K-01");
    EXPECT_EQ(l.first().value("id_suc").toString(), "S2");
    EXPECT_EQ(l.first().value("adresse").toString(), QString("Avenue Du Marche"));
    capture(f->fenetre.get(), "contribuables_1366.png");
}

TEST_F(Registres, ExportSendsTheRowsWaitingToGoUpAndImportWritesKeyedRowsOnly)
{
    contribuable("C1", "Mbuyi", "K-01", "0811");
    // The list hides this deleted row, but the export must carry it too, hence 2 in the message
    // and in the batch.
    contribuable("C2", "Ancien", "K-02", "", "1");
    auto* e = ouvrirEcran<ContribuablesTaxesScreen>();
    entreeMenu(e, "boutonMenu", "Exporter");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("2 contribuable(s) exporté(s)")); }));
    const auto lot = postes("sync_batch_contribuables");
    ASSERT_EQ(lot.size(), 1);
    // The rows travel together in one post, as a JSON array written into a single form field.
    EXPECT_EQ(QJsonDocument::fromJson(lot.first().champ("contribuables").toUtf8()).array().size(), 2);
    EXPECT_EQ(auServeur("contribuables").size(), 2);
    // What went is marked sent: the next export carries nothing, so no older copy goes back over
    // another device's later change.
    EXPECT_TRUE(requete("SELECT * FROM contribuables WHERE etat IS NOT 'ok'").isEmpty());
    entreeMenu(e, "boutonMenu", "Exporter");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("0 contribuable(s) exporté(s)")); }));
    // The count stays at 1: an export with nothing to send announces 0 and makes no request.
    EXPECT_EQ(postes("sync_batch_contribuables").size(), 1);

    // Another device's taxpayers; a row without a key is skipped and not counted.
    demo::stockerLignes(serveur(), "contribuables", "M1",
                        {QJsonObject{{"iu", "C9"}, {"nom_contribuable", "Kabila"}, {"code_contribuable", "K-09"}, {"status", 0}, {"idm", "AUTRE"}}});
    // This answer stands in for the script's own until it is lifted below. Of its two rows only
    // the first has a key, so the message must count 1.
    serveur().forcer("/zolt/mob/api_taxes_mobile.php",
                     demo::Reponse::json(QJsonObject{{"status", "success"},
                                                     {"data", QJsonArray{QJsonObject{{"iu", "C9"}, {"nom_contribuable", "Kabila"}, {"code_contribuable", "K-09"}, {"status", 0}},
                                                                         QJsonObject{{"nom_contribuable", "Sans clé"}}}}}));
    entreeMenu(e, "boutonMenu", "Importer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("1 contribuable(s) importé(s)")); }));
    serveur().nePlusForcer("/zolt/mob/api_taxes_mobile.php");
    auto l = requete("SELECT * FROM contribuables WHERE iu = 'C9'");
    ASSERT_EQ(l.size(), 1);
    // The forced row has no idm; the import fills in the merchant in use.
    EXPECT_EQ(l.first().value("idm").toString(), "M1");
    // The server sends the number 0 and the row reads back as "0", the value that marks a live
    // row.
    EXPECT_EQ(l.first().value("status").toString(), "0");
    // The server's row is written as sent: it never goes back up over another device's change.
    EXPECT_EQ(l.first().value("etat").toString(), "ok");
    EXPECT_TRUE(requete("SELECT * FROM contribuables WHERE iu = '' OR iu IS NULL").isEmpty());
    EXPECT_TRUE(noms(e->affiches(), "nom_contribuable").contains("Kabila"));

    // A failed import writes nothing and says why.
    serveur().forcer("/zolt/mob/api_taxes_mobile.php", demo::Reponse::erreur("base indisponible"));
    entreeMenu(e, "boutonMenu", "Importer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur import: Exception: base indisponible"); }));
    // The busy flag must also come down when the import fails.
    EXPECT_FALSE(e->occupe());
}

TEST_F(Registres, OnlineTheRegistersCallTheScriptAndWriteNothingLocally)
{
    // Switched before the screen opens, so that its very first load already goes to the server.
    enLigne();
    demo::stockerLignes(serveur(), "services_taxes", "M1", {QJsonObject{{"iu", "A1"}, {"nom_service", "Marché"}, {"idm", "M1"}, {"status", "0"}}});
    auto* e = ouvrirEcran<ServicesTaxesScreen>();
    // The local table is empty, so this name can only have come from the server.
    EXPECT_EQ(noms(e->affiches(), "nom_service"), QStringList({QString::fromUtf8("Marché")}));
    e->_showServiceModal();
    saisir(e->feuille()->panneau(), "champNom", "Voirie");
    enregistrer(e);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Service ajouté")));
    EXPECT_EQ(noms(e->affiches(), "nom_service"), QStringList({QString::fromUtf8("Marché"), "Voirie"}));
    // Checked after both a load and a save: neither leaves a copy in the local table.
    EXPECT_TRUE(requete("SELECT * FROM services_taxes").isEmpty());
    entreeMenu(e, "boutonMenu", "Exporter");
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Données déjà en mode en ligne")));
    EXPECT_TRUE(postes("sync_batch_services").isEmpty());

    // A refusal keeps the sheet open with the server's message.
    serveur().forcer("/zolt/mob/api_taxes_mobile.php", demo::Reponse::json(QJsonObject{{"status", "error"}}));
    e->_showServiceModal();
    saisir(e->feuille()->panneau(), "champNom", "Parking");
    enregistrer(e);
    EXPECT_TRUE(f->aAffiche("Erreur: Exception: Erreur"));
    EXPECT_NE(e->feuille(), nullptr);
    // With status 500 the sheet reports the HTTP code and not the text of the answer.
    serveur().forcer("/zolt/mob/api_taxes_mobile.php", demo::Reponse::erreur("refusé", 500));
    // Saves again from the sheet that the first refusal left open, with "Parking" still typed in
    // it.
    enregistrer(e);
    EXPECT_TRUE(f->aAffiche("Erreur: Exception: HTTP 500"));
}
}
