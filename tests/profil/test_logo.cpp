// The company logo: picked, cropped, kept on the device, sent to the server, sent again after a
// failure (also after a restart) and fetched back, never losing the previous one.
#include "medias/image_crop_screen.h"
#include "outils_profil.h"
#include <QDir>
#include <QImageReader>

namespace zolt::test {
namespace {

// Checks the logo from the picture chosen to the file on the device, the upload and the download.
// changerLogo runs the path the tests share: the fake picker answers, the crop screen is
// validated, and the expected message marks the end. The tests then compare the file in
// dossierLogo, the preferences logo (server address) and logo_pending (upload still owed), and the
// requests the test server received. choisirImage must be called before the button is pressed,
// because it registers the picker that answers.
class Logo : public AvecProfil {
protected:
    // Picks the picture, validates the crop and waits for the message.
    void changerLogo(Fenetre& f, ProfileScreen* profil, const QString& attendu)
    {
        cliquer(profil, "modifierLogo");
        ASSERT_TRUE(attendreQue([&] { return f.route() == "ImageCropScreen"; }));
        auto* recadrage = f.courant();
        EXPECT_EQ(trouver<QLabel>(recadrage, "titre")->text(), "Recadrer");
        cliquer(recadrage, "validerRecadrage");
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche(attendu); }));
        EXPECT_EQ(f.courant(), profil);
        // The message is the only thing waited for, so the busy flag must already be down when it
        // appears.
        EXPECT_FALSE(profil->etat().logoOccupe);
    }
    QString logoPng() const { return profil::dossierLogo() + "/logo.png"; }
};

TEST_F(Logo, UnLogoChoisiEstGardeEtEnvoye)
{
    // A JPEG of 1600 by 900, so that both the change of format and the reduction in width show in
    // the result.
    choisirImage(image("photo.jpg", Qt::blue, {1600, 900}));
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    EXPECT_FALSE(visible(profil, "envoyerLogo"));
    changerLogo(f, profil, "Logo mis à jour.");
    // Kept as a PNG 800 pixels wide.
    QImageReader lecteur(logoPng());
    EXPECT_EQ(lecteur.format(), "png");
    EXPECT_EQ(lecteur.size().width(), ImageCropScreen::largeurSortie);
    const auto envois = serveur().requetesVers("/zolt/mob/upload_logo.php");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois.first().champ("idm"), idm);
    EXPECT_EQ(envois.first().champ("ext"), "png");
    // The address answered serves the same bytes.
    const QString url = prefs().texte("logo");
    ASSERT_FALSE(url.isEmpty());
    // Follows the stored address back to the server and compares the answer byte for byte with the
    // local file.
    const auto r = attendre(ApiHttp::instance().get(url));
    QFile f2(logoPng());
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.corps, f2.readAll());
    // Nothing left to send is told by the absence of the key, not by another value in it.
    EXPECT_FALSE(prefs().contient("logo_pending"));
    EXPECT_FALSE(visible(profil, "envoyerLogo"));
}

TEST_F(Logo, CropAnnuleOuChoixAnnuleNeChangeRien)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    // An empty path makes the fake picker answer with a null value, as when the user cancels.
    // Nothing visible follows, so a fixed wait stands in for a condition.
    choisirImage({});
    cliquer(profil, "modifierLogo");
    patienter(100);
    EXPECT_EQ(f.courant(), profil);
    choisirImage(image("photo.png"));
    cliquer(profil, "modifierLogo");
    ASSERT_TRUE(attendreQue([&] { return f.route() == "ImageCropScreen"; }));
    cliquer(f.courant(), "annulerRecadrage");
    ASSERT_TRUE(attendreQue([&] { return f.courant() == profil; }));
    // Leaves time for a late write or upload to happen before their absence is checked.
    patienter(100);
    EXPECT_FALSE(QFile::exists(logoPng()));
    EXPECT_FALSE(profil->etat().logoOccupe);
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/upload_logo.php").isEmpty());
}

