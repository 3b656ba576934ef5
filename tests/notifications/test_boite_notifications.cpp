// The notification inbox against the demo server, the bell and the notifications screen.
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "notifications/notification_bell.h"
#include "notifications/notifications_screen.h"
#include "components/vue_web.h"
#include "scripts_notifications.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include <QCborMap>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
const QString scriptPush = "/zolt/mob/api_push.php";

// Fixture for the inbox tests: an account in the preferences, the demo server as the source of
// items, and a channel handler that records desktop announcements. PushService keeps its state
// behind static calls, so the tests check it through its getters, the stored preferences and the
// requests the server received.
class Boite : public ZoltTest {
protected:
    QStringList annonces;   // "titre|texte" of each desktop notification
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        ZoltTest::SetUp();
        prefs().setString("idm", "M1");
        prefs().setString("email", "agent@zolt.cd");
        // The clock stands still, so two plain syncs in a row fall within the same minute and the
        // second sends nothing. Tests that need another request pass true or move the clock.
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 0)));
        serveur().garderRequetes(50);
        Canaux::instance().enregistrer(canal::notifications, gestionnaireCbor([this](const QString&, const QCborValue& v) {
            annonces << v.toMap().value(QStringLiteral("titre")).toString() + "|" + v.toMap().value(QStringLiteral("texte")).toString();
            return ReponseCanal::succes();
        }));
        // Reloads the unread count from the preferences, so a count held in memory by an earlier
        // test does not carry over.
        PushService::refreshUnread();
    }
    void TearDown() override
    {
        // The window goes first, while the channel, the clock and the base fixture that its
        // widgets may use are still in place.
        f.reset();
        Canaux::instance().retirer(canal::notifications);
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Adds an item for account M1 with a fixed date and returns its server id, which can be
    // compared with the stored cursor. Tests that need a missing title or another date call the
    // demo function directly.
    qint64 envoyer(const QString& titre, const QString& message = {}, const QString& route = {}, const QString& lien = {})
    {
        return demo::notifications::ajouterNotification(serveur(), {{"idm", "M1"}, {"titre", titre}, {"message", message}, {"route", route}, {"lien", lien},
                                                                    {"sys", "2025-03-07 14:05:00"}});
    }
    // Counts only inbox requests, because the same script also receives other calls, such as the
    // one made by unregister.
    int requetesInbox() const
    {
        int n = 0;
        for (const auto& r : const_cast<Boite*>(this)->serveur().requetesVers(scriptPush)) n += r.champ("action") == "inbox";
        return n;
    }
};
}

TEST_F(Boite, TroisNouveauxEtUnDejaConnu)
{
    const qint64 premier = envoyer("Ancien");
    attendre(PushService::syncInbox(true));
    ASSERT_EQ(PushService::inbox().size(), 1);
    EXPECT_EQ(annonces, QStringList{"Ancien|"});
    // Brings the count back to zero, so that the 3 expected below comes from the second sync
    // alone.
    PushService::markAllRead();
    // The cursor is moved back so that the known item comes again.
    prefs().setInt("notif_last_sid", 0);
    envoyer("A", "un");
    envoyer("B");
    const qint64 dernier = envoyer("C");
    annonces.clear();
    attendre(PushService::syncInbox(true));
    QStringList titres;
    for (const auto& i : PushService::inbox()) titres << i.value("titre").toString();
    // New items go in front in the order received. The known one, although sent again, is neither
    // duplicated nor moved to the front.
    EXPECT_EQ(titres, (QStringList{"A", "B", "C", "Ancien"}));
    EXPECT_EQ(prefs().getInt("notif_unread").value_or(-1), 3);
    EXPECT_EQ(PushService::unread(), 3);
    // Several new items in one sync give a single announcement: the title of the first and the
    // number of new ones. Ancien is in the answer too but is not new, hence 3 and not 4.
    EXPECT_EQ(annonces, QStringList{"A|3 nouvelles notifications"});
    // The cursor ends on the highest id received, and the next request sends it as since_id.
    EXPECT_EQ(prefs().getInt("notif_last_sid").value_or(0), dernier);
    EXPECT_GT(dernier, premier);
    const auto req = serveur().requetesVers(scriptPush).last();
    // The body is compared as raw text, so field order and encoding count: the @ of the address
    // becomes %40, the missing phone number is sent empty, and since_id=0 shows the cursor that
    // was moved back.
    EXPECT_EQ(QString::fromUtf8(req.corps), "action=inbox&idm=M1&tel=&id_user=agent%40zolt.cd&since_id=0&limit=50");
    const QVariantMap a = PushService::inbox().first();
    EXPECT_EQ(a.value("date").toString(), "2025-03-07 14:05:00");
    EXPECT_EQ(a.value("data").toMap().value("idm").toString(), "M1");
}

