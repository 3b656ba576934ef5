// The contact page, the announcements and the SMS service, against the demo server and a fake
// links channel (nothing reaches the desktop).
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "notifications/annonces.h"
#include "notifications/contact_page.h"
#include "plateforme/canaux.h"
#include "scripts_notifications.h"
#include "services/preferences_service.h"
#include "services/sms_service.h"
#include <QElapsedTimer>
#include <QCborMap>
#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Puts each screen in a window held by the fixture, waits for its load to end, then compares what
// it shows with what the demo server was told to answer. SetUp places a handler on the links
// channel that agrees to open only the schemes listed in geres and records opened addresses in
// ouverts, so a test adds a scheme to stand for an installed application. A forced answer has to
// be in place before the screen opens, since the load starts with the screen. The SMS test needs
// only the server and the preferences, with no window.
class ContactAnnonces : public ZoltTest {
protected:
    QStringList ouverts;        // addresses opened
    QStringList geres{"https", "http", "mailto"};   // schemes with a handler
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        ZoltTest::SetUp();
        // The handler captures this, so it must not outlive the fixture; TearDown withdraws it.
        // Whatever is not peutOuvrir counts as an opening.
        Canaux::instance().enregistrer(canal::liens, gestionnaireCbor([this](const QString& m, const QCborValue& v) {
            const QUrl url(v.toMap().value(QStringLiteral("url")).toString());
            // A scheme without a handler gives a successful answer holding false, not a channel
            // error.
            if (m == "peutOuvrir") return ReponseCanal::succes(geres.contains(url.scheme()));
            // Fully encoded, so that the tests compare the escapes themselves, such as %20 or
            // %C3%A9.
            ouverts << url.toString(QUrl::FullyEncoded);
            return ReponseCanal::succes(true);
        }));
    }
    void TearDown() override
    {
        // The window goes first, while the channel and the server its screen may still call are in
        // place.
        f.reset();
        Canaux::instance().retirer(canal::liens);
        ZoltTest::TearDown();
    }
    // Assigning f destroys the window of an earlier call, so the returned pointer is good only
    // until the next call or f.reset().
    template <typename T>
    T* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new T;
        f->nav->push(e);
        return e;
    }
    // The short wait runs the event loop so that the layout settles before the grab. Pictures go
    // to ZOLT_CAPTURES when it is set, otherwise to the test's own folder.
    void capture(QWidget* w, const QString& nom)
    {
        patienter(50);
        w->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
    }
};
}

TEST_F(ContactAnnonces, LesCoordonneesDuServeurEtLesActions)
{
    auto* c = ouvrir<ContactPage>();
    // Read straight after the push, before the event loop can deliver the server's answer: the
    // placeholder must show and calling must still be disabled.
    EXPECT_EQ(trouver<QLabel>(c, "valeur_Email")->text(), "Chargement...");
    EXPECT_FALSE(trouver<QPushButton>(c, "Appeler")->isEnabled());
    ASSERT_TRUE(attendreQue([&] { return !c->chargement(); }));
    EXPECT_EQ(c->telephone(), "+243990000001");
    EXPECT_EQ(trouver<QLabel>(c, "adresseContact")->text(), "12, avenue du Commerce, Gombe, Kinshasa");
    EXPECT_TRUE(c->cartesCoteACote());
    capture(c, "contact_1366.png");
    // No telephone application on this machine.
    cliquer(c, "Appeler");
    EXPECT_TRUE(f->aAffiche("Nous n'avons pas pu passer l'appel : Impossible d'ouvrir l'application téléphone."));
    EXPECT_TRUE(ouverts.isEmpty());
    // The handler reads geres at each call, so the page already open can now place the call it was
    // refused above.
    geres << "tel";
    cliquer(c, "Appeler");
    cliquer(c, "Envoyer un email");
    cliquer(c, "Ouvrir WhatsApp");
    // An ASSERT, because the at() calls below need all three entries.
    ASSERT_EQ(ouverts.size(), 3);
    EXPECT_EQ(ouverts.at(0), "tel:+243990000001");
    EXPECT_EQ(ouverts.at(1), "mailto:support@zolt.example?subject=Saisir%20ici%20votre%20objet&body=Saisissez%20ici%20votre%20message%2C%20en%20incluant%20le%20nom%20"
                             "de%20votre%20entreprise%2C%20et%20num%C3%A9ro%20de%20t%C3%A9l%C3%A9phone%2C");
    // The number loses its leading plus in the path: +243990000001 ends the address as
    // /243990000001.
    EXPECT_TRUE(ouverts.at(2).endsWith("/243990000001")) << ouverts.at(2).toStdString();
    EXPECT_TRUE(ouverts.at(2).startsWith("https://"));
}

