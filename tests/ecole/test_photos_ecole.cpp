// Learner photos between the device and the server (only the program's own photo folder is sent),
// the register's transfer dialogs and messages, and the card designers' bundles.
#include "ecole/apprenants_screen.h"
#include "ecole/ecole_data_service.h"
#include "outils_ecole.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace zolt::test {
namespace {

// Two helpers cover both ends of a transfer: fichier puts bytes on the device, servir makes the
// demo server offer them.
class PhotosEcole : public AvecEcole {
protected:
    // Creates the parent folders first, since QFile::open does not create them. The default bytes
    // are no complete picture, which is enough here because these tests compare bytes and names.
    QString fichier(const QString& chemin, const QByteArray& octets = QByteArray("\xFF\xD8photo"))
    {
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(octets);
        return chemin;
    }
    void servir(const QString& chemin, const QByteArray& octets)
    {
        // The bytes are captured by value: the route answers after servir has returned, when a
        // reference to its parameter could be dangling.
        serveur().route(chemin, [octets](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut(octets, "image/jpeg"); });
    }
};

TEST_F(PhotosEcole, AdressesEtCheminsLocaux)
{
    // Both the stored word "no" and an empty value mean that the learner has no photo, and give an
    // empty address.
    EXPECT_EQ(EcoleDataService::photoUrl("no"), "");
    EXPECT_EQ(EcoleDataService::photoUrl(""), "");
    EXPECT_TRUE(EcoleDataService::photoUrl("a.jpg").endsWith("/zolt/images_apprenants/a.jpg"));
    // A Windows drive path and a path from the root both count as local, whatever the platform
    // running the test. A bare file name is taken as a name on the server.
    EXPECT_TRUE(EcoleDataService::_isLocalPath("C:\\x.jpg"));
    EXPECT_TRUE(EcoleDataService::_isLocalPath("/x.jpg"));
    EXPECT_FALSE(EcoleDataService::_isLocalPath("x.jpg"));
    EXPECT_TRUE(QDir(EcoleDataService::_localPhotosDir()).exists());
}

TEST_F(PhotosEcole, LExportNEnvoieQueLesFichiersDuDossierDesPhotos)
{
    const QString dossier = EcoleDataService::_localPhotosDir();
    semerApprenant("A1", "Amisi", "Alice", {{"photo", fichier(dossier + "/apr_1.jpg")}});
    semerApprenant("B2", "Bahati", "Bruno", {{"photo", "serveur.jpg"}});
    // This path lies in the photo folder, but no file is created there.
    semerApprenant("C3", "Chance", "Carl", {{"photo", dossier + "/efface.jpg"}});
    // A row pointing outside the folder (a file of the user's) is never read.
    semerApprenant("D4", "Dibwe", "Dora", {{"photo", fichier(dossier + "/../secret.jpg")}});
    EcoleDataService d;
    QList<int> progres;
    const auto t = attendre(d.exportImagesApprenants([&](int fait, int) { progres << fait; }));
    // Two of the four rows enter the total. B2 is not one of them, as its photo is already a bare
    // server name.
    EXPECT_EQ(t.total, 2);
    EXPECT_EQ(t.ok, 1);
    EXPECT_EQ(t.fail, 1);
    // Progress reaches 2 with one success, so a failed row moves the count forward too.
    EXPECT_EQ(progres, (QList<int>{1, 2}));
    const auto envois = requetesVers("api_ecole_mobile.php");
    ASSERT_EQ(envois.size(), 1);
    // In a multipart body a blank line separates a field's header from its value, so this text
    // matches the matricule field holding A1.
    EXPECT_TRUE(envois[0].corps.contains("name=\"matricule\"\r\n\r\nA1"));
    EXPECT_FALSE(envois[0].corps.contains("secret"));
    // The photo the server kept is served under its name.
    QTest::qWait(10);
    // The name kept by the server ends with the matricule and the uploaded file's own name, here
    // A1 and apr_1.jpg.
    const ReponseApi r = attendre(ApiHttp::getUnique(EcoleDataService::photoUrl("M77_A1_apr_1.jpg"), std::chrono::seconds(5)));
    EXPECT_EQ(r.corps, QByteArray("\xFF\xD8photo"));
}

// The folder test reads where a path really leads: a link inside the folder to a file outside it,
// or a path that climbs out and back in, are judged by the file they reach.
TEST_F(PhotosEcole, LExportJugeUnFichierParSonCheminReel)
{
    // This local variable hides the fixture's method of the same name, which is why the method is
    // called through this-> below.
    const QString dossier = EcoleDataService::_localPhotosDir();
    const QString dehors = fichier(this->dossier() + "/prive/identite.jpg", "prive");
    ASSERT_TRUE(QFile::link(dehors, dossier + "/lien.jpg"));
    // The literal is cut in two because d and e are hexadecimal digits: written in one piece, the
    // escape would swallow them and no longer be one byte.
    const QString dedans = fichier(dossier + "/apr_2.jpg", QByteArray("\xFF\xD8" "deux"));
    ASSERT_TRUE(QFile::link(dedans, this->dossier() + "/vers_dedans.jpg"));
    semerApprenant("L1", "Lien", "Sortant", {{"photo", dossier + "/lien.jpg"}});
    // R2 leaves the folder and comes back to apr_2.jpg, and V3 is a link outside that leads to the
    // same file. Both must be sent, although neither path is the plain one.
    semerApprenant("R2", "Retour", "Dedans", {{"photo", dossier + "/../images_apprenants/apr_2.jpg"}});
    semerApprenant("V3", "Vers", "Dedans", {{"photo", this->dossier() + "/vers_dedans.jpg"}});
    EcoleDataService d;
    const auto t = attendre(d.exportImagesApprenants({}));
    EXPECT_EQ(t.total, 3);
    EXPECT_EQ(t.ok, 2);
    // The failure is L1: its path reads as inside the folder, but the link ends at identite.jpg
    // outside it.
    EXPECT_EQ(t.fail, 1);
    const auto envois = requetesVers("api_ecole_mobile.php");
    // Two requests for three rows: the refused one is stopped before anything is sent, not turned
    // down by the server.
    ASSERT_EQ(envois.size(), 2);
    for (const auto& r : envois) {
        // The word "prive" is both the outside file's content and its folder's name, so a leak of
        // either would be seen.
        EXPECT_FALSE(r.corps.contains("prive"));
        EXPECT_FALSE(r.corps.contains("name=\"matricule\"\r\n\r\nL1"));
    }
}

TEST_F(PhotosEcole, LImportRangeLesPhotosDuServeurEtCompteLesEchecs)
{
    servir("/zolt/images_apprenants/p1.jpg", "un");
    servir("/ailleurs/p2.jpg", "deux");
    // The four rows cover four cases. The first has a bare name, looked up in the server's photo
    // folder. The second gives a photo_url elsewhere, where p2.jpg really is. The third says "no",
    // which wins over its photo_url. The fourth names a picture that no route serves.
    demo::stockerLignes(serveur(), "apprenants", idm,
                        {QJsonObject{{"iu", "1"}, {"code", "A/1 x"}, {"photo", "p1.jpg"}, {"id_suc", idsuc}, {"status", "0"}},
                         QJsonObject{{"iu", "2"}, {"code", "B2"}, {"photo", "p2.jpg"}, {"photo_url", serveur().url() + "/ailleurs/p2.jpg"}, {"id_suc", idsuc}, {"status", "0"}},
                         QJsonObject{{"iu", "3"}, {"code", "C3"}, {"photo", "no"}, {"photo_url", serveur().url() + "/ailleurs/p2.jpg"}, {"id_suc", idsuc}, {"status", "0"}},
                         QJsonObject{{"iu", "4"}, {"code", "D4"}, {"photo", "perdue.jpg"}, {"id_suc", idsuc}, {"status", "0"}}});
    // The device's row has the same code as the server's first row but another iu, so the import
    // cannot rely on iu to find the learner to update.
    bdd().insert("apprenants", {{"code", "A/1 x"}, {"idm", idm}, {"id_suc", "S9"}, {"iu", "L1"}, {"photo", "no"}});
    EcoleDataService d;
    const auto t = attendre(d.importImagesApprenants({}));
    // C3 is left out of the total because of its "no"; A/1 x and B2 succeed, and D4 is the
    // failure.
    EXPECT_EQ(t.total, 3);
    EXPECT_EQ(t.ok, 2);
    EXPECT_EQ(t.fail, 1);
    // The code becomes part of the file name without its slash and space: "A/1 x" gives
    // srv_A1x.jpg. Kept as it is, the slash would point into a subfolder.
    const QString chemin = EcoleDataService::_localPhotosDir() + "/srv_A1x.jpg";
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "un");
    // The learner's row receives the full path on the device, not the server's name p1.jpg; that
    // is what later marks the photo as local.
    EXPECT_EQ(bdd().rawQuery("SELECT photo FROM apprenants WHERE code='A/1 x'").value(0).value("photo").toString(), chemin);
}

