/*
 * Runs the update service against a demo HTTP server that records requests and can be told to
 * force the answer of a path. A check asks the script app_update.php first and turns to the
 * descriptor version.json when the script's answer cannot be used, so the request counts show
 * which source was consulted. The service, the stored preferences and a settable clock share their
 * state through a test: reinitialiser() stands for a new process, and maj_derniere_verif gates the
 * automatic checks. attendre() runs an asynchronous call to its end, while attendreQue() waits for
 * the effects of timers and widgets.
 */
#include "outils_maj.h"
#include "verif_icones.h"
#include "plateforme/horloge.h"
#include "services/preferences_store.h"
#include "services/sqlite_db.h"
#include "services/api_http.h"
#include <QJsonArray>
#include <QNetworkProxy>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {
class VerificationMajTest : public MajTest {
protected:
    // Counts run from the start of the test, forced answers included, so an expected value
    // contains the requests of the earlier steps. The cast lets a const method reach serveur().
    int requetesScript() const { return int(const_cast<VerificationMajTest*>(this)->serveur().requetesVers("/zolt/mob/app_update.php").size()); }
    int requetesSecours() const { return int(const_cast<VerificationMajTest*>(this)->serveur().requetesVers("/zolt/app/version.json").size()); }
    // The phase is tested before the optional banner is dereferenced. An empty string therefore
    // means no banner or a banner in another phase, and waiting for a non-empty one is enough to
    // wait for the message.
    QString messageInfo() const { return phase(MajPhase::info) ? service().bandeau()->message : QString(); }

    // A local time on a fixed day.
    static QDateTime le(int jour, int heure, int minute) { return QDateTime(QDate(2025, 3, jour), QTime(heure, minute)); }
};

// The LL suffix keeps the product in 64 bits; 6 * heure is 21 600 000 ms.
constexpr qint64 heure = 3600LL * 1000;
}

TEST_F(VerificationMajTest, NothingPublishedMeansUpToDateWithoutAskingTheDescriptor)
{
    fenetre();
    // "Nothing published" is an answer, not a failure: the optional holds a placeholder with build
    // 0 and address "-". It would be empty only if neither source gave a usable reply.
    const auto rien = attendre(service().interroger());
    ASSERT_TRUE(rien.has_value());
    EXPECT_EQ(rien->build, 0);
    EXPECT_EQ(rien->url, "-");
    EXPECT_EQ(attendre(service().verifierManuel()), EtatMaj::aJour);
    attendre(service().surNotificationMaj(true));
    EXPECT_EQ(messageInfo(), "Votre application est déjà à jour (version 1.0.0).");
    EXPECT_EQ(requetesSecours(), 0);
    // One request for each of the three calls above, at least. The descriptor stays at 0 because
    // the script did answer.
    EXPECT_GE(requetesScript(), 3);
    // Without force, nothing is shown.
    service().cacherBandeau();
    attendre(service().surNotificationMaj(false));
    EXPECT_FALSE(service().bandeau().has_value());
}

TEST_F(VerificationMajTest, ScriptAnswersDecideWhetherTheDescriptorIsAsked)
{
    fenetre();
    auto p = publication(45, "1.1.0");
    publier(p);   // the descriptor publishes it under "linux"
    // Same version and build as the published one but no address, so the URL checked below tells
    // which source answered.
    const QJsonObject enregistrement{{"version", "1.1.0"}, {"build", 45}, {"url", ""}};

    // "success" is not the script's word: the descriptor answers instead.
    serveur().forcer("/zolt/mob/app_update.php", demo::Reponse::json({{"status", "success"}, {"version", enregistrement}}));
    auto v = attendre(service().interroger());
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->build, 45);
    EXPECT_EQ(v->url, demo::maj::adressePaquet(serveur(), "linux", 45));
    EXPECT_EQ(requetesSecours(), 1);

    // "ok" with a record without address: the descriptor again; without a "linux" object, no answer.
    serveur().forcer("/zolt/mob/app_update.php", demo::Reponse::json({{"status", "ok"}, {"version", enregistrement}}));
    // Build 99 is offered to another platform only; if the platform were ignored, the result would
    // hold 99 instead of being empty.
    serveur().forcer("/zolt/app/version.json", demo::Reponse::json({{"macos", QJsonObject{{"build", 99}, {"url", "https://x/y.pkg"}}}}));
    EXPECT_FALSE(attendre(service().interroger()).has_value());
    EXPECT_EQ(requetesSecours(), 2);
    // An empty result becomes "injoignable" here, whereas the placeholder with build 0 became
    // "aJour" in the previous test. The two must stay distinct, or a network failure would be
    // announced as being up to date.
    EXPECT_EQ(attendre(service().verifierManuel()), EtatMaj::injoignable);
    attendre(service().surNotificationMaj(true));
    EXPECT_EQ(messageInfo(), "Serveur injoignable : réessayez avec une connexion.");
    // The last result stays the one that was obtained.
    ASSERT_TRUE(service().dernierResultat().has_value());
    EXPECT_EQ(service().dernierResultat()->build, 45);

    // A body that is no JSON at all also falls back.
    serveur().forcer("/zolt/mob/app_update.php", demo::Reponse::brut("<html>erreur</html>", "text/html", 500));
    // The script stays forced to its HTML error and only the descriptor gets its real answer back,
    // so 1.1.0 can come from nowhere else.
    serveur().nePlusForcer("/zolt/app/version.json");
    v = attendre(service().interroger());
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->version, "1.1.0");
}

