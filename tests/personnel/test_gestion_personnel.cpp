// The staff register: the list and its search, the worker form and its checks, deactivation,
// both data modes against the demo server, and the day's attendance QR code with its page.
#include "components/liste_adaptative.h"
#include "outils_personnel.h"
#include "personnel/gestion_personnel.h"
#include "personnel/personnel_service.h"
#include "services/nombres.h"
#include "scripts_personnel.h"
#include "scripts_sync.h"
#include "services/api_http.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonObject>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QUrlQuery>

using namespace zolt;
using namespace zolt::personnel;
using namespace zolt::test;

namespace {
// The window f is inherited from the base. Tests compare two views of the same data: affiches(),
// what the screen lists, and local(), what the device's table holds.
class Registre : public EcranPersonnelTest<GestionPersonnel> {
protected:
    GestionPersonnel* ouvrir(int largeur = 1366)
    {
        // The assignment destroys the previous Fenetre, so after a second ouvrir() in the same
        // test a screen pointer taken from the first must not be used.
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new GestionPersonnel;
        f->nav->push(e);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method must
        // return the screen. On a timeout the failure is recorded and the test goes on.
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
        return e;
    }
    static QStringList noms(GestionPersonnel* e)
    {
        QStringList l;
        for (const QVariant& v : e->affiches()) l << v.toMap().value("nom").toString();
        return l;
    }
    FeuilleTravailleur* formulaire() { return f->superpose<FeuilleTravailleur>("FeuilleTravailleur"); }
    // Salary and bonus are handed over even when omitted, as empty text. The matricule and the
    // other fields are not touched, so a test can set them before or after this call.
    void remplir(FeuilleTravailleur* s, const QString& nom, const QString& salaire = {}, const QString& prime = {})
    {
        saisir(s->panneau(), "Nom complet", nom);
        saisir(s->panneau(), "Salaire de base", salaire);
        saisir(s->panneau(), "Prime", prime);
    }
    void enregistrer(GestionPersonnel* e, FeuilleTravailleur* s)
    {
        s->enregistrer()->click();
        // A failing ASSERT leaves only this helper, not the test that called it, so the checks
        // after the call still run.
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    }
    // Polls for the confirmation box, because it may not be there yet right after the click. The
    // result is null when the wait runs out, so callers check it before use.
    QMessageBox* question()
    {
        QMessageBox* q = nullptr;
        attendreQue([&] {
            q = dialogue<QMessageBox>("confirmationDesactivation");
            return q != nullptr;
        });
        return q;
    }
    // The condition is pasted into the SQL text; values belong in args, bound to the question
    // marks. The default "1" is true for every row, so other merchants and deactivated workers are
    // returned too. Ordering by id keeps l[0] predictable.
    Lignes local(const QString& condition = "1", const QVariantList& args = {})
    {
        return bdd().rawQuery("SELECT * FROM travailleurs WHERE " + condition + " ORDER BY id", args);
    }
};
}

