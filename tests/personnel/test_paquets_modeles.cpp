// Template bundles: what a bundle carries (each background once, missing files left out), what
// an import adds and refuses, and the designer's four exchanges, by file and with the server.
#include "outils_cartes.h"
#include "cartes/carte_designer_screen.h"
#include "plateforme/dossiers.h"
#include "services/paquet_modeles_carte.h"
#include "services/pdf/rendu_pdf.h"
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace zolt;
using namespace zolt::cartes;
using namespace zolt::test;

namespace {
// Sends card templates through a bundle and back, first with construirePaquet and lirePaquet
// alone, then through the designers' menu, by file and by server. The bundle carries this type
// tag, and lirePaquet refuses one tagged otherwise. Importing also writes the images into a
// folder, so the tests count files as well as templates. The last tests follow a holder's photo
// from the pick to its storage and onto the printed card.
const QString typeService = QStringLiteral("zolt_service_templates");

class PaquetsModeles : public CarteTest {
protected:
    QString fichier(const QString& nom, const QByteArray& octets)
    {
        // QFile does not create folders, so the parent is made first; paths such as a/fond.jpg
        // depend on it.
        QDir().mkpath(QFileInfo(nom).absolutePath());
        QFile f(nom);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        return QFileInfo(nom).absoluteFilePath();
    }
    ModeleCarte modele(const QString& nom, const QString& recto = {}, const QString& verso = {})
    {
        ModeleCarte m;
        // The id follows from the name, which lets a test tell an original (tpl_Bleu) from its
        // imported copy.
        m.id = QStringLiteral("tpl_") + nom;
        m.name = nom;
        m.rectoBg = recto;
        m.versoBg = verso;
        return m;
    }
    QString fonds() { return dossier() + "/fonds"; }
    // A folder that does not exist counts as 0 files, so this also works before the first import.
    int fichiersFonds() { return int(QDir(fonds()).entryList(QDir::Files).size()); }
    std::string erreurDe(const QByteArray& texte)
    {
        try {
            // The result is dropped, but images written before a refusal stay in the folder; the
            // file counts further down rely on that. An exception of another type is not caught
            // and fails the test.
            lirePaquet(texte, typeService, fonds());
        } catch (const ErreurPaquet& e) {
            return e.what();
        }
        return {};
    }
};
}

TEST_F(PaquetsModeles, UneImageParNomEtFondManquantLaisseVide)
{
    // Two files with the same base name and different bytes, to make their names collide in the
    // bundle.
    const QString a = fichier(dossier() + "/a/fond.jpg", "AAAA"), b = fichier(dossier() + "/b/fond.jpg", "BBBB");
    const QString verso = fichier(dossier() + "/verso.png", "VVVV");
    const QList<ModeleCarte> modeles{modele("Un", a, verso), modele("Deux", b), modele("Trois", dossier() + "/efface.jpg", "no")};
    const QJsonObject o = QJsonDocument::fromJson(construirePaquet(modeles, typeService)).object();
    EXPECT_EQ(o.value("type").toString(), typeService);
    EXPECT_EQ(o.value("version").toInt(), 1);
    const QJsonObject images = o.value("images").toObject();
    // QJsonObject returns its keys sorted, so the order does not depend on the templates. Neither
    // the missing file nor "no" leaves an entry.
    EXPECT_EQ(images.keys(), (QStringList{"fond.jpg", "verso.png"}));
    // The first file met under a name is the one carried.
    EXPECT_EQ(QByteArray::fromBase64(images.value("fond.jpg").toString().toLatin1()), "AAAA");
    const QJsonArray t = o.value("templates").toArray();
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t.at(0).toObject().value("rectoBg").toString(), "fond.jpg");
    EXPECT_EQ(t.at(0).toObject().value("versoBg").toString(), "verso.png");
    EXPECT_EQ(t.at(1).toObject().value("rectoBg").toString(), "fond.jpg");
    EXPECT_EQ(t.at(2).toObject().value("rectoBg").toString(), "");
    EXPECT_EQ(t.at(2).toObject().value("versoBg").toString(), "");
    // Pins the number of fields written per template: adding one to the format means changing this
    // count.
    EXPECT_EQ(t.at(0).toObject().size(), 22);
    // The templates themselves keep their paths.
    EXPECT_EQ(modeles.first().rectoBg, a);

    const QList<ModeleCarte> lus = lirePaquet(construirePaquet(modeles, typeService), typeService, fonds());
    ASSERT_EQ(lus.size(), 3);
    // The templates hold three background references but only two distinct names, hence two files.
    EXPECT_EQ(fichiersFonds(), 2);
    // Both templates share the copy of the one image carried, so after the round trip "Deux" shows
    // AAAA and not its own BBBB.
    EXPECT_EQ(lus.at(0).rectoBg, lus.at(1).rectoBg);
    EXPECT_TRUE(QFileInfo(lus.at(0).rectoBg).fileName().startsWith("imp_")) << lus.at(0).rectoBg.toStdString();
    EXPECT_TRUE(lus.at(0).rectoBg.endsWith("_fond.jpg"));
    QFile copie(lus.at(0).rectoBg);
    ASSERT_TRUE(copie.open(QIODevice::ReadOnly));
    EXPECT_EQ(copie.readAll(), "AAAA");
    EXPECT_TRUE(lus.at(2).rectoBg.isEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lus.at(i).id.startsWith("tpl_"));
        // The id ends with the position in the bundle (_0, _1, _2), which keeps the ids of one
        // import apart.
        EXPECT_TRUE(lus.at(i).id.endsWith(QStringLiteral("_%1").arg(i))) << lus.at(i).id.toStdString();
    }
    EXPECT_EQ(lus.at(1).name, "Deux");
    // Importing again adds everything again, with new files.
    EXPECT_EQ(lirePaquet(construirePaquet(modeles, typeService), typeService, fonds()).size(), 3);
    // 2 + 2: the second import writes under other names and leaves the first one's files in place.
    EXPECT_EQ(fichiersFonds(), 4);
}

