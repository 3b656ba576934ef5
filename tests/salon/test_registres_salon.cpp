// The salon's hairdressers and services registers, driven through their widgets, with their
// manual exchange against the demo server.
#include "components/registre_ecrans.h"
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "salon/coiffeurs.h"
#include "salon/echanges_salon.h"
#include "salon/services_salon.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/service_locator.h"
#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTableView>

using namespace zolt;
using namespace zolt::test;

namespace {

// The fixture opens a database and sets the merchant M1 and branch S1 before any screen is
// created. Each test then opens one register, works through its widgets by object name, and checks
// the messages, the rows shown and the stored data.
class RegistresSalon : public ZoltTest {
protected:
    DatabaseService& db = ServiceLocator().databaseService();
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("nomsuccursale", "Gombe");
    }
    void TearDown() override
    {
        // The window and its screens go first, while the base fixture they rely on is still up.
        f.reset();
        ZoltTest::TearDown();
    }
    // The screen is created from its name and must be of type T, otherwise the cast gives null.
    // Opening another one replaces the window, so a pointer from an earlier call is no longer
    // valid.
    template <typename T>
    T* ouvrir(const char* nom, int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = qobject_cast<T*>(creerEcran(nom));
        EXPECT_NE(e, nullptr);
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
        return e;
    }
    QDialog* formulaire(QWidget* e, const char* nom)
    {
        cliquer(e, "boutonAjouter");
        QDialog* d = nullptr;
        // The dialog is looked up again on each turn until it appears. On a timeout null is
        // returned, which is why the callers assert on it.
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(nom)) != nullptr; }));
        return d;
    }
    static QStringList colonne(QWidget* e, const char* vue, int col = 0)
    {
        QStringList l;
        // The cells are read from the view's own model, so the list follows the rows as displayed,
        // filter included, and its positions match those given to choisirLigne.
        auto* m = trouver<QTableView>(e, vue)->model();
        for (int i = 0; i < m->rowCount(); ++i) l << m->index(i, col).data().toString();
        return l;
    }
    void ajouterCoiffeur(CoiffeursScreen* e, const QString& nom, const QString& tel = {})
    {
        QDialog* d = formulaire(e, "dialogueCoiffeur");
        // A failed assertion leaves only this helper; the test that called it carries on.
        ASSERT_NE(d, nullptr);
        saisir(d, "champNom", nom);
        saisir(d, "champTelephone", tel);
        cliquer(d, "boutonValider");
    }
    bool message(const QString& texte) { return attendreQue([&] { return f->aAffiche(texte); }); }
    void choisirLigne(QWidget* e, const char* vue, int ligne) { trouver<QTableView>(e, vue)->selectRow(ligne); }
};