TEST_F(Boite, UnSondageParMinuteSaufForceEtRienSansCompte)
{
    attendre(PushService::syncInbox());
    // Thirty seconds after the first sync, a plain call is still inside the minute and is dropped;
    // the forced one that follows gets through.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 0, 30)));
    attendre(PushService::syncInbox());
    EXPECT_EQ(requetesInbox(), 1);
    attendre(PushService::syncInbox(true));
    EXPECT_EQ(requetesInbox(), 2);
    for (const char* cle : {"idm", "email"}) prefs().remove(cle);
    // At 9:05 the minute has long passed, so only the missing account can explain that no request
    // leaves.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 5)));
    attendre(PushService::syncInbox());
    EXPECT_EQ(requetesInbox(), 2);
    // The sync time is stored even when there is no account to ask for. The value is that of 9:05,
    // so the last call wrote it, not the earlier ones.
    EXPECT_EQ(prefs().getInt("notif_last_sync_ms").value_or(0), Horloge::maintenant().toMSecsSinceEpoch());
}

TEST_F(Boite, UnSeulSansTitreEtLiensNonWebRetires)
{
    // Added without going through envoyer, so that the title is absent rather than empty.
    demo::notifications::ajouterNotification(serveur(), {{"idm", "M1"}, {"message", "Bonjour"}, {"lien", "javascript:alert(1)"}});
    attendre(PushService::syncInbox(true));
    ASSERT_EQ(PushService::inbox().size(), 1);
    EXPECT_EQ(PushService::inbox().first().value("titre").toString(), "ZOLT");
    EXPECT_EQ(PushService::inbox().first().value("lien").toString(), "");
    // A single new item is announced with its own message instead of a count, and with the
    // replacement title.
    EXPECT_EQ(annonces, QStringList{"ZOLT|Bonjour"});
    // An empty answer changes nothing, not even the count.
    PushService::setUnread(7);
    attendre(PushService::syncInbox(true));
    EXPECT_EQ(PushService::unread(), 7);
}

TEST_F(Boite, LaBoiteGardeLesCentPlusRecentsEtDemandeLaMiseAJour)
{
    // Only the last item carries the route maj. With 50 items per answer it arrives in the third
    // sync, which is why the signal count is still 0 after two.
    for (int i = 1; i <= 120; ++i) envoyer(QString("N%1").arg(i), {}, i == 120 ? "maj" : "");
    QSignalSpy maj(&PushService::notificateur(), &NotificateurPush::majDemandee);
    attendre(PushService::syncInbox(true));   // 50
    attendre(PushService::syncInbox(true));   // 100
    EXPECT_EQ(maj.count(), 0);
    attendre(PushService::syncInbox(true));   // 120
    EXPECT_EQ(maj.count(), 1);
    const auto l = PushService::inbox();
    ASSERT_EQ(l.size(), PushService::tailleMaxInbox);
    // Each answer's items go to the front in the order received.
    EXPECT_EQ(l.first().value("titre").toString(), "N101");
    EXPECT_EQ(l.at(19).value("titre").toString(), "N120");
    // The third answer puts N101 to N120 in front, followed by N51 to N100 from the second. That
    // makes 70, so 30 places remain for the first batch: N1 to N30 stay and N31 to N50 drop off
    // the end.
    EXPECT_EQ(l.last().value("titre").toString(), "N30");
}

TEST_F(Boite, AvertissementEmailEtJetonOublieEnCinqSecondes)
{
    PushService::setEmailWarning(true, "Vérifiez");
    // The e-mail warning adds one to the unread count and is not an inbox item, so marking
    // everything read leaves it. Only withdrawing the warning brings the count to 0.
    PushService::markAllRead();
    EXPECT_EQ(PushService::unread(), 1);
    PushService::setEmailWarning(false);
    EXPECT_EQ(PushService::unread(), 0);
    prefs().setString("fcm_token", "JETON");
    // Its answer kept for ten minutes: the token is forgotten when the call gives up by itself
    // (within the minute the test waits), never at the answer.
    demo::Reponse lente = demo::Reponse::json({{"status", "success"}});
    lente.delaiMs = 600'000;
    serveur().forcer(scriptPush, lente);
    attendre(PushService::unregister());
    EXPECT_FALSE(prefs().contient("fcm_token"));
}

TEST_F(Boite, LaClocheCompteEtSonde)
{
    f = std::make_unique<Fenetre>(800, 600);
    auto* cloche = new NotificationBell(Qt::white, f->fenetre.get());
    // The bell polls by itself once created; nothing in the test asks for a sync.
    EXPECT_TRUE(attendreQue([&] { return requetesInbox() == 1; }));
    const struct {
        int n;
        const char* badge;
    } cas[] = {{0, ""}, {99, "99"}, {100, "99+"}, {5, "5"}};
    for (const auto& c : cas) {
        prefs().setInt("notif_unread", c.n);
        PushService::refreshUnread();
        EXPECT_EQ(cloche->texteBadge(), QString::fromUtf8(c.badge)) << c.n;
    }
    EXPECT_EQ(cloche->toolTip(), "Notifications");
}