TEST_F(VerificationMajTest, LatestVersionRequestCarriesTheFieldsInOrderAsAGet)
{
    // The clock is fixed before the request, so that "t" and the stored check time can be compared
    // to the millisecond.
    Horloge::fixer(le(5, 9, 7));
    // One id is stored as an integer and the other as text; both travel as text. "secteur" is left
    // unset and must still be sent, empty.
    prefs().setInt("idm", 12);
    prefs().setString("idsuc", "3");
    prefs().setString("username", "Amina K.");
    publier(publication(45, "1.1.0"));
    ASSERT_TRUE(attendre(service().interroger()).has_value());

    const auto requetes = serveur().requetesVers("/zolt/mob/app_update.php");
    ASSERT_EQ(requetes.size(), 1);
    const auto& r = requetes.first();
    EXPECT_EQ(r.methode, "GET");
    EXPECT_EQ(r.entetes.value("cache-control"), "no-cache");
    // Keys are collected in query order, so the comparison catches a moved, missing or repeated
    // field, which lookups by name would let through.
    QStringList cles;
    for (const auto& [k, v] : r.query.queryItems()) cles << k;
    EXPECT_EQ(cles, QStringList({"action", "plateforme", "canal", "build", "version", "device", "idm", "idsuc", "username", "secteur",
                                 "modele", "os", "source", "build_type", "t"}));
    EXPECT_EQ(r.champ("action"), "derniere");
    EXPECT_EQ(r.champ("plateforme"), "linux");
    EXPECT_EQ(r.champ("canal"), "stable");
    EXPECT_EQ(r.champ("build"), "40");
    EXPECT_EQ(r.champ("version"), "1.0.0");
    EXPECT_EQ(r.champ("idm"), "12");
    EXPECT_EQ(r.champ("idsuc"), "3");
    EXPECT_EQ(r.champ("username"), "Amina K.");
    EXPECT_EQ(r.champ("secteur"), "");
    EXPECT_EQ(r.champ("build_type"), "play");
    EXPECT_TRUE(r.champ("os").startsWith("Linux "));
    EXPECT_EQ(r.champ("t"), QString::number(Horloge::msDepuisEpoque()));

    // The device id: 32 lower-case hexadecimal digits, kept, and not the machine's own identifier.
    const QString id = r.champ("device");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_NE(id, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(prefs().texte("maj_device_id"), id);
    // The time of the check is stored in milliseconds since the epoch, and derniereVerification()
    // gives the same instant back as a date.
    EXPECT_EQ(prefs().getInt("maj_derniere_verif"), Horloge::msDepuisEpoque());
    EXPECT_EQ(service().derniereVerification(), Horloge::maintenant());

    // A later process keeps the stored id; a channel preference is sent when set.
    prefs().setString("maj_canal", "beta");
    // Without the reset, an id merely remembered by the service would pass too, and the copy in
    // maj_device_id would go untested.
    service().reinitialiser();
    attendre(service().interroger());
    const auto second = serveur().requetesVers("/zolt/mob/app_update.php").last();
    EXPECT_EQ(second.champ("device"), id);
    EXPECT_EQ(second.champ("canal"), "beta");
}

TEST_F(VerificationMajTest, WithoutTheDeviceServiceTheIdIsRandomAndModelAndSystemStayEmpty)
{
    // With the device channel removed, the check must still go out: the id keeps its form, and the
    // two fields that depend on the device are sent empty.
    Canaux::instance().retirer(canal::appareil);
    attendre(service().interroger());
    const auto r = serveur().requetesVers("/zolt/mob/app_update.php").first();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(r.champ("device")).hasMatch());
    EXPECT_EQ(r.champ("modele"), "");
    EXPECT_EQ(r.champ("os"), "");
    // Another installation gets another id.
    prefs().remove("maj_device_id");
    // Both steps are needed: the preference is the stored copy, and the reset covers a copy held
    // in memory.
    service().reinitialiser();
    attendre(service().interroger());
    EXPECT_NE(serveur().requetesVers("/zolt/mob/app_update.php").last().champ("device"), r.champ("device"));
}