TEST_F(PhotosEcole, LeRegistreMontreLAvancementEtLeBilan)
{
    semerApprenant("A1", "Amisi", "Alice");
    Fenetre f(1366, 800);
    auto* e = new ApprenantsScreen;
    f.nav->push(e);
    // The first load must be over before a transfer starts, or the waits below could be met by
    // that load instead.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && !e->lignes().isEmpty(); }));
    // The argument gives the direction: true exports and false imports. The one learner has no
    // photo, so the screen says so and leaves no progress dialog open.
    e->_syncImagesApprenants(true);
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Aucune image locale à exporter."); }));
    EXPECT_EQ(dialogue<QDialog>("synchronisationImages"), nullptr);
    servir("/zolt/images_apprenants/p1.jpg", "un");
    // A1 has a picture that the server offers, while Z9 names one that it does not, which gives
    // one success and one failure in the same summary.
    demo::stockerLignes(serveur(), "apprenants", idm,
                        {QJsonObject{{"iu", "apprenants1"}, {"code", "A1"}, {"nom", "Amisi"}, {"photo", "p1.jpg"}, {"id_suc", idsuc}, {"status", "0"}},
                         QJsonObject{{"iu", "9"}, {"code", "Z9"}, {"photo", "absente.jpg"}, {"id_suc", idsuc}, {"status", "0"}}});
    e->_syncImagesApprenants(false);
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("1 image(s) importée(s), 1 échec(s)."); })) << f.messages().join("|").toStdString();
    // The message can show before the register has read its rows again, so both counters must
    // settle before the row is checked.
    EXPECT_TRUE(attendreQue([e] { return e->rapportsEnCours() == 0 && !e->chargement(); }));
    EXPECT_TRUE(e->lignes().value(0).value("photo").toString().endsWith("/srv_A1.jpg"));
    // The list request itself now fails with a plain text body, which is no JSON; the message must
    // then carry the HTTP status.
    serveur().forcer("/zolt/mob/api_ecole_mobile.php", demo::Reponse::brut("oups", "text/plain", 500));
    enLigne(true);
    e->_syncImagesApprenants(false);
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Échec de la synchronisation des images : HTTP 500"); })) << f.messages().join("|").toStdString();
    // The count of running reports must come back to zero after a failure as well, not just after
    // a finished transfer.
    EXPECT_TRUE(attendreQue([e] { return e->rapportsEnCours() == 0; }));
}