TEST_F(PaquetsModeles, ImportsRefusesEtPartiels)
{
    struct Cas {
        const char* texte;
        const char* erreur;   // empty: accepted
        // Templates returned when accepted, and image files written by a single call, even a
        // refused one.
        int modeles, images;
    };
    // Version 2 is accepted, an entry that is not an object is skipped, and an absent or empty
    // list gives no template. When "templates" is an object the refusal comes after the images
    // were written, hence one file. In the last case an image name with a path and broken base64
    // are skipped one by one without refusing the bundle.
    const Cas cas[] = {
        {"pas du json", "fichier illisible (JSON invalide à la position 1)", 0, 0},
        {R"([1,2])", "Données de modèles invalides", 0, 0},
        {R"({"type":"zolt_ecole_templates","templates":[{}]})", "Données de modèles invalides", 0, 0},
        {R"({"type":"zolt_service_templates","version":2,"templates":[{"name":"A"},3,{"name":"B"}]})", "", 2, 0},
        {R"({"type":"zolt_service_templates","templates":[]})", "", 0, 0},
        {R"({"type":"zolt_service_templates"})", "", 0, 0},
        {R"({"type":"zolt_service_templates","images":[],"templates":[{}]})", "images du paquet illisibles", 0, 0},
        {R"({"type":"zolt_service_templates","images":{"x.jpg":"QUJD"},"templates":{}})", "liste des modèles illisible", 0, 1},
        {R"({"type":"zolt_service_templates","images":{"../x.jpg":"QUJD","y.jpg":"**pas base64**","z.jpg":"QUJD"},)"
         R"("templates":[{"rectoBg":"../x.jpg","versoBg":"z.jpg"},{"rectoBg":"y.jpg"}]})",
         "", 2, 1},
    };
    for (const Cas& c : cas) {
        // Each case starts from no files; otherwise the counts would add up from one case to the
        // next.
        QDir(fonds()).removeRecursively();
        EXPECT_EQ(erreurDe(c.texte), c.erreur) << c.texte;
        if (!*c.erreur) EXPECT_EQ(lirePaquet(c.texte, typeService, fonds()).size(), c.modeles) << c.texte;
        // An accepted bundle has been read twice by now, once in erreurDe and once for its size, a
        // refused one only once. The last case gives 1 * 2 = 2 files, the one with a bad template
        // list 1 * 1 = 1.
        EXPECT_EQ(fichiersFonds(), c.images * (*c.erreur ? 1 : 2)) << c.texte;
    }
    // Skipped images leave their templates without background; the written one lies in the folder.
    QDir(fonds()).removeRecursively();
    // Index 8 is the last row of the table: a row inserted before it shifts this index.
    const QList<ModeleCarte> lus = lirePaquet(cas[8].texte, typeService, fonds());
    EXPECT_TRUE(lus.at(0).rectoBg.isEmpty());
    EXPECT_EQ(QFileInfo(lus.at(0).versoBg).absolutePath(), QDir(fonds()).absolutePath());
    EXPECT_TRUE(lus.at(1).rectoBg.isEmpty());
}