TEST_F(Registre, ListeRechercheEtEtiquettes)
{
    // Only this row should be listed. Each of the next three differs from it in one thing that
    // must hide it: the branch S2, the status 1, the merchant M2.
    travailleur("260000000001", "Amani Kasongo", {{"fonction", "Caissier"}, {"salaire", 1500.5}, {"prime", 200.0}});
    travailleur("260000000002", "Bisimwa", {{"id_suc", "S2"}});
    travailleur("260000000003", "Désactivé", {{"status", "1"}});
    travailleur("260000000004", "Autre marchand", {{"idm", "M2"}});
    auto* e = ouvrir();
    EXPECT_EQ(noms(e), QStringList{"Amani Kasongo"});
    EXPECT_EQ(e->sousTitre()->text(), "Agence Gombe ▾");
    EXPECT_TRUE(e->liste()->enTable());
    // The amount is salary plus bonus in the worker's currency.
    auto* montant = trouver<QLabel>(e->liste()->vueTable(), "salaireTravailleur");
    ASSERT_NE(montant, nullptr);
    // 1500.5 + 200.0 gives 1700.5, shown with two decimals. QLocale builds the expected text
    // because the French thousands separator is a special space that is easy to mistype.
    EXPECT_EQ(montant->text(), QLocale(QLocale::French).toString(1700.5, 'f', 2) + " USD");
    // The name and the function in plain texts, one above the other.
    QStringList cellules;
    for (auto* l : e->liste()->vueTable()->findChildren<QLabel*>()) cellules << l->text();
    EXPECT_TRUE(cellules.contains("Mr Amani Kasongo")) << cellules.join('|').toStdString();
    EXPECT_TRUE(cellules.contains("Caissier")) << cellules.join('|').toStdString();
    // The table, shown by the resize that followed the first rows, fills the list (it kept its
    // first 100 × 30 pixels).
    ASSERT_TRUE(attendreQue([e] { return e->liste()->height() > 200; }));
    EXPECT_EQ(e->liste()->findChild<QScrollArea*>("vueTable")->size(), e->liste()->size());
    // The picture goes to the folder named by ZOLT_CAPTURES, or to the test's own folder when the
    // variable is unset. The result of save() is not checked, so it cannot fail the test.
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("registre_personnel.png"));
    // Covers a name in another case, a piece of the matricule ("0001" is in 260000000001), a text
    // without match, and the empty text that must bring the whole list back.
    const struct {
        const char* requete;
        QStringList attendu;
    } cas[] = {{"AMANI", {"Amani Kasongo"}}, {"0001", {"Amani Kasongo"}}, {"xyz", {}}, {"", {"Amani Kasongo"}}};
    for (const auto& c : cas) {
        e->recherche()->setText(QString::fromLatin1(c.requete));
        // The list is read straight after setText() with no wait, so the search has to filter at
        // once. A delayed or asynchronous filter would break this check.
        EXPECT_EQ(noms(e), c.attendu) << c.requete;
    }
    e->recherche()->setText("xyz");
    EXPECT_EQ(trouver<QLabel>(e, "videTravailleurs")->text(), "Aucun résultat trouvé");
    // Narrow: cards below 820 pixels.
    auto* etroit = ouvrir(600);
    EXPECT_FALSE(etroit->liste()->enTable());
    EXPECT_NE(trouver(etroit->liste()->vueCartes(), "carteTravailleur"), nullptr);
}

