// The computer's position through the geolocation channel and its report to the server.
#include "capture_console.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "scripts_comptes.h"
#include "comptes/location_service.h"
#include "services/preferences_service.h"
#include <QCborMap>

namespace zolt::test {
namespace {

// A fake platform: the service switch, the permission before and after asking, a position.
struct FausseLocalisation {
    bool active = true;
    // The state reported before any question is asked; the next field is what the platform reports
    // once the user has answered.
    QString permission = "pendant_utilisation";
    QString apresDemande = "pendant_utilisation";
    std::optional<std::pair<double, double>> position = std::make_pair(-4.3217, 15.3125);
    int demandes = 0;
    // Counts the positions asked of the platform, which is how a test tells a fresh position from
    // a stored one.
    int positions = 0;

    void enregistrer()
    {
        // The handler captures this object and reads its fields at each call. A test can therefore
        // change them after registering, but the object has to outlive every call on the channel.
        Canaux::instance().enregistrer(canal::geolocalisation, gestionnaireCbor([this](const QString& m, const QCborValue&) {
            if (m == "serviceActif") return ReponseCanal::succes(active);
            if (m == "permission") return ReponseCanal::succes(permission);
            if (m == "demanderPermission") {
                ++demandes;
                return ReponseCanal::succes(apresDemande);
            }
            if (m == "position") {
                ++positions;
                // An empty position stands for a device that allows access but finds no signal.
                // The text of the failure ends up in the console message checked below.
                if (!position) return ReponseCanal::echec("indisponible", "aucun signal");
                return ReponseCanal::succes(QCborMap{{QStringLiteral("latitude"), position->first}, {QStringLiteral("longitude"), position->second}});
            }
            return ReponseCanal::echec("methode_inconnue", m);
        }));
    }
};

class Localisation : public ZoltTest {};

TEST_F(Localisation, SansServiceDeLocalisation)
{
    // No plug-in at all: the service counts as off.
    CaptureConsole console;
    attendre(LocationService::latitudeEtLongitude());
    // The capture ends before its text is read and before the checks run.
    console.restaurer();
    EXPECT_TRUE(console.texte().contains("Localisation désactivée."));
    EXPECT_TRUE(console.texte().contains("Impossible d'obtenir la position"));
    EXPECT_FALSE(prefs().contient("latitude"));
}

TEST_F(Localisation, Permissions)
{
    FausseLocalisation f;
    f.enregistrer();
    // Each row gives the permission before and after the question. In the third row the answer
    // would be "toujours", yet the result is still a refusal: after a final refusal the user is
    // not asked again.
    const struct {
        QString avant, apres, console;
        bool obtenu;
    } cas[] = {
        {"refusee", "refusee", "Permission refusée.", false},
        {"refusee", "refusee_definitivement", "Permission refusée définitivement.", false},
        {"refusee_definitivement", "toujours", "Permission refusée définitivement.", false},
        {"refusee", "pendant_utilisation", "Position: -4.3217, 15.3125", true},
        {"toujours", "toujours", "Position: -4.3217, 15.3125", true},
    };
    for (const auto& c : cas) {
        // The same registered handler serves all rows, since it reads these two fields when it is
        // called.
        f.permission = c.avant;
        f.apresDemande = c.apres;
        CaptureConsole console;
        EXPECT_EQ(attendre(LocationService::instance().getCurrentLocation()), c.obtenu);
        console.restaurer();
        EXPECT_TRUE(console.texte().contains(c.console)) << c.avant.toStdString() << "/" << c.apres.toStdString();
    }
    // The permission is still "toujours" from the last row, so the failure can come only from the
    // missing position.
    f.position.reset();
    CaptureConsole console;
    EXPECT_FALSE(attendre(LocationService::instance().getCurrentLocation()));
    console.restaurer();
    EXPECT_TRUE(console.texte().contains("Erreur position: aucun signal"));
}

TEST_F(Localisation, LesEcransGardentLaPosition)
{
    FausseLocalisation f;
    f.enregistrer();
    attendre(LocationService::latitudeEtLongitude());
    // The coordinates are kept as text, with the digits the platform gave.
    EXPECT_EQ(prefs().texte("latitude"), "-4.3217");
    EXPECT_EQ(prefs().texte("longitude"), "15.3125");
    // A failure later keeps the earlier position.
    f.active = false;
    attendre(LocationService::latitudeEtLongitude());
    EXPECT_EQ(prefs().texte("latitude"), "-4.3217");
}

TEST_F(Localisation, EnvoiAuServeur)
{
    // The account exists on the demo server before the first push, so what stops that push is the
    // empty preferences and not an unknown merchant.
    demo::comptes::creer(serveur(), {{"nom", "A"}, {"email", "a@x.cd"}, {"entreprise", "E"}, {"secteur", "PME"}}, "mdp-a");
    FausseLocalisation f;
    f.enregistrer();
    // The clock is fixed so that the date can be compared exactly. The 589 milliseconds do not
    // appear in what is sent: 2025-03-14 09:26:53.
    Horloge::fixer(QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589)));