TEST_F(PhotosEcole, UnePhotoPoseeEnLocalOuEnLigne)
{
    semerApprenant("A1", "Amisi", "Alice");
    const QString source = fichier(dossier() + "/choisie.jpg");
    EcoleDataService d;
    const QString local = attendre(d.updateApprenantPhoto("A1", source, {}));
    // Offline, the picture ends up in the program's photo folder under an apr_ name, and the
    // learner's row points to that file, not to the one chosen.
    EXPECT_TRUE(local.startsWith(EcoleDataService::_localPhotosDir() + "/apr_"));
    EXPECT_TRUE(QFile::exists(local));
    EXPECT_EQ(bdd().rawQuery("SELECT photo FROM apprenants WHERE code='A1'").value(0).value("photo").toString(), local);
    enLigne(true);
    // A second service is made once the mode has changed. Online, the result is the name given by
    // the server instead of a path.
    EcoleDataService e;
    const QString nom = attendre(e.updateApprenantPhoto("A1", source, {{"code", "A1"}, {"nom", "Amisi"}}));
    EXPECT_EQ(nom, "M77_A1_choisie.jpg");
    bool vu = false;
    // The upload alone is not enough: the learner's row on the server must also hold the new name.
    for (const auto& o : demo::lignesStockees(serveur(), "apprenants", idm))
        if (o.value("code").toString() == "A1" && o.value("photo").toString() == nom) vu = true;
    EXPECT_TRUE(vu);
}