// One form goes through five saves: four are refused, each for a different reason, and the fifth
// is accepted. The pointer s stays in use throughout, which relies on a refusal never closing the
// form.
TEST_F(Registre, AjoutAvecMontantsEtVerifications)
{
    travailleur("111111111111", "Pris ailleurs", {{"idm", "M2"}});
    travailleur("222222222222", "Ancien", {{"status", "1"}});
    travailleur("333333333333", "Déjà là");
    auto* e = ouvrir();
    cliquer(e, "Ajouter Travailleur");
    FeuilleTravailleur* s = formulaire();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s->panneau(), "titreFeuille")->text(), "Ajouter Travailleur");
    EXPECT_EQ(s->choix("Devise")->currentText(), "USD");
    // A new form already proposes a matricule of 12 characters; the test replaces it below to
    // provoke or avoid a clash.
    EXPECT_EQ(s->champ("Matricule")->text().size(), 12);
    // A blank name and an unreadable amount are refused with the form kept open.
    remplir(s, "   ", "100");
    enregistrer(e, s);
    EXPECT_TRUE(f->aAffiche("Le nom est obligatoire"));
    remplir(s, "Zawadi", "cent");
    enregistrer(e, s);
    // The reason is taken from lireSaisie() itself, so this checks that the form names the field
    // and passes the parser's error on, whatever its wording.
    EXPECT_TRUE(f->aAffiche("Salaire de base invalide : " + nombres::lireSaisie("cent").erreur)) << f->messages().join('|').toStdString();
    // The same pointer shows that the form was neither closed nor reopened, and the name typed
    // before the refusal is still there.
    ASSERT_EQ(formulaire(), s);
    EXPECT_EQ(s->champ("Nom complet")->text(), "Zawadi");
    // Another merchant's matricule and a deactivated worker's name are free; a live name is not.
    s->champ("Matricule")->setText("111111111111");
    // With the matricule free for M1, the name is the only possible cause of the refusal. The next
    // attempt turns this round: a free name with the matricule of a live worker.
    remplir(s, "Déjà là", "1500,50", "200.25");
    enregistrer(e, s);
    EXPECT_TRUE(f->aAffiche("Erreur: Nom déjà enregistré"));
    s->champ("Matricule")->setText("333333333333");
    remplir(s, "Ancien", "1500,50", "200.25");
    enregistrer(e, s);
    EXPECT_TRUE(f->aAffiche("Erreur: Matricule déjà utilisé"));
    // Only the matricule changes here. The name and both amounts are those left in the form by the
    // refused save.
    s->champ("Matricule")->setText("111111111111");
    enregistrer(e, s);
    EXPECT_TRUE(f->aAffiche("Travailleur ajouté"));
    EXPECT_EQ(formulaire(), nullptr);
    // The status condition leaves out the deactivated "Ancien" seeded above, which has the same
    // name and merchant.
    const Lignes l = local("idm = 'M1' AND nom = 'Ancien' AND status = '0'");
    ASSERT_EQ(l.size(), 1);
    // The salary was typed with a comma and the bonus with a point: both "1500,50" and "200.25"
    // must be read as decimals.
    EXPECT_DOUBLE_EQ(l[0]["salaire"].toDouble(), 1500.5);
    EXPECT_DOUBLE_EQ(l[0]["prime"].toDouble(), 200.25);
    EXPECT_EQ(l[0]["id_suc"], "S1");
    EXPECT_EQ(l[0]["photo"], "no");
    // "no" marks a row that still has to go up to the server.
    EXPECT_EQ(l[0]["etat"], "no");
    // The new worker comes last although "Ancien" sorts before "Déjà là", so the list is not
    // alphabetical. The server count of 3 checked next is these two plus the deactivated "Ancien",
    // which is sent as well.
    EXPECT_EQ(noms(e), (QStringList{"Déjà là", "Ancien"}));
    // Every save sends the merchant's workers to the server.
    ASSERT_TRUE(attendreQue([&] { return demo::nombreEnregistrements(serveur(), "travailleurs", "M1") == 3; }));
}

TEST_F(Registre, ModificationGardeSaSuccursaleEtDesactivation)
{
    // The branch, the title and the currency are all values that an edit could lose by falling
    // back on a default; the checks below look for each of them.
    const qint64 id = travailleur("444444444444", "Kahindo", {{"id_suc", "S2"}, {"civilite", "Mme"}, {"devise", "XAF"}});
    prefs().setString("idsuc", "");   // every branch listed
    auto* e = ouvrir();
    EXPECT_EQ(e->sousTitre()->text(), "Toutes les succursales ▾");
    auto* table = e->liste()->vueTable();
    cliquer(table, "Modifier");
    FeuilleTravailleur* s = formulaire();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s->panneau(), "titreFeuille")->text(), "Modifier Travailleur");
    EXPECT_TRUE(s->champ("Matricule")->isReadOnly());
    EXPECT_EQ(s->choix("Civilité")->currentText(), "Mme");
    EXPECT_EQ(s->choix("Devise")->currentText(), "XAF");   // an unknown stored currency is kept
    saisir(s->panneau(), "Fonction", "Gérante");
    enregistrer(e, s);
    EXPECT_TRUE(f->aAffiche("Travailleur modifié"));
    Lignes l = local("id = ?", {id});
    EXPECT_EQ(l[0]["fonction"], "Gérante");
    // No branch is selected at this point, so S2 can only have survived from the row itself.
    // Writing the current branch on an edit would have blanked it.
    EXPECT_EQ(l[0]["id_suc"], "S2");
    cliquer(e->liste()->vueTable(), "Désactiver");
    QMessageBox* q = question();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text(), "Voulez-vous vraiment désactiver ce travailleur ?");
    // The buttons are found by object name, so the test depends neither on their order nor on
    // their standard roles.
    for (QAbstractButton* b : q->buttons())
        if (b->objectName() == "Non") b->click();
    // Nothing is expected to happen after "Non", so there is no condition to wait for. The fixed
    // pause gives a wrongly started deactivation time to reach the table.
    patienter(50);
    EXPECT_EQ(local("id = ?", {id})[0]["status"], "0");
    cliquer(e->liste()->vueTable(), "Désactiver");
    q = question();
    ASSERT_NE(q, nullptr);
    for (QAbstractButton* b : q->buttons())
        if (b->objectName() == "Oui") b->click();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Travailleur désactivé"); }));
    l = local("id = ?", {id});
    EXPECT_EQ(l[0]["status"], "1");
    // Deactivation keeps the row: status goes to 1 and etat is "no", so the change is still to be
    // sent.
    EXPECT_EQ(l[0]["etat"], "no");
    EXPECT_TRUE(e->affiches().isEmpty());
    // An empty register has its own text, distinct from "Aucun résultat trouvé", which is for a
    // search without match.
    EXPECT_EQ(trouver<QLabel>(e, "videTravailleurs")->text(), "Aucun travailleur enregistré");
}