TEST_F(Boite, EcranListeLiensDatesEtVidage)
{
    // The spaces around the address are deliberate: the link must still count as usable.
    envoyer("Paiement reçu", "Frais de décembre", "paiement", " https://zolt.example/recu ");
    // Has no message, no link and a date that cannot be parsed. Its row must therefore shrink to
    // the title alone, with no blank lines.
    demo::notifications::ajouterNotification(serveur(), {{"idm", "M1"}, {"titre", "Sans lien"}, {"route", "notifications"}, {"sys", "hier"}});
    PushService::setEmailWarning(true);
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new NotificationsScreen;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return e->items().size() == 2; }));
    // Opening the screen marks the items read, so the stored count is 0. The total still gives 1
    // because the warning is added on top of the stored count.
    EXPECT_EQ(prefs().getInt("notif_unread").value_or(-1), 0);
    EXPECT_EQ(PushService::unread(), 1);   // the e-mail warning
    EXPECT_TRUE(e->carteEmailVisible());
    // The warning was set without a text, so the card falls back on its default sentence.
    EXPECT_EQ(trouver<QLabel>(e, "texteEmail")->text(), "Sécurisez votre compte et récupérez votre mot de passe en cas d'oubli.");
    EXPECT_EQ(e->liste()->item(0)->text(), "Paiement reçu\nFrais de décembre\n07/03/2025 à 14:05\nConsulter");
    EXPECT_EQ(e->liste()->item(1)->text(), "Sans lien");
    EXPECT_EQ(NotificationsScreen::iconeRoute("paiement"), "payments");
    EXPECT_EQ(NotificationsScreen::iconeRoute("notifications"), "notifications");
    // A blank link at the top level does not hide the one under data. The address kept there is
    // used, provided it is a web one; the file address on the next line comes back empty.
    EXPECT_EQ(NotificationsScreen::_lien({{"lien", " "}, {"data", QVariantMap{{"lien", "http://a.b/c"}}}}), "http://a.b/c");
    EXPECT_EQ(NotificationsScreen::_lien({{"lien", "file:///etc/passwd"}}), "");
    // The button follows the selected row, so both rows are tried: the one without a link disables
    // it and the other enables it again.
    e->liste()->setCurrentRow(1);
    EXPECT_FALSE(trouver<QPushButton>(e, "Consulter")->isEnabled());
    e->liste()->setCurrentRow(0);
    EXPECT_TRUE(trouver<QPushButton>(e, "Consulter")->isEnabled());
    // Lets pending layout and painting run before the capture, which goes to the folder named by
    // ZOLT_CAPTURES or, without it, to the test folder.
    patienter(30);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("notifications_1366.png"));
    cliquer(e, "Tout effacer");
    EXPECT_TRUE(e->items().isEmpty());
    // Clearing removes the stored list as well as the displayed one; otherwise the next local read
    // would show the items again.
    EXPECT_FALSE(prefs().contient("notif_inbox"));
    // Refreshing does not bring the cleared items back: the cursor stays.
    attendre(e->_load());
    EXPECT_TRUE(e->items().isEmpty());
    EXPECT_TRUE(e->carteEmailVisible());
    PushService::setEmailWarning(false);
    // Rereads the local state without asking the server, which is enough for the card to disappear
    // once the warning is withdrawn.
    e->_readLocal();
    EXPECT_FALSE(e->carteEmailVisible());
    f->fenetre->resize(420, 800);
    f->nav->resize(420, 800);
    patienter(30);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("notifications_vide_420.png"));
}

TEST_F(Boite, ConsulterOuvreLeLienDansLaPageWeb)
{
    // The page comes from the web module (here a maker standing in for it): the inbox screen
    // holds no web engine of its own.
    QStringList ouvertes;
    // The maker notes the kind of view and the address, then returns a plain widget whose object
    // name is the route expected below. It holds ouvertes by reference, so it must not be called
    // after this test ends.
    enregistrerFabriqueVueWebParGenre([&ouvertes](GenreVueWeb genre, const QString& adresse) -> QWidget* {
        ouvertes << (genre == GenreVueWeb::Complete ? "complete|" : "simple|") + adresse;
        auto* w = new QWidget;
        w->setObjectName("CustomWebView");
        return w;
    });
    // One https link with spaces around it and one http link, under different routes: both must
    // open in the complete view, and the first address must arrive trimmed.
    envoyer("Paiement reçu", "Frais de décembre", "paiement", " https://zolt.example/recu ");
    envoyer("Communiqué", "Réunion", "communiques", "http://zolt.example/d");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new NotificationsScreen;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return e->items().size() == 2; }));
    for (int r = 0; r < 2; ++r) {
        e->liste()->setCurrentRow(r);
        cliquer(e, "Consulter");
        EXPECT_EQ(f->route(), "CustomWebView");
        // Goes back to the inbox so that the next round can select its row and press the button
        // again.
        f->nav->pop();
    }
    enregistrerFabriqueVueWeb({});
    QStringList attendues{"complete|https://zolt.example/recu", "complete|http://zolt.example/d"};
    // Both lists are sorted before the comparison, so the test depends on which pages were opened
    // and not on the order of the rows.
    std::sort(attendues.begin(), attendues.end());
    std::sort(ouvertes.begin(), ouvertes.end());
    EXPECT_EQ(ouvertes, attendues);
}