TEST_F(Logo, SansServeurLEnvoiAttendEtSurvitAuRedemarrage)
{
    choisirImage(image("photo.png"));
    serveur().arreter();
    {
        // The block destroys the window before redemarrer, so the second page can learn of the
        // unsent logo only from what was stored.
        Fenetre f;
        auto* profil = ouvrirProfil(f);
        changerLogo(f, profil, "Logo enregistré sur l'appareil. Envoi en ligne échoué — appuyez sur « Envoyer le logo » une fois la "
                               "connexion rétablie.");
        EXPECT_TRUE(QFile::exists(logoPng()));
        EXPECT_EQ(prefs().texte("logo_pending"), "oui");
        EXPECT_TRUE(visible(profil, "envoyerLogo"));
        // A second failure must leave the pending mark and the button as they were.
        cliquer(profil, "envoyerLogo");
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Envoi impossible — vérifiez votre connexion, puis réessayez."); }));
        EXPECT_TRUE(visible(profil, "envoyerLogo"));
    }
    redemarrer();
    // Back on a port of its own: another test program may have taken the old one meanwhile.
    ASSERT_TRUE(serveur().demarrer(0, serveur().dossier()));
    // Port 0 lets the system choose a free port, so the address has changed and the client has to
    // be told before the page sends.
    qputenv("ZOLT_SERVEUR", serveur().url().toUtf8());
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    ASSERT_TRUE(visible(profil, "envoyerLogo"));
    cliquer(profil, "envoyerLogo");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Logo envoyé en ligne."); }));
    EXPECT_FALSE(prefs().contient("logo_pending"));
    EXPECT_FALSE(visible(profil, "envoyerLogo"));
    // The two attempts made while the server was stopped never reached it, so one request is
    // counted.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/upload_logo.php").size(), 1);
}

TEST_F(Logo, SansMarchandAucunEnvoi)
{
    prefs().remove("idm");
    // Called without the page, which shows that the refusal lies in the upload function itself: it
    // answers false and sends nothing.
    EXPECT_FALSE(attendre(profil::_uploadLogoFile(image("photo.png"))));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/upload_logo.php").isEmpty());
}

TEST_F(Logo, LeTelechargementGardeLAncienLogoQuandLaReponseNEstPasUneImage)
{
    QDir().mkpath(profil::dossierLogo());
    image("ancien.jpg", Qt::green);
    QFile::copy(dossier() + "/ancien.jpg", profil::dossierLogo() + "/logo.jpg");
    // The address ends in .png but the body is HTML, so the content has to decide. The old
    // logo.jpg must survive the refusal.
    serveur().route("/logos/page.png", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::brut("<html><body>Erreur</body></html>", "text/html");
    });
    prefs().setString("logo", serveur().url() + "/logos/page.png");
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    entreeMenu(profil, "menuProfil", "logo");
    // The end of the message varies, so only its start is compared. The list may still be empty at
    // the first polls, hence the test before last().
    ASSERT_TRUE(attendreQue([&] {
        const auto m = f.messages();
        return !m.isEmpty() && m.last().startsWith("Erreur lors du téléchargement du logo : ");
    }));
    EXPECT_TRUE(QFile::exists(profil::dossierLogo() + "/logo.jpg"));
    EXPECT_FALSE(QFile::exists(logoPng()));

    // A picture at an address in capital JPEG letters is kept as logo.jpeg, the old one goes.
    QFile png(image("serveur.png", Qt::yellow));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray octets = png.readAll();
    // The bytes are a PNG under an address ending in .JPEG: the local name follows the address, in
    // lower case, and not the content.
    serveur().route("/logos/LOGO.JPEG", [octets](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut(octets, "image/png"); });
    prefs().setString("logo", serveur().url() + "/logos/LOGO.JPEG");
    entreeMenu(profil, "menuProfil", "logo");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Logo mis à jour."); }));
    EXPECT_TRUE(QFile::exists(profil::dossierLogo() + "/logo.jpeg"));
    EXPECT_FALSE(QFile::exists(profil::dossierLogo() + "/logo.jpg"));
    EXPECT_EQ(profil->etat().logoLocal.value_or(""), profil::dossierLogo() + "/logo.jpeg");

    prefs().setString("logo", serveur().url() + "/logos/absent.png");
    entreeMenu(profil, "menuProfil", "logo");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Téléchargement impossible (code 404)."); }));
    prefs().remove("logo");
    entreeMenu(profil, "menuProfil", "logo");
    // Checked without a wait: with no address there is nothing to fetch, so the message must come
    // at once.
    EXPECT_TRUE(f.aAffiche("Aucun logo configuré. Envoyez d'abord un logo depuis cette page."));
}
}
}