TEST_F(Registre, EnLigneAjoutListeEtDesactivation)
{
    enLigne(true);
    auto* e = ouvrir();
    cliquer(e, "Ajouter Travailleur");
    FeuilleTravailleur* s = formulaire();
    ASSERT_NE(s, nullptr);
    s->champ("Matricule")->setText("555555555555");
    remplir(s, "Neema", "2000,75");
    saisir(s->panneau(), "Téléphone", "0990001122");
    enregistrer(e, s);
    // The worker listed here can only come from the server, since the device's table is checked to
    // be empty just below.
    ASSERT_EQ(noms(e), QStringList{"Neema"});
    EXPECT_DOUBLE_EQ(e->affiches().first().toMap().value("salaire").toDouble(), 2000.75);
    EXPECT_TRUE(local().isEmpty());
    // The device holds no worker: the upload after the save says so.
    EXPECT_TRUE(f->aAffiche("Erreur export: Aucune donnée"));
    cliquer(e->liste()->vueTable(), "Désactiver");
    QMessageBox* q = question();
    ASSERT_NE(q, nullptr);
    for (QAbstractButton* b : q->buttons())
        if (b->objectName() == "Oui") b->click();
    // Both conditions are needed: the operation must have ended and the list must have been
    // refreshed without the worker.
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->affiches().isEmpty(); }));
    const auto stockes = demo::lignesStockees(serveur(), "travailleurs", "M1");
    ASSERT_EQ(stockes.size(), 1);
    // The server keeps the row too, marked with status 1 instead of being deleted.
    EXPECT_EQ(stockes[0].value("status").toString(), "1");
    // A refused load shows its reason and leaves the screen usable.
    serveur().forcer("/zolt/mob/api_personnel.php", demo::Reponse::erreur("Compte suspendu"));
    auto* e2 = ouvrir();
    EXPECT_TRUE(f->aAffiche("Erreur chargement: Compte suspendu"));
    // A refusal has to end the loading state as a success does; otherwise the wait in ouvrir()
    // would run out.
    EXPECT_FALSE(e2->chargement());
}