namespace {
class EchangesModeles : public PaquetsModeles {
protected:
    // The path the file channel answers with, for opening and saving alike.
    QString reponseFichier;
    void SetUp() override
    {
        PaquetsModeles::SetUp();
        // Takes over the file channel, so no real dialog opens. The handler reads reponseFichier
        // at the time of the call, so a test can change the answer between two menu actions; while
        // it is empty the reply carries no path, like a cancelled dialog.
        Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([this](const QString&, const QCborValue&) {
            return ReponseCanal::succes(reponseFichier.isEmpty() ? QCborValue() : QCborValue(reponseFichier));
        }));
    }
    bool affiche(const QString& m) { return attendreQue([&] { return f->aAffiche(m); }); }
    void deuxModeles()
    {
        const QString fond = fichier(dossier() + "/fond.jpg", "JPEG");
        // One file serves as front of the first template and back of the second, so an export must
        // carry a single image. Called before the screen is opened, which then finds the templates
        // in the preferences.
        prefs().setString("service_card_templates", ecrireModeles({modele("Bleu", fond), modele("Rouge", {}, fond)}));
        prefs().setString("service_card_selected_custom", "tpl_Bleu");
    }
};
}

TEST_F(EchangesModeles, ExportEtImportParFichier)
{
    auto* e = ouvrir(new CarteTravailleurScreen({{"iu", "1"}, {"nom", "A"}}));
    entreeMenu(e, "Menu", "Exporter dans un fichier");
    EXPECT_TRUE(affiche("Aucun modèle personnalisé à exporter."));
    fermerEcran();

    deuxModeles();
    e = ouvrir(new CarteTravailleurScreen({{"iu", "1"}, {"nom", "A"}}));
    EXPECT_EQ(trouver<QToolButton>(e, "Menu")->toolTip(), "Modèles personnalisés");
    // Cancelled dialog: nothing, no message.
    entreeMenu(e, "Menu", "Exporter dans un fichier");
    // There is no event to wait for when nothing should happen, so a short pause gives a wrong
    // message time to appear.
    patienter(50);
    EXPECT_TRUE(f->messages().isEmpty());
    reponseFichier = dossier() + "/sortie.zolt";
    entreeMenu(e, "Menu", "Exporter dans un fichier");
    ASSERT_TRUE(affiche("2 modèle(s) exporté(s) ✔"));
    QFile sortie(reponseFichier);
    ASSERT_TRUE(sortie.open(QIODevice::ReadOnly));
    const QByteArray paquet = sortie.readAll();
    EXPECT_EQ(QJsonDocument::fromJson(paquet).object().value("images").toObject().size(), 1);
    fermerEcran();

    // The other designer takes them in, after its own, with new ids; the choice stays.
    auto* a = ouvrir(new CarteAbonneScreen({{"iu", "AB1"}, {"nom", "Client"}}));
    // reponseFichier still names the file just exported, which is now read back.
    entreeMenu(a, "Menu", "Importer depuis un fichier");
    ASSERT_TRUE(affiche("2 modèle(s) importé(s) ✔"));
    // The two designers share the same stored list: 2 templates already there + 2 imported = 4,
    // the new ones at indexes 2 and 3.
    ASSERT_EQ(a->modelesPerso().size(), 4);
    EXPECT_EQ(a->modelesPerso().at(2).name, "Bleu");
    EXPECT_NE(a->modelesPerso().at(2).id, "tpl_Bleu");
    // The choice is kept by id, so it still means the original "Bleu" and not the copy of the same
    // name.
    EXPECT_EQ(a->choixPerso(), "tpl_Bleu");
    EXPECT_EQ(lireModeles(prefs().texte("service_card_templates")).size(), 4);
    // Button names count from 0: perso_3 is the fourth template, the second one imported.
    EXPECT_EQ(trouver<QPushButton>(a, "perso_3")->text(), "Rouge");

    reponseFichier = fichier(dossier() + "/autre.json", R"({"type":"zolt_ecole_templates","templates":[{}]})");
    entreeMenu(a, "Menu", "Importer depuis un fichier");
    EXPECT_TRUE(affiche("Import impossible : Données de modèles invalides"));
    // A valid bundle with no template is not an error: it has a message of its own, and like the
    // refused one it leaves the list at 4.
    reponseFichier = fichier(dossier() + "/vide.json", R"({"type":"zolt_service_templates","templates":[]})");
    entreeMenu(a, "Menu", "Importer depuis un fichier");
    EXPECT_TRUE(affiche("Aucun modèle trouvé dans le fichier."));
    EXPECT_EQ(a->modelesPerso().size(), 4);
}