TEST_F(ContactAnnonces, UneReponsePartielleGardeLesValeursParDefaut)
{
    const struct {
        demo::Reponse reponse;
        const char* adresse;
        // Whether the address row shows. Three spaces are kept as the address but hide the row, as
        // a failed load does.
        bool ligneAdresse;
    } cas[] = {{demo::Reponse::json({{"status", "success"}, {"adresse", "Goma"}}), "Goma", true},
               {demo::Reponse::json({{"status", "success"}, {"adresse", "   "}}), "   ", false},
               {demo::Reponse::brut("<html>panne</html>", "text/html", 500), "", false}};
    for (const auto& k : cas) {
        serveur().forcer("/zolt/mob/contact_rodavaruvozov.php", k.reponse);
        auto* c = ouvrir<ContactPage>(700);
        ASSERT_TRUE(attendreQue([&] { return !c->chargement(); }));
        EXPECT_EQ(c->entreprise(), "Groupe Quelmar");
        EXPECT_TRUE(c->telephone().startsWith("+"));
        EXPECT_EQ(c->adresse(), QString::fromUtf8(k.adresse));
        // Visibility is asked relative to the page, so the result does not depend on the window
        // being on screen.
        EXPECT_EQ(trouver<QLabel>(c, "adresseContact")->parentWidget()->isVisibleTo(c), k.ligneAdresse) << k.adresse;
        EXPECT_FALSE(c->cartesCoteACote());
        EXPECT_TRUE(trouver<QPushButton>(c, "Appeler")->isEnabled());
        // The last two cases write the same file; the picture left is that of the failed load.
        if (!k.ligneAdresse) capture(c, "contact_700.png");
        f.reset();
    }
    // An ampersand inside a value must become %26, or it would start another parameter.
    EXPECT_EQ(ContactPage::encodeQueryParameters({{"a b", "c&d"}}), "a%20b=c%26d");
}

TEST_F(ContactAnnonces, AnnoncesAvecImagesApercuEtBoutons)
{
    // One character over the limit: 51 are cut to 50 plus "...", while the 50 of the next
    // announcement stay whole.
    const QString longue = QString(51, 'x');
    demo::notifications::ajouterPublicite(serveur(), {{"entreprise", "Brasserie"}, {"link", "/qirma/mob/img/annonce.png"}, {"titre", "Promo"},
                                                      {"description", longue}, {"objectif", "WhatsApp"}, {"action", "https://wa.example/243"}});
    // Its image cannot be fetched, yet the card stays; it has no action either, so its button
    // opens nothing.
    demo::notifications::ajouterPublicite(serveur(), {{"entreprise", "Hôtel"}, {"link", "/qirma/mob/img/absente.png"}, {"titre", "Séjour"},
                                                      {"description", QString(50, 'y')}, {"objectif", "autre"}});
    // Without a link to an image it gets no card, hence two cards for three announcements.
    demo::notifications::ajouterPublicite(serveur(), {{"entreprise", "Incomplète"}, {"titre", "Sans image"}, {"objectif", "site"}});
    auto* a = ouvrir<AnnoncesScreen>();
    ASSERT_TRUE(attendreQue([&] { return !a->chargement(); }));
    const auto cartes = a->cartes();
    ASSERT_EQ(cartes.size(), 2);
    // The cards load their images after the list itself has ended. The second is awaited with
    // verifie(), since its image will never be loaded.
    ASSERT_TRUE(attendreQue([&] { return cartes.at(0)->imageChargee() && cartes.at(1)->verifie(); }));
    EXPECT_FALSE(cartes.at(1)->imageDisponible());
    EXPECT_EQ(trouver<QLabel>(cartes.at(0), "descriptionAnnonce")->text(), QString(50, 'x') + "...");
    EXPECT_EQ(trouver<QLabel>(cartes.at(1), "descriptionAnnonce")->text(), QString(50, 'y'));
    EXPECT_EQ(trouver<QPushButton>(cartes.at(0), "actionAnnonce")->text(), "Envoyer un message WhatsApp");
    EXPECT_EQ(trouver<QPushButton>(cartes.at(1), "actionAnnonce")->text(), "Visiter");
    capture(a, "annonces_1366.png");
    cliquer(cartes.at(0), "lireLaSuite");
    EXPECT_EQ(trouver<QLabel>(cartes.at(0), "descriptionAnnonce")->text(), longue);
    EXPECT_EQ(trouver<QPushButton>(cartes.at(0), "lireLaSuite")->text(), "Afficher moins");
    cliquer(cartes.at(0), "actionAnnonce");
    EXPECT_EQ(ouverts, QStringList{"https://wa.example/243"});
    cliquer(cartes.at(1), "actionAnnonce");   // no action: nothing
    EXPECT_EQ(ouverts.size(), 1);
    // The fixture is built anew for each test, so "tel" is again without a handler here.
    cartes.at(0)->_launchUrl("tel:123");
    EXPECT_TRUE(f->aAffiche("Impossible d'ouvrir le lien tel:123"));
}