TEST_F(Registre, QrDuJourAvecJetonEtPageDePointage)
{
    travailleur("666666666666", "Furaha", {{"telephone", "0990123456"}});
    auto* e = ouvrir();
    // The attendance page looks the telephone up on the server and answers 404 for an unknown one,
    // so the worker must be sent before the posts below.
    attendre(envoyerTravailleurs());
    QDialog* d = e->_showPresenceQr();
    ASSERT_NE(d, nullptr);
    auto* qr = trouver<QLabel>(d, "imageQr");
    // The token depends on the merchant, the branch and the day. The day given here is the one the
    // test clock stands at, also seen in the date and the 10:00:00 checked below.
    const QString jeton = demo::personnel::jetonDuJour(serveur(), "M1", "S1", QDate(2026, 12, 18));
    // The dialog can be open before the token is in the code, hence the wait. The token must be
    // the last parameter, because the test later cuts the address at "&jeton=".
    ASSERT_TRUE(attendreQue([&] { return qr->property("contenu").toString().endsWith("&jeton=" + jeton); }));
    const QString contenu = qr->property("contenu").toString();
    EXPECT_EQ(contenu, serveur().url() + "/zolt/mob/presence_checkin.php?idm=M1&suc=S1&date=2026-12-18&jeton=" + jeton);
    EXPECT_EQ(trouver<QLabel>(d, "heureQr")->text(), "10:00:00");
    EXPECT_EQ(trouver<QLabel>(d, "validiteQr")->text(), "Valable pour le 18/12/2026");
    // The page refuses a missing or wrong token and records the worker of a known number.
    const QString sansJeton = contenu.left(contenu.indexOf("&jeton="));
    for (const QString& adresse : {sansJeton, sansJeton + "&jeton=faux"}) {
        // The telephone is that of a known worker, so the 403 can only be due to the token.
        const ReponseApi r = attendre(ApiHttp::instance().post(adresse, champsDe("telephone", "0990123456", "type", "arrivee")));
        EXPECT_EQ(r.statutHttp, 403) << adresse.toStdString();
    }
    const ReponseApi inconnu = attendre(ApiHttp::instance().post(contenu, champsDe("telephone", "000", "type", "arrivee")));
    EXPECT_EQ(inconnu.statutHttp, 404);
    const ReponseApi ok = attendre(ApiHttp::instance().post(contenu, champsDe("telephone", "0990123456", "type", "arrivee")));
    EXPECT_EQ(ok.statutHttp, 200);
    EXPECT_TRUE(QString::fromUtf8(ok.corps).contains("Furaha : Arrivée enregistrée à 10:00.")) << ok.corps.toStdString();
    const auto p = demo::lignesStockees(serveur(), "presences_travailleur", "M1");
    // Four posts were made and one row exists: the two refused tokens and the unknown number left
    // nothing behind.
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].value("source").toString(), "qr_web");
    // The code follows the day at midnight.
    Horloge::fixer(QDateTime(QDate(2026, 12, 19), QTime(0, 0, 1)));
    // The dialog stays open across midnight and must move to the new day by itself, both in its
    // text and in the address inside the code.
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(d, "validiteQr")->text() == "Valable pour le 19/12/2026"; }));
    EXPECT_TRUE(qr->property("contenu").toString().contains("&date=2026-12-19"));
    d->close();
}

TEST_F(Registre, ImportDesTravailleursDuServeur)
{
    // With no branch selected the screen lists every branch, so the imported S2 row is counted at
    // the end.
    prefs().setString("idsuc", "");
    const qint64 a = travailleur("111111111111", "Ancien nom");
    // Sent earlier; and one changed here since, which waits to go up.
    const qint64 b = travailleur("222222222222", "Bisimwa", {{"etat", "ok"}});
    // This row and the previous one both exist on the server under another name. The difference is
    // etat: "ok" lets the server's version overwrite the row, "no" protects it.
    const qint64 d = travailleur("444444444444", "Changé ici");
    // The server keeps the S2 copy of the first matricule (one row per matricule there).
    demo::stockerLignes(serveur(), "travailleurs", "M1",
                        {QJsonObject{{"iu", "111111111111"}, {"nom", "Autre agence"}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"}},
                         QJsonObject{{"iu", "222222222222"}, {"nom", "Bisimwa B."}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"photo", "srv.jpg"}},
                         QJsonObject{{"iu", "333333333333"}, {"nom", "Chance"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}},
                         QJsonObject{{"iu", "444444444444"}, {"nom", "Ancien ailleurs"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}}});
    auto* e = ouvrir();
    entreeMenu(e, "Menu", "Importer");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    EXPECT_TRUE(f->aAffiche("Import réussi"));
    // Same matricule, merchant and branch: updated in place, its local number kept.
    EXPECT_EQ(local("id = ?", {b})[0]["nom"], "Bisimwa B.");
    EXPECT_EQ(local("id = ?", {b})[0]["photo"], "srv.jpg");
    // Same matricule in another branch: a row of its own; the local one is untouched.
    EXPECT_EQ(local("id = ?", {a})[0]["nom"], "Ancien nom");
    EXPECT_EQ(local("iu = '111111111111' AND id_suc = 'S2'").size(), 1);
    EXPECT_EQ(local("iu = '333333333333'").size(), 1);
    EXPECT_EQ(local("id = ?", {d})[0]["nom"], "Changé ici") << "a change waiting to go up stays";
    // Three local rows, plus the S2 copy of the first matricule, plus the new 333333333333, make
    // 5.
    EXPECT_EQ(e->affiches().size(), 5);
    // A refusal is shown as the server says it.
    serveur().forcer("/zolt/mob/recuperer_travailleurs.php", demo::Reponse::erreur("Accès refusé"));
    entreeMenu(e, "Menu", "Importer");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // The text appears without a prefix, unlike a refused load, which puts "Erreur chargement: "
    // before it.
    EXPECT_TRUE(f->aAffiche("Accès refusé"));
}