TEST_F(VerificationMajTest, TwoChecksStartedTogetherShareOneRequest)
{
    publier(publication(45, "1.1.0"));
    // Kept without waiting, so that its request is still pending when the second call is made.
    auto premiere = service().interroger();
    // The second caller gets the previous result at once: none on the very first check.
    EXPECT_FALSE(attendre(service().interroger()).has_value());
    // The first caller still gets its own result after the second one has been served; the second
    // call added no request.
    EXPECT_EQ(attendre(std::move(premiere))->build, 45);
    EXPECT_EQ(requetesScript(), 1);

    publier(publication(46, "1.2.0"));
    auto troisieme = service().interroger();
    // Build 45 is now the remembered result: the overlapping caller gets 45 at once, while the
    // pending request brings 46. Two pairs of calls make two requests.
    EXPECT_EQ(attendre(service().interroger())->build, 45);
    EXPECT_EQ(attendre(std::move(troisieme))->build, 46);
    EXPECT_EQ(requetesScript(), 2);
}

TEST_F(VerificationMajTest, AutomaticCheckAsksOnlyAfterSixHours)
{
    fenetre();
    publier(publication(45, "1.1.0"));
    Horloge::fixer(le(5, 12, 0));
    // The stored time is 12:00 less six hours plus one minute, that is 06:01, one minute short of
    // the limit.
    prefs().setInt("maj_derniere_verif", Horloge::msDepuisEpoque() - 6 * heure + 60'000);   // 5 h 59 min ago
    attendre(service().verifierAuto());
    EXPECT_EQ(requetesScript(), 0);
    EXPECT_FALSE(service().bandeau().has_value());

    // At 12:01 the age is 21 600 000 ms: the limit itself already lets the check through.
    Horloge::avancer(60'000);   // exactly 6 h
    attendre(service().verifierAuto());
    EXPECT_EQ(requetesScript(), 1);
    ASSERT_TRUE(phase(MajPhase::proposition));
    EXPECT_EQ(service().bandeau()->version->build, 45);
    EXPECT_FALSE(service().bandeau()->obligatoire);

    // A visible banner keeps the automatic check quiet, whatever the time.
    Horloge::avancer(7 * heure);
    attendre(service().verifierAuto());
    EXPECT_EQ(requetesScript(), 1);

    // A build that is not newer is not offered.
    service().cacherBandeau();
    // Seven hours have passed and the banner is hidden, so the request does go out. With 45 both
    // installed and published, nothing is offered.
    installer("1.1.0+45");
    attendre(service().verifierAuto());
    EXPECT_EQ(requetesScript(), 2);
    EXPECT_FALSE(service().bandeau().has_value());
}

TEST_F(VerificationMajTest, PostponedBuildStaysQuietForTwentyFourHours)
{
    fenetre();
    publier(publication(45, "1.1.0"));
    // No earlier check is stored, which counts as long ago, so this one goes out at once.
    Horloge::fixer(le(5, 10, 0));
    attendre(service().verifierAuto());
    ASSERT_TRUE(phase(MajPhase::proposition));
    cliquer(bandeau(), "boutonPlusTard");
    EXPECT_FALSE(service().bandeau().has_value());
    EXPECT_EQ(prefs().getInt("maj_reportee_build"), 45);
    EXPECT_EQ(prefs().getInt("maj_reportee_a"), Horloge::msDepuisEpoque());
    // The service's banner is empty right after the click, but the widget may take a moment to go,
    // hence the wait.
    EXPECT_TRUE(attendreQue([&] { return bandeau() == nullptr; }));

    // 23 h 59 min after the postponement: the six-hour gate is open again but the build is still
    // held back.
    Horloge::fixer(le(6, 9, 59));
    attendre(service().verifierAuto());
    EXPECT_EQ(requetesScript(), 2);   // it asks, but stays silent about build 45
    EXPECT_FALSE(service().bandeau().has_value());

    Horloge::fixer(le(6, 10, 0));
    // The check made a minute earlier closed the six-hour gate. Setting the preference to 0
    // reopens it; otherwise no request would go out and the end of the 24 hours would not be
    // tested.
    prefs().setInt("maj_derniere_verif", 0);
    attendre(service().verifierAuto());
    ASSERT_TRUE(phase(MajPhase::proposition));
    EXPECT_EQ(service().bandeau()->version->build, 45);

    // Put off again; a newer build published meanwhile is not held back, nor a mandatory one.
    service().reporter();
    publier(publication(46, "1.2.0"));
    prefs().setInt("maj_derniere_verif", 0);
    attendre(service().verifierAuto());
    ASSERT_TRUE(phase(MajPhase::proposition));
    EXPECT_EQ(service().bandeau()->version->build, 46);

    service().reporter();
    auto obligatoire = publication(46, "1.2.0");
    // Build 46 itself has just been put off, so only its mandatory status can bring it back: the
    // installed build 40 is below the minimum 42.
    obligatoire.buildMin = 42;
    publier(obligatoire);
    prefs().setInt("maj_derniere_verif", 0);
    attendre(service().verifierAuto());
    ASSERT_TRUE(phase(MajPhase::proposition));
    EXPECT_TRUE(service().bandeau()->obligatoire);
}

TEST_F(VerificationMajTest, MandatoryWhenFlaggedOrBelowTheMinimumBuild)
{
    struct Cas { qint64 buildMin; bool obligatoire; bool attendu; };
    // The installed build is 40. Minimums of 41 and 42 make the update mandatory, but 40 does not,
    // because the comparison is strict; 0 and -3 set no minimum. The flag is enough by itself, as
    // in {0, true, true}.
    const Cas cas[] = {{42, false, true}, {40, false, false}, {0, false, false}, {-3, false, false}, {0, true, true}, {41, false, true}};
    for (const auto& c : cas) {
        VersionDistante v;
        v.build = 45;
        v.buildMin = c.buildMin;
        v.obligatoire = c.obligatoire;
        EXPECT_EQ(service().estObligatoire(v), c.attendu) << c.buildMin;
    }
    // An equal build is not newer: 40 against 40 is refused, 41 is accepted.
    VersionDistante egal;
    egal.build = 40;
    EXPECT_FALSE(service().estPlusRecente(egal));
    egal.build = 41;
    EXPECT_TRUE(service().estPlusRecente(egal));
}

TEST_F(VerificationMajTest, StartRunsTheFirstCheckThenTicksGatedBySixHours)
{
    fenetre();
    publier(publication(45, "1.1.0"));
    Horloge::fixer(le(5, 8, 0));
    // Delays are in milliseconds, shortened to keep the test brief, and set before demarrer() so
    // that the timers start with them.
    AppUpdateService::Delais d;
    d.confirmation = 10;
    d.premiereVerification = 40;
    d.periode = 80;
    service().setDelais(d);
    service().demarrer({"zolt"});
    ASSERT_TRUE(attendreQue([&] { return phase(MajPhase::proposition); }));
    EXPECT_EQ(requetesScript(), 1);

    service().cacherBandeau();
    // The service's clock stands still at 08:00 while the timers run in real time. In 400 ms there
    // is room for about five periods of 80 ms, and with the banner hidden only the six-hour gate
    // holds them back.
    patienter(400);   // several ticks inside the 6 h
    EXPECT_EQ(requetesScript(), 1);

    // Only the clock moves; the request must come from the next tick, since nothing here calls the
    // check directly.
    Horloge::avancer(6 * heure);
    ASSERT_TRUE(attendreQue([&] { return requetesScript() == 2; }));
    EXPECT_TRUE(attendreQue([&] { return phase(MajPhase::proposition); }));
    // A second start does nothing more.
    service().demarrer({"zolt"});
    EXPECT_EQ(requetesScript(), 2);
}

TEST_F(VerificationMajTest, UpdateLinkOnTheCommandLineForcesACheck)
{
    fenetre();
    AppUpdateService::Delais d;
    d.lien = 10;
    service().setDelais(d);   // the first automatic check stays 40 s away
    // The link is neither the first argument nor in lower case. As nothing is published, the
    // "already up to date" message proves a forced check: an automatic one would stay silent.
    service().demarrer({"zolt", "--plein-ecran", "ZOLT://MAJ"});
    ASSERT_TRUE(attendreQue([&] { return !messageInfo().isEmpty(); }));
    EXPECT_EQ(messageInfo(), "Votre application est déjà à jour (version 1.0.0).");
    EXPECT_EQ(requetesScript(), 1);

    // demarrer() acts once per service life, so a reset must come before the second start, and the
    // delays are given again after it.
    service().reinitialiser();
    service().setDelais(d);
    service().demarrer({"zolt", "ouvrir zolt:maj", "maj"});
    // Twenty times the link delay, enough for a forced check to show. The count stays at the 1
    // reached above, because a link inside a longer argument and the bare word "maj" are both
    // ignored.
    patienter(200);
    EXPECT_EQ(requetesScript(), 1);
}

TEST_F(VerificationMajTest, FirstStartOfTheNewBuildConfirmsOnceToUserAndServer)
{
    // Preferences as they stand while an update from build 40 to 45 awaits its first start, with
    // an older postponement of that same build.
    prefs().setInt("maj_build_attendu", 45);
    prefs().setString("maj_version_attendue", "1.1.0");
    prefs().setInt("maj_build_precedent", 40);
    prefs().setInt("maj_reportee_build", 45);
    prefs().setInt("maj_reportee_a", 123);

    // Still the old build: nothing is removed, nothing is shown or sent.
    fenetre();
    service().confirmerApresMaj();
    EXPECT_EQ(prefs().getInt("maj_build_attendu"), 45);
    EXPECT_EQ(dialogue("DialogueMajInstallee", 200), nullptr);

    installer("1.1.0+45");
    AppUpdateService::Delais d;
    d.confirmation = 10;
    service().setDelais(d);
    // No argument means no link, so the confirmation timer is what opens the dialog.
    service().demarrer({});
    QDialog* dlg = dialogue("DialogueMajInstallee");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(textes(dlg).contains("ZOLT est maintenant en version 1.1.0 (build 45)."));
    EXPECT_TRUE(textes(dlg).contains("Vos données sont intactes : ventes, stock, clients et réglages ont été conservés."));
    EXPECT_EQ(glyphesRestants(dlg), QStringList());
    EXPECT_EQ(bilanIcones(dlg).vues, 3);   // the title's tick, the shield and the restart sign
    EXPECT_EQ(bilanIcones(dlg).defauts, QStringList());
    // With maj_build_attendu removed, a later call finds nothing left to confirm. The postponement
    // loses its build number but keeps its time, the 123 checked below.
    for (const char* cle : {"maj_build_attendu", "maj_version_attendue", "maj_build_precedent", "maj_reportee_build"})
        EXPECT_FALSE(prefs().contient(cle)) << cle;
    EXPECT_EQ(prefs().getInt("maj_reportee_a"), 123);

    // The report goes out asynchronously and shares its path with the other actions, so the wait
    // looks for the action and not for a number of requests. The database is read only afterwards.
    ASSERT_TRUE(attendreQue([&] {
        for (const auto& r : serveur().requetesVers("/zolt/mob/app_update.php"))
            if (r.champ("action") == "installee") return true;
        return false;
    }));
    const auto lignes = serveur().stockage().query("SELECT build, build_precedent, plateforme FROM maj_installations");
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].value("build").toInt(), 45);
    EXPECT_EQ(lignes[0].value("build_precedent").toInt(), 40);
    EXPECT_EQ(lignes[0].value("plateforme").toString(), "linux");
    cliquer(dlg, "boutonCompris");
    // A wait of 0 makes dialogue() look once; attendreQue() does the repeating.
    EXPECT_TRUE(attendreQue([&] { return dialogue("DialogueMajInstallee", 0) == nullptr; }));

    // Once only.
    service().confirmerApresMaj();
    // Leaves time for a second report to arrive, which would add a row.
    patienter(100);
    EXPECT_EQ(serveur().stockage().query("SELECT * FROM maj_installations").size(), 1);
}