TEST_F(EchangesModeles, ExportEtImportParLeServeur)
{
    auto* e = ouvrir(new CarteTravailleurScreen({{"iu", "1"}, {"nom", "A"}}));
    // Nothing has been exported yet, so the server has no templates to give.
    entreeMenu(e, "Menu", "Importer depuis le serveur");
    EXPECT_TRUE(affiche("Aucun modèle enregistré en ligne pour ce compte."));
    fermerEcran();

    deuxModeles();
    e = ouvrir(new CarteTravailleurScreen({{"iu", "1"}, {"nom", "A"}}));
    entreeMenu(e, "Menu", "Exporter vers le serveur");
    // The progress message is awaited before the final one, so both have to be shown.
    EXPECT_TRUE(affiche("Envoi des modèles au serveur…"));
    ASSERT_TRUE(affiche("2 modèle(s) sauvegardé(s) en ligne ✔"));
    entreeMenu(e, "Menu", "Importer depuis le serveur");
    ASSERT_TRUE(affiche("2 modèle(s) importé(s) depuis le serveur ✔"));
    // The import adds and does not replace: the account's own templates come back as copies after
    // the originals.
    ASSERT_EQ(e->modelesPerso().size(), 4);
    EXPECT_TRUE(QFileInfo(e->modelesPerso().at(2).rectoBg).fileName().startsWith("imp_"));
    // The designer keeps imported backgrounds under the documents folder, not beside the file they
    // came from.
    EXPECT_EQ(QFileInfo(e->modelesPerso().at(2).rectoBg).absolutePath(), QDir(Dossiers::documents() + "/card_bg").absolutePath());
}

TEST_F(EchangesModeles, RefusDuServeur)
{
    deuxModeles();
    // Set before the screen opens. Both directions must then stop on the same reason, each under
    // its own prefix, and the two templates stay as they were.
    prefs().setString("idm", "");
    auto* e = ouvrir(new CarteTravailleurScreen({{"iu", "1"}, {"nom", "A"}}));
    entreeMenu(e, "Menu", "Exporter vers le serveur");
    EXPECT_TRUE(affiche("Envoi impossible : Identifiant du marchand manquant."));
    entreeMenu(e, "Menu", "Importer depuis le serveur");
    EXPECT_TRUE(affiche("Import impossible : Identifiant du marchand manquant."));
    EXPECT_EQ(e->modelesPerso().size(), 2);
}

namespace {
// The photo block of the card designers: a photo picked is stored on the server online, else
// copied into the documents and written into the holder's row.
class PhotoCarte : public CarteTest {
protected:
    QString image;
    void SetUp() override
    {
        PersonnelTest::SetUp();
        image = dossier() + "/prise.jpg";
        QImage i(120, 160, QImage::Format_RGB32);
        // A plain colour that pixelsDeLaPhoto looks for on the printed card; change the two
        // together.
        i.fill(QColor(30, 120, 200));
        ASSERT_TRUE(i.save(image));
    }
    // Picks the photo in the block and waits for its store to end; the message shown.
    // Online, the block says so while the server has not answered.
    QString prendre(CarteDesignerScreen* e, bool attenteVisible = false)
    {
        // Calls the handler directly with a path, so no camera or gallery is involved.
        e->_onPhotoPicked(image);
        // Checked right after the pick, before the test waits for anything, while the store is
        // still pending.
        if (attenteVisible) {
            EXPECT_TRUE(e->enregistrementPhoto());
            EXPECT_EQ(trouver<QLabel>(e, "aidePhoto")->text(), "Enregistrement de la photo…");
        }
        // The outcome is not tested here: if the wait runs out, the caller's comparison of the
        // message fails instead.
        attendreQue([e] { return !e->enregistrementPhoto(); }, 45000);
        const QStringList m = f->messages();
        return m.isEmpty() ? QString() : m.last();
    }
};
}