TEST_F(Registre, PhotosEnvoyeesPuisRapatriees)
{
    const QString photo = dossier() + "/kahindo.jpg";
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The export needs a real picture on disk, so the test stops here if it cannot be written.
    ASSERT_TRUE(image.save(photo, "JPG"));
    // The three workers are the three cases: a photo in a local file, no photo at all, and a bare
    // name that refers to a file on the server.
    travailleur("26/01 x", "Kahindo", {{"photo", photo}});
    travailleur("262", "Sans photo");
    travailleur("263", "Photo du serveur", {{"photo", "trav_ancienne.jpg"}});
    // The slash and the space of the matricule both become "_". A slash left in place would be
    // taken for a folder separator.
    EXPECT_EQ(cheminPhotoServeur("26/01 x"), dossierPhotos() + "/srv_26_01_x.jpg");
    auto* e = ouvrir();
    attendre(envoyerTravailleurs());
    entreeMenu(e, "Menu", "ImgExport");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // Only the photo held in a local file counts as something to send; the worker without photo
    // and the one with a server name are not in the total.
    EXPECT_TRUE(f->aAffiche("Photos exportées : 1/1"));
    QString nomServeur;
    for (const auto& o : demo::lignesStockees(serveur(), "travailleurs", "M1"))
        if (o.value("iu").toString() == "26/01 x") nomServeur = o.value("photo").toString();
    // The server stores the file under a name of its own and puts that name in the worker's row,
    // replacing the path of the device.
    ASSERT_TRUE(nomServeur.startsWith("trav_")) << nomServeur.toStdString();
    entreeMenu(e, "Menu", "ImgImport");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // The server's old name has no file behind it: attempted, not done.
    EXPECT_TRUE(f->aAffiche("Photos importées : 1/2"));
    const QString rapatriee = local("iu = '26/01 x'")[0]["photo"].toString();
    // The row now points to the downloaded copy, no longer to the picture it was sent from.
    EXPECT_EQ(rapatriee, dossierPhotos() + "/srv_26_01_x.jpg");
    // A QImage is null when its file cannot be decoded, so this proves that a readable picture
    // came back.
    EXPECT_FALSE(QImage(rapatriee).isNull());
    // A failed download leaves the stored name as it was.
    EXPECT_EQ(local("iu = '263'")[0]["photo"], "trav_ancienne.jpg");
    // Refusals and unreadable files are said, never thrown.
    EXPECT_EQ(attendre(envoyerPhoto("M1", "262", dossier() + "/absente.jpg")).message, "Photo non envoyée : fichier illisible (" + dossier() + "/absente.jpg)");
    serveur().forcer("/zolt/mob/api_personnel.php", demo::Reponse::erreur("Trop lourde"));
    const EnvoiPhoto refus = attendre(envoyerPhoto("M1", "262", photo));
    // An empty nom is the sign of failure, with the reason in message. Here the file is readable
    // and the server refuses, so its words follow "Photo : ".
    EXPECT_TRUE(refus.nom.isEmpty());
    EXPECT_EQ(refus.message, "Photo : Trop lourde");
}