TEST_F(RegistresSalon, HairdressersAreAddedRefusedSearchedEditedAndDeleted)
{
    // This row is not shown in the list, yet it makes "Mado" a duplicate below: the name check
    // reaches beyond the current branch. The deleted "Ancien" does not block its name.
    db.insert("coiffeurs", {{"nom", "Mado"}, {"idm", "M2"}, {"id_suc", "X"}, {"iu", "1"}, {"status", "0"}});   // another branch, live
    db.insert("coiffeurs", {{"nom", "Ancien"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "2"}, {"status", "1"}});
    auto* e = ouvrir<CoiffeursScreen>("CoiffeursScreen");
    EXPECT_EQ(trouver<QLabel>(e, "sousTitreSuccursale")->text(), "Gombe");
    EXPECT_EQ(trouver<QLabel>(e, "texteAucun")->text(), "Aucun coiffeur trouvé");
    struct Cas {
        QString nom;
        QString message;
    };
    // A name of spaces only counts as empty. Otherwise spaces matter: "Ancien " is accepted beside
    // "Ancien" and is stored with its trailing space.
    for (const Cas& c : {Cas{"   ", "Le nom est obligatoire"}, Cas{"Mado", "Ce coiffeur existe déjà"}, Cas{"Ancien", "Coiffeur ajouté avec succès"},
                         Cas{"Ancien ", "Coiffeur ajouté avec succès"}, Cas{"Fifi", "Coiffeur ajouté avec succès"}}) {
        ajouterCoiffeur(e, c.nom, c.nom == "Fifi" ? "0998877665" : "");
        EXPECT_TRUE(message(c.message)) << c.nom.toStdString();
    }
    // The success message is the same for three cases, so the number of rows is what shows that
    // all three were added.
    ASSERT_TRUE(attendreQue([&] { return e->affiches().size() == 3; }));
    EXPECT_EQ(colonne(e, "listeCoiffeurs"), (QStringList{"Ancien", "Ancien ", "Fifi"}));
    const QString iu = e->affiches().at(2).value("iu").toString();
    EXPECT_TRUE(QRegularExpression("^\\d{13}$").match(iu).hasMatch()) << iu.toStdString();

    // Digits find the telephone; case does not matter.
    saisir(e, "champRecherche", "8877");
    EXPECT_EQ(colonne(e, "listeCoiffeurs"), (QStringList{"Fifi"}));
    saisir(e, "champRecherche", "ANC");
    EXPECT_EQ(colonne(e, "listeCoiffeurs"), (QStringList{"Ancien", "Ancien "}));
    // Clearing the search brings back all three rows, so that row 2 is Fifi again for the edit
    // that follows.
    saisir(e, "champRecherche", "");

    // Renamed to another live one's name: accepted; the key stays.
    choisirLigne(e, "listeCoiffeurs", 2);
    cliquer(e, "boutonModifier");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueCoiffeur")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), "Modifier le coiffeur");
    EXPECT_EQ(trouver<QLineEdit>(d, "champTelephone")->text(), "0998877665");
    saisir(d, "champNom", "Ancien");
    cliquer(d, "boutonValider");
    EXPECT_TRUE(message("Coiffeur modifié avec succès"));
    // The count is exact: the two are the first "Ancien" and the renamed Fifi, while "Ancien "
    // with its space is not counted.
    ASSERT_TRUE(attendreQue([&] { return colonne(e, "listeCoiffeurs").count("Ancien") == 2; }));
    EXPECT_EQ(e->affiches().at(2).value("iu").toString(), iu);

    choisirLigne(e, "listeCoiffeurs", 0);
    cliquer(e, "boutonSupprimer");
    // Nothing is deleted by the button alone; the confirmation dialog has to be accepted first.
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueConfirmation")) != nullptr; }));
    cliquer(d, "boutonConfirmerSuppression");
    EXPECT_TRUE(message("Coiffeur supprimé avec succès"));
    ASSERT_TRUE(attendreQue([&] { return e->affiches().size() == 2; }));
    // The picture goes to the folder named by ZOLT_CAPTURES, or to the fixture's own folder when
    // that is not set.
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("coiffeurs.png"));
}