TEST_F(PhotoCarte, LocaleCopieeEtEcriteDansLaLigneDuTravailleur)
{
    travailleur("261234567890", "Kahindo", {{"etat", "ok"}});
    // Same iu under another merchant: the update must filter on the merchant too, or this row
    // would receive the photo.
    travailleur("261234567890", "Autre marchand", {{"idm", "M2"}, {"etat", "ok"}});
    auto* e = ouvrir(new CarteTravailleurScreen({{"iu", "261234567890"}, {"nom", "Kahindo"}, {"photo", "no"}}));
    EXPECT_EQ(prendre(e), "Photo mise à jour ✔");
    const QString photo = e->titulaire().value("photo").toString();
    EXPECT_TRUE(photo.startsWith(Dossiers::documents() + "/images_travailleurs/trav_")) << photo.toStdString();
    EXPECT_TRUE(QFile::exists(photo));
    EXPECT_EQ(e->titulaire().value("photo_url").toString(), "");
    const Lignes lignes = bdd().rawQuery("SELECT idm, photo, etat FROM travailleurs ORDER BY id");
    EXPECT_EQ(lignes.at(0).value("photo").toString(), photo);
    // Storing the photo turns etat from "ok" back to "no" on the edited row only.
    EXPECT_EQ(lignes.at(0).value("etat").toString(), "no");
    EXPECT_EQ(lignes.at(1).value("photo").toString(), "no");
    EXPECT_EQ(trouver<QLabel>(e, "aidePhoto")->text(), "Appuyez sur la photo pour la changer (caméra, galerie ou webcam).");
    // The card drawn now carries the photo, not the initials.
    EXPECT_FALSE(photoLocale(e->titulaire()).isNull());
}

TEST_F(PhotoCarte, AbonneSansCleEtInterrupteurDeLaPhoto)
{
    // No iu in the holder: on the device the photo is still stored and kept in the holder's map,
    // whereas online the same case is refused.
    auto* e = ouvrir(new CarteAbonneScreen({{"nom", "Client"}}));
    EXPECT_TRUE(e->face(e->titulaire()).afficherPhoto);
    cliquer(e, "Afficher la photo sur la carte");
    EXPECT_FALSE(e->face(e->titulaire()).afficherPhoto);
    EXPECT_EQ(prendre(e), "Photo mise à jour ✔");
    // Subscribers have their own folder, but the file name keeps the trav_ prefix.
    EXPECT_TRUE(e->titulaire().value("photo").toString().startsWith(Dossiers::documents() + "/images_abonnes/trav_"));
}

TEST_F(PhotoCarte, EnLigneEnvoyeeAuServeurSansToucherLaBase)
{
    enLigne(true);
    travailleur("261234567890", "Kahindo", {{"etat", "ok"}});
    auto* e = ouvrir(new CarteTravailleurScreen({{"iu", "261234567890"}, {"nom", "Kahindo"}, {"photo", "no"}}));
    EXPECT_EQ(prendre(e, true), "Photo mise à jour ✔");
    const QString nom = e->titulaire().value("photo").toString();
    EXPECT_FALSE(nom.isEmpty());
    // Online the holder keeps a bare file name, not a path; the address to load it from is in
    // photo_url.
    EXPECT_FALSE(nom.contains('/'));
    EXPECT_EQ(e->titulaire().value("photo_url").toString(), serveur().url() + "/zolt/images_travailleurs/" + nom);
    // The local row still holds "no": in online mode only the server and the open screen know the
    // new photo.
    EXPECT_EQ(bdd().rawQuery("SELECT photo FROM travailleurs").first().value("photo").toString(), "no");

    fermerEcran();
    auto* a = ouvrir(new CarteAbonneScreen({{"nom", "Sans clé"}}));
    EXPECT_EQ(prendre(a), "Photo non enregistrée : Exception: Photo ou abonné manquant.");
    // A refused store leaves no photo key in the holder's map, so the lookup gives an invalid
    // QVariant.
    EXPECT_EQ(a->titulaire().value("photo"), QVariant());
}