// A photo stored from the card screen shows in the register once that screen is closed.
TEST_F(PhotosEcole, LeRegistreRelitSesLignesQuandLEcranDesCartesSeFerme)
{
    semerApprenant("A1", "Amisi", "Alice");
    Fenetre f(1366, 800);
    auto* e = new ApprenantsScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && !e->lignes().isEmpty(); }));
    e->ouvrirCarte(e->lignes().value(0));
    ASSERT_NE(f.nav->courant(), e);
    // QPointer turns null when the widget is destroyed, which lets the test see the end of a
    // screen it does not own.
    QPointer<QWidget> cartes = f.nav->courant();
    // What the card screen's photo storage does for the learner shown.
    EcoleDataService d;
    const QString local = attendre(d.updateApprenantPhoto("A1", fichier(dossier() + "/nouvelle.jpg"), {}));
    // The covered register still holds the old row. Without this check, the last one could pass
    // with a refresh that had nothing to do with closing the cards.
    EXPECT_NE(e->lignes().value(0).value("photo").toString(), local);
    ASSERT_TRUE(f.nav->pop());
    // The popped screen may be destroyed a little later through the event loop, so its end is
    // waited for.
    ASSERT_TRUE(attendreQue([&] { return cartes.isNull(); }));
    EXPECT_TRUE(attendreQue([&] { return !e->chargement() && e->lignes().value(0).value("photo").toString() == local; }));
}

TEST_F(PhotosEcole, LesModelesDeCartesParMarchandEtGenre)
{
    EcoleDataService d;
    // With nothing stored yet, the download gives an empty string and does not throw.
    EXPECT_EQ(attendre(d.downloadCardTemplates()), "");
    attendre(d.uploadCardTemplates(R"({"recto":"é"})"));
    // The second argument names the kind of card. Each kind keeps its own bundle, so this upload
    // must not replace the one above, whose accent also shows that the text comes back unchanged.
    attendre(d.uploadCardTemplates(R"({"service":1})", "service"));
    EXPECT_EQ(attendre(d.downloadCardTemplates()), R"({"recto":"é"})");
    EXPECT_EQ(attendre(d.downloadCardTemplates("service")), R"({"service":1})");
    // The server refuses in its JSON body. The service must turn that into an ErreurEcole carrying
    // the server's message, since a normal return would look like a stored bundle.
    serveur().forcer("/zolt/mob/api_card_templates.php", demo::Reponse::json({{"status", "error"}, {"message", "Refusé"}}));
    try {
        attendre(d.uploadCardTemplates("{}"));
        ADD_FAILURE() << "a refusal must fail";
    } catch (const ErreurEcole& e) {
        EXPECT_EQ(e.message(), "Refusé");
    }
}
}
}