TEST_F(ContactAnnonces, AnnoncesVidesOuEnEchec)
{
    // An empty list and a refused request both end the load, but must not read the same.
    const struct {
        demo::Reponse reponse;
        const char* texte;
    } cas[] = {{demo::Reponse::brut("[]", "application/json"), "Aucune publicité trouvée."},
               {demo::Reponse::brut("x", "text/plain", 503), "Erreur: Échec du chargement des publicités"}};
    for (const auto& k : cas) {
        serveur().forcer("/qirma/mob/publicite.php", k.reponse);
        auto* a = ouvrir<AnnoncesScreen>(420);
        ASSERT_TRUE(attendreQue([&] { return !a->chargement(); }));
        EXPECT_EQ(a->etat(), QString::fromUtf8(k.texte));
        capture(a, "annonces_420.png");
        f.reset();
    }
}

TEST_F(ContactAnnonces, LeServiceSmsNeRenvoieVraiQueSurSucces)
{
    EXPECT_FALSE(SmsService::estActif());
    prefs().setString("envoyer_sms", "oui");
    EXPECT_TRUE(SmsService::estActif());
    // Blank lines before the JSON are tolerated. A "success" body under HTTP 500 is still a
    // failure, so both the HTTP status and the body count.
    const struct {
        demo::Reponse reponse;
        bool attendu;
    } cas[] = {{demo::Reponse::brut("\n\n {\"status\":\"success\"}", "application/json"), true},
               {demo::Reponse::brut("<html>erreur</html>", "text/html"), false},
               {demo::Reponse::brut("{pas du json", "application/json"), false},
               {demo::Reponse::json({{"status", "success"}}, 500), false}};
    for (const auto& k : cas) {
        serveur().forcer("/zolt/mob/sms.php", k.reponse);
        EXPECT_EQ(attendre(SmsService::message("M1", "Reçu 10 USD", "243990000000")), k.attendu) << k.reponse.corps.toStdString();
    }
}

TEST_F(ContactAnnonces, UnServeurMuetLaisseLesCoordonneesParDefautAuBoutDeQuinzeSecondes)
{
    // Its answer kept for ten minutes: the page ends its wait by its own time-out or not at all.
    demo::Reponse muette = demo::Reponse::json({{"status", "success"}, {"adresse", "Trop tard"}});
    muette.delaiMs = 600'000;
    serveur().forcer("/zolt/mob/contact_rodavaruvozov.php", muette);
    // Started before the page opens, so the measured time covers the whole of the page's wait.
    QElapsedTimer t;
    t.start();
    auto* c = ouvrir<ContactPage>();
    // Ten times the time-out, for a hang only.
    ASSERT_TRUE(attendreQue([&] { return !c->chargement(); }, 150'000));
    // 15 s less 5 % is 14.25 s, so the bound of 14 s still holds for an early timer.
    EXPECT_GE(t.elapsed(), 14'000);   // a coarse timer may fire up to 5 % early
    EXPECT_NE(c->adresse(), "Trop tard");
    EXPECT_TRUE(c->telephone().startsWith("+"));
    EXPECT_TRUE(trouver<QPushButton>(c, "Appeler")->isEnabled());
}