TEST_F(RegistresSalon, HairdressersExportAllRowsAndImportWithoutTouchingLocalKeys)
{
    auto* e = ouvrir<CoiffeursScreen>("CoiffeursScreen");
    entreeMenu(e, "boutonMenu", "Exporter les Coiffeurs");
    // With no row at all the export ends with a message of its own.
    EXPECT_TRUE(message("Aucune donnée à synchroniser !"));
    db.insert("coiffeurs", {{"nom", "Mado"}, {"telephone", "01"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "100"}, {"status", "0"}});
    db.insert("coiffeurs", {{"nom", "Zola"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "200"}, {"status", "1"}});
    // The forced failure shows that the HTTP code reaches the user. It has to be lifted before the
    // next export, which is expected to succeed.
    serveur().forcer("/zolt/mob/sync_coiffeurs.php", demo::Reponse::erreur("panne", 500));
    entreeMenu(e, "boutonMenu", "Exporter les Coiffeurs");
    EXPECT_TRUE(message("Erreur serveur (code 500)"));
    serveur().nePlusForcer("/zolt/mob/sync_coiffeurs.php");
    entreeMenu(e, "boutonMenu", "Exporter les Coiffeurs");
    EXPECT_TRUE(message("Coiffeurs synchronisés en ligne avec succès !"));
    // Deleted rows are exported too, with their status, so the server learns of the deletion.
    EXPECT_EQ(serveur().stockage().query("SELECT status FROM coiffeurs WHERE iu='200'").value(0).value("status"), "1");

    // The server's rows: one known by key under a new name, one known by name under another
    // key, a new one without key, one with a server row number that must not overwrite id 1.
    const QJsonArray elements{
        QJsonObject{{"id", 1}, {"nom", "Mado Kin"}, {"telephone", "02"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "100"}},
        QJsonObject{{"nom", "Zola"}, {"telephone", "03"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "999"}},
        QJsonObject{{"id", 1}, {"nom", "Neuf"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"pourcentage_defaut", 30}},
    };
    serveur().forcer("/zolt/mob/recuperer_coiffeurs.php", demo::Reponse::json({{"status", "success"}, {"coiffeurs", elements}}));
    entreeMenu(e, "boutonMenu", "Importer les Coiffeurs");
    EXPECT_TRUE(message("Coiffeurs importés avec succès!"));
    const auto l = db.rawQuery("SELECT id, nom, telephone, iu, status, pourcentage_defaut FROM coiffeurs ORDER BY id");
    // Two of the three received rows update local ones and only the third is inserted. It carries
    // id 1 but gets a row of its own, leaving Mado's untouched.
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].value("nom"), "Mado");   // matched by key: the local name stays
    EXPECT_EQ(l[0].value("telephone"), "02");
    EXPECT_EQ(l[1].value("iu"), "200");     // matched by name: the local key stays
    // The match by name also finds a deleted row, and the server's status brings Zola back.
    EXPECT_EQ(l[1].value("status"), "0");
    EXPECT_EQ(l[2].value("nom"), "Neuf");
    // The row came without a key, so one is made on import.
    EXPECT_FALSE(l[2].value("iu").toString().isEmpty());
    EXPECT_EQ(l[2].value("pourcentage_defaut").toDouble(), 30);
    ASSERT_TRUE(attendreQue([&] { return e->affiches().size() == 3; }));

    prefs().remove("idm");
    serveur().garderRequetes(5);
    // Earlier imports called the same address. Forgetting them makes the empty list below prove
    // that this attempt stopped before sending anything.
    serveur().oublierRequetes();
    entreeMenu(e, "boutonMenu", "Importer les Coiffeurs");
    EXPECT_TRUE(message("Erreur : ID utilisateur manquant !"));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/recuperer_coiffeurs.php").isEmpty());
    // The early stop must also release the busy state, or the screen would stay blocked.
    EXPECT_TRUE(attendreQue([&] { return !e->occupe(); }));
}

TEST(ComplementSalon, TheOtherShareIsTheShortestExactRest)
{
    // The rest is 100 minus the entry, held between 0 and 100: 150 gives "0" and -20 gives "100".
    // An empty text clears the other share, while no value leaves it alone. For 99.9 the digits
    // are those of the floating-point difference, not a rounded 0.1.
    const QList<std::pair<QString, std::optional<QString>>> cas{
        {"40", "60"}, {"35.5", "64.5"}, {"99.9", "0.09999999999999432"}, {"150", "0"}, {"-20", "100"}, {"", ""},
        {"abc", std::nullopt}, {"35,5", "64.5"}, {"0", "100"}, {"100", "0"},
        // What is no number changes nothing, so « nan » never reaches the other share.
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e2", std::nullopt},
    };
    for (const auto& [saisi, attendu] : cas) EXPECT_EQ(ServicesSalonScreen::complement(saisi), attendu) << saisi.toStdString();
}