namespace {
// The pixels of the first page near the photo's own colour.
int pixelsDeLaPhoto(const QString& chemin)
{
    RenduPdf rendu;
    // -1 for a document that cannot be opened fails both checks of the test below, "more than 500"
    // and "exactly 0".
    if (!rendu.ouvrir(chemin)) return -1;
    const QImage page = rendu.rendre(0, 2).convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // JPEG compression and page rendering shift colours slightly, so each channel may be
            // off by up to 11: red 19 to 41, green 109 to 131, blue 189 to 211.
            if (qAbs(c.red() - 30) < 12 && qAbs(c.green() - 120) < 12 && qAbs(c.blue() - 200) < 12) ++n;
        }
    return n;
}
}

TEST_F(PhotoCarte, LaCarteImprimeLaPhotoEnLigneOuLesInitiales)
{
    enLigne(true);
    travailleur("261234567890", "Kahindo");
    auto* e = ouvrir(new CarteTravailleurScreen({{"iu", "261234567890"}, {"nom", "Kahindo"}, {"photo", "no"}}));
    ASSERT_EQ(prendre(e), "Photo mise à jour ✔");
    // A copy of the holder, so it no longer depends on this screen once others are opened.
    const QVariantMap enLigneAvecPhoto = e->titulaire();
    // Prints a card for the given holder and returns how many pixels of its first page have the
    // photo's colour.
    const auto carte = [this](const QVariantMap& t) {
        auto* ecran = ouvrir(new CarteTravailleurScreen(t));
        cliquer(ecran, "genererCarte");
        QDialog* d = attendreDialogue("carteGeneree");
        if (d) d->reject();
        attendreQue([ecran] { return !ecran->occupe(); });
        return pixelsDeLaPhoto(ecran->dernierDocument());
    };
    EXPECT_GT(carte(enLigneAvecPhoto), 500);
    QVariantMap absente = enLigneAvecPhoto;
    absente.insert("photo_url", serveur().url() + "/zolt/images_travailleurs/absente.jpg");
    // The image cannot be fetched, yet a card is produced: 0 and not -1 shows that the document
    // opened and simply has no photo.
    EXPECT_EQ(carte(absente), 0);
}

TEST_F(PhotoCarte, DesPhotosChoisiesPendantUnEnvoiPartentUneAUneLaDerniereSeule)
{
    enLigne(true);
    // Asked for before the first pick, so that the uploads are still there to be read at the end.
    serveur().garderRequetes(20);
    travailleur("261234567890", "Kahindo");
    auto* e = ouvrir(new CarteTravailleurScreen({{"iu", "261234567890"}, {"nom", "Kahindo"}, {"photo", "no"}}));
    const QString b = dossier() + "/b.jpg", c = dossier() + "/c.jpg";
    // Same picture under other names: the file name in the request body is what tells the uploads
    // apart.
    QFile::copy(image, b);
    QFile::copy(image, c);
    // Three picks in a row with no wait between them: the first starts its upload, the second
    // waits, and the third takes the second's place.
    e->_onPhotoPicked(image);
    e->_onPhotoPicked(b);
    e->_onPhotoPicked(c);
    // The flag has to stay true from the first upload to the end of the second, or the wait would
    // stop after one request.
    ASSERT_TRUE(attendreQue([e] { return !e->enregistrementPhoto(); }, 45000));
    const QList<demo::Requete> envois = serveur().requetesVers("/zolt/mob/api_personnel.php");
    ASSERT_EQ(envois.size(), 2);
    EXPECT_TRUE(envois.at(0).corps.contains("filename=\"prise.jpg\""));
    EXPECT_TRUE(envois.at(1).corps.contains("filename=\"c.jpg\""));
    // One message per finished upload; the dropped pick gives none.
    EXPECT_EQ(f->messages().count("Photo mise à jour ✔"), 2);
}