TEST_F(VerificationMajTest, HistoryKeepsTheServerOrderAndFailsToAnEmptyList)
{
    // Published in the order 58, 57, 55 and expected back in that order. The beta entry is
    // included although no channel preference is set.
    auto beta = publication(58, "2.0");
    beta.canal = "beta";
    publier(beta);
    publier(publication(57, "1.9"));
    publier(publication(55, "1.8"));
    const auto liste = attendre(service().historique());
    ASSERT_EQ(liste.size(), 3);
    EXPECT_EQ(liste[0].build, 58);
    EXPECT_EQ(liste[0].canal, "beta");
    EXPECT_EQ(liste[2].build, 55);
    const auto r = serveur().requetesVers("/zolt/mob/app_update.php").last();
    EXPECT_EQ(r.champ("action"), "historique");
    EXPECT_EQ(r.champ("limite"), "20");
    EXPECT_EQ(r.champ("plateforme"), "linux");

    // Elements that are not objects are skipped; no build filter applies.
    serveur().forcer("/zolt/mob/app_update.php",
                     demo::Reponse::json({{"status", "ok"}, {"versions", QJsonArray{QJsonObject{{"build", 0}}, 3, "x"}}}));
    EXPECT_EQ(attendre(service().historique()).size(), 1);
    // The list carries no sign of failure: a caller cannot tell a broken server from an empty
    // history, unlike with interroger() and its optional.
    serveur().forcer("/zolt/mob/app_update.php", demo::Reponse::brut("panne", "text/plain", 500));
    EXPECT_TRUE(attendre(service().historique()).isEmpty());
}