TEST_F(RegistresSalon, ServicesSeedCategoriesKeepSharesComplementaryAndRefuseBadForms)
{
    auto* e = ouvrir<ServicesSalonScreen>("ServicesSalonScreen");
    // The categories table starts without rows here, so the screen fills in its five defaults, and
    // the form preselects the first.
    EXPECT_EQ(e->categories(), (QStringList{"Coupe", "Coloration", "Brushing", "Lissage", "Coiffure"}));
    QDialog* d = formulaire(e, "dialogueService");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QComboBox>(d, "choixCategorie")->currentText(), "Coupe");
    EXPECT_EQ(trouver<QComboBox>(d, "choixDevise")->currentText(), "USD");
    auto* coiffeur = trouver<QLineEdit>(d, "champPourcentageCoiffeur");
    auto* proprietaire = trouver<QLineEdit>(d, "champPourcentageProprietaire");
    // The keys arrive one by one, so the rule runs on "1", "15" and then "150". The last is
    // brought back to 100 in the field itself and the other share drops to 0.
    QTest::keyClicks(coiffeur, "150");
    EXPECT_EQ(coiffeur->text(), "100");
    EXPECT_EQ(proprietaire->text(), "0");
    // The first field is the one being edited and the second receives the rest: -20 becomes 0,
    // which leaves 100.
    e->_updateComplementaryPercentage(proprietaire, coiffeur, "-20");
    EXPECT_EQ(proprietaire->text(), "0");
    EXPECT_EQ(coiffeur->text(), "100");
    // Typing in the owner's share drives the hairdresser's.
    proprietaire->clear();
    QTest::keyClicks(proprietaire, "25");
    EXPECT_EQ(coiffeur->text(), "75");
    // Selecting everything first makes the typed digits replace the 75 instead of being added to
    // it.
    coiffeur->selectAll();
    QTest::keyClicks(coiffeur, "40");
    EXPECT_EQ(proprietaire->text(), "60");
    // A share set through the accessibility layer follows the same rule.
    QAccessible::queryAccessibleInterface(coiffeur)->editableTextInterface()->replaceText(0, coiffeur->text().size(), "30");
    EXPECT_EQ(proprietaire->text(), "70");
    // No key event is sent here, so a rule tied to typing alone would miss this change. The value
    // is limited as well: 120 becomes 100, and the other share 0.
    QAccessible::queryAccessibleInterface(proprietaire)->setText(QAccessible::Value, "120");
    EXPECT_EQ(proprietaire->text(), "100");
    EXPECT_EQ(coiffeur->text(), "0");
    // A refused price keeps the dialog open with what was typed.
    saisir(d, "champNomService", "Tresses");
    saisir(d, "champPrix", "12,505");
    cliquer(d, "boutonValider");
    // The end of the message is the number reader's own error, so the expected text is built from
    // that same reader.
    EXPECT_TRUE(message(QStringLiteral("Le prix doit être supérieur à 0 : ") + nombres::lireSaisie("12,505").erreur));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(trouver<QLineEdit>(d, "champPrix")->text(), "12,505");
    cliquer(d, "boutonAnnuler");

    struct Cas {
        const char* nom;
        const char* prix;
        const char* message;
    };
    // The name is checked before the price: the first case has both wrong and reports only the
    // name.
    for (const Cas& c : {Cas{"", "abc", "Le nom du service est obligatoire"}, Cas{"Coupe homme", "0", "Le prix doit être supérieur à 0"},
                         Cas{"Coupe homme", "15.5", "Service ajouté avec succès"}}) {
        d = formulaire(e, "dialogueService");
        // An accepted form closes and its dialog may be destroyed, hence the guarded pointer. A
        // refused one stays open and is cancelled so that the next turn finds a new dialog.
        const QPointer<QDialog> garde(d);
        saisir(d, "champNomService", c.nom);
        saisir(d, "champPrix", c.prix);
        QTest::keyClicks(trouver<QLineEdit>(d, "champPourcentageCoiffeur"), "35.5");
        choisir(d, "choixDevise", "FC");
        cliquer(d, "boutonValider");
        EXPECT_TRUE(message(c.message)) << c.message;
        if (garde && garde->isVisible()) cliquer(garde, "boutonAnnuler");
    }
    // Three forms were sent but only the last was valid, so one service is listed. Its owner's
    // share was never typed: 100 - 35.5 = 64.5.
    ASSERT_TRUE(attendreQue([&] { return e->affiches().size() == 1; }));
    const QVariantMap s = e->affiches().first();
    EXPECT_DOUBLE_EQ(s.value("pourcentage_coiffeur").toDouble(), 35.5);
    EXPECT_DOUBLE_EQ(s.value("pourcentage_proprietaire").toDouble(), 64.5);
    EXPECT_EQ(colonne(e, "listeServices", 2), (QStringList{"15.5 FC"}));
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("services_salon.png"));
}