    // Nobody signed in: nothing is sent.
    EXPECT_FALSE(attendre(LocationService::pushLocationToServer()));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_geolocation.php").isEmpty());

    // A stored position is sent as it is, without asking the platform; an e-mail alone is enough.
    prefs().setString("email", "a@x.cd");
    // These coordinates differ from those of the fake platform, so the request shows which source
    // was used.
    prefs().setString("latitude", "-11.66");
    prefs().setString("longitude", "27.48");
    // An old country is put there to show that an empty answer replaces it.
    prefs().setString("pays", "ancien");
    EXPECT_TRUE(attendre(LocationService::pushLocationToServer()));
    EXPECT_EQ(f.positions, 0);
    const auto r = serveur().requetesVers("/zolt/mob/api_geolocation.php").last();
    EXPECT_EQ(r.champ("action"), "update_location");
    // No idm is stored, so the field is sent empty and the e-mail alone identifies the account.
    EXPECT_EQ(r.champ("idm"), "");
    EXPECT_EQ(r.champ("latitude"), "-11.66");
    EXPECT_EQ(r.champ("table"), "utilisateurs");
    EXPECT_EQ(r.champ("date_maj"), "2025-03-14 09:26:53");
    // The demo server knows no place names: they are stored empty, the date and position kept.
    EXPECT_EQ(prefs().texte("pays", "<absent>"), "");
    EXPECT_EQ(prefs().texte("avenue", "<absent>"), "");
    EXPECT_EQ(prefs().texte("date_derniere_localisation"), "2025-03-14 09:26:53");

    // With capture, a fresh position replaces the stored one.
    EXPECT_TRUE(attendre(LocationService::pushLocationToServer(true)));
    EXPECT_EQ(f.positions, 1);
    EXPECT_EQ(prefs().texte("latitude"), "-4.3217");

    // An answer with place names stores them; a refusal changes none.
    serveur().forcer("/zolt/mob/api_geolocation.php",
                     demo::Reponse::json({{"status", "success"}, {"pays", "RDC"}, {"ville", "Kinshasa"}, {"latitude", -4.5}}));
    EXPECT_TRUE(attendre(LocationService::pushLocationToServer()));
    EXPECT_EQ(prefs().texte("pays"), "RDC");
    EXPECT_EQ(prefs().texte("ville"), "Kinshasa");
    // The server's answer also corrects the stored position: its -4.5 replaces the -4.3217 just
    // captured.
    EXPECT_EQ(prefs().texte("latitude"), "-4.5");
    // The refusal carries a country on purpose: it must be ignored because of the status.
    serveur().forcer("/zolt/mob/api_geolocation.php", demo::Reponse::json({{"status", "error"}, {"pays", "Autre"}}));
    EXPECT_FALSE(attendre(LocationService::pushLocationToServer()));
    EXPECT_EQ(prefs().texte("pays"), "RDC");
}
}
}