// The update information names the package and carries its digest: it counts only when it came
// over HTTPS or from this machine, redirections included. Every request goes to the demo server
// as a proxy meanwhile, so that one meant for another machine never leaves this one.
TEST_F(VerificationMajTest, UpdateInformationIsTakenOnlyFromHttpsOrThisMachine)
{
    // The proxy applies to the whole application, so the destructor removes it even when a failed
    // ASSERT leaves the test early.
    struct Mandataire {
        explicit Mandataire(quint16 port) { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", port)); }
        ~Mandataire() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    } mandataire(serveur().port());
    // Comes after the proxy is set, so that the requests below go through it.
    ApiHttp::instance().renouveler();
    publier(publication(45, "1.1.0"));
    // A complete record, with an HTTPS address and a 64-character digest: nothing in its content
    // justifies a refusal, only the way it arrived.
    const QJsonObject ailleurs{{"status", "ok"},
                               {"version", QJsonObject{{"version", "9.9"}, {"build", 99}, {"url", "https://exemple.invalid/p.deb"},
                                                       {"sha256", QString(64, 'a')}}}};
    serveur().route("/ailleurs/app_update.php", [ailleurs](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::json(ailleurs); });

    // A server in plain HTTP on another machine is not asked at all.
    qputenv("ZOLT_SERVEUR", "http://192.0.2.10:8765");
    EXPECT_FALSE(attendre(service().interroger()).has_value());
    EXPECT_TRUE(attendre(service().historique()).isEmpty());
    // The proxy would have brought any request to this server, so two counts of 0 show that none
    // was sent, which an empty result alone would not.
    EXPECT_EQ(requetesScript(), 0);
    EXPECT_EQ(requetesSecours(), 0);

    // This machine's server sending the check elsewhere in plain HTTP: that answer is not used,
    // and the descriptor of this machine answers instead.
    qputenv("ZOLT_SERVEUR", serveur().url().toUtf8());
    demo::Reponse redirection = demo::Reponse::brut({}, "text/plain", 302);
    redirection.entetes = {{"Location", "http://192.0.2.10:8765/ailleurs/app_update.php"}};
    serveur().forcer("/zolt/mob/app_update.php", redirection);
    // The script's 302 is followed through the proxy to the record of build 99. That record is
    // dropped because its final address is plain HTTP on another machine, and the descriptor then
    // gives 45.
    const auto v = attendre(service().interroger());
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->build, 45);
    EXPECT_EQ(requetesSecours(), 1);
    EXPECT_EQ(serveur().requetesVers("/ailleurs/app_update.php").size(), 1);   // asked, not believed

    // Over loopback without a detour it is taken as it comes.
    serveur().forcer("/zolt/mob/app_update.php", demo::Reponse::json(ailleurs));
    // The same body as the one refused above, now accepted: the decision rests on the route and
    // not on the content.
    EXPECT_EQ(attendre(service().interroger())->build, 99);
}