TEST_F(RegistresSalon, ServicesExchangeWithTheServer)
{
    // The table is created by hand because the row below has to be there before the screen opens
    // and looks for categories.
    db.execute("CREATE TABLE IF NOT EXISTS categories (id INTEGER PRIMARY KEY AUTOINCREMENT, categorie TEXT, idm TEXT, etat TEXT, status TEXT DEFAULT '0', id_enligne TEXT)");
    db.insert("categories", {{"categorie", "Ancienne"}, {"idm", "M9"}, {"status", "1"}});
    auto* e = ouvrir<ServicesSalonScreen>("ServicesSalonScreen");
    EXPECT_TRUE(e->categories().isEmpty());   // any category row, even deleted, stops the seeding
    entreeMenu(e, "boutonMenu", "Exporter les services");
    EXPECT_TRUE(message("Erreur export: Aucun service à exporter"));
    // Two deleted services share a name and differ only by key. The export must send both, so the
    // key and not the name tells them apart.
    for (const char* iu : {"11", "12"})
        db.insert("services_salon", {{"nom_service", "Coupe"}, {"prix", 5.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", QString::fromLatin1(iu)}, {"status", "1"}});
    entreeMenu(e, "boutonMenu", "Exporter les services");
    EXPECT_TRUE(message("Exportation réussie"));
    EXPECT_EQ(serveur().stockage().query("SELECT COUNT(*) AS n FROM services_salon WHERE status='1'").value(0).value("n").toInt(), 2);

    // This row has no key, so it can only be matched by name, which fits both local services. Its
    // id plays no part in the choice.
    const QJsonArray elements{QJsonObject{{"id", 2}, {"nom_service", "Coupe"}, {"idm", "M1"}, {"id_suc", "S1"}, {"categorie", "Coupe"}, {"prix", 8},
                                          {"pourcentage_coiffeur", 40}, {"pourcentage_proprietaire", 60}, {"devise", "FC"}, {"status", "0"}}};
    serveur().forcer("/zolt/mob/recuperer_services_salon.php", demo::Reponse::json({{"status", "success"}, {"services", elements}}));
    entreeMenu(e, "boutonMenu", "Importer les services");
    EXPECT_TRUE(message("Services importés avec succès"));
    const auto l = db.rawQuery("SELECT iu, prix, status FROM services_salon ORDER BY id");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("status"), "0");   // the older row comes back
    // The matched row takes the server's price, from 5 to 8, but keeps its local key. The second
    // row stays deleted, so only one service is displayed.
    EXPECT_DOUBLE_EQ(l[0].value("prix").toDouble(), 8);
    EXPECT_EQ(l[0].value("iu"), "11");
    EXPECT_EQ(l[1].value("status"), "1");
    ASSERT_TRUE(attendreQue([&] { return e->affiches().size() == 1; }));
}
}
