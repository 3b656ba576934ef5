// The host's desktop notifications against a stand-in freedesktop Notify service on the test's
// private session bus.
#include "capture_console.h"
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plugins/plugins.h"
#include "services/local_alerts_service.h"
#include <QCborMap>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

using namespace zolt;
using namespace zolt::test;

namespace {
// Follows an alert from LocalAlertsService through the notifications channel to a D-Bus Notify
// call, or to the console when no service takes it. FauxNotify records the calls and hands out
// bubble numbers, and NotificationsBureau puts it on the bus under the name the host looks for.
// The first test starts it before registering the plugins; the second leaves it out. The clock is
// fixed by hand, so that a daily alert falls due on demand.
const QString serviceNotify = "org.freedesktop.Notifications";

// Answers Notify as a desktop does: a new bubble number, or the one it was asked to replace.
class FauxNotify : public QDBusVirtualObject {
public:
    // The parts of a Notify call that the tests compare; remplace is the bubble to replace, 0
    // asking for a new one.
    struct Appel {
        QString application, titre, texte;
        uint remplace = 0;
    };
    QList<Appel> appels;
    // Incremented before use, so the first new bubble is number 41.
    uint prochain = 40;

    QString introspect(const QString&) const override
    {
        return "<interface name=\"org.freedesktop.Notifications\"><method name=\"Notify\">"
               "<arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
               "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
               "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method></interface>";
    }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
    {
        // Returning false makes Qt answer the caller with a D-Bus error. The count is checked
        // before the arguments are indexed.
        if (m.member() != "Notify" || m.arguments().size() != 8) return false;
        const QVariantList a = m.arguments();
        // Notify's order is application, replaced bubble, icon, title, text; the struct takes them
        // as 0, 3, 4, 1.
        appels.append({a[0].toString(), a[3].toString(), a[4].toString(), a[1].toUInt()});
        const uint bulle = appels.last().remplace ? appels.last().remplace : ++prochain;
        // The reply must carry an unsigned integer, the "u" declared in introspect; bulle is a
        // uint, so fromValue keeps that type.
        c.send(m.createReply(QVariant::fromValue(bulle)));
        return true;
    }
};

class NotificationsBureau : public ZoltTest {
protected:
    // Declared before bureau, so it is destroyed after the connection that refers to it.
    FauxNotify faux;
    std::unique_ptr<QDBusConnection> bureau;
    void TearDown() override
    {
        if (bureau) {
            bureau->unregisterObject("/org/freedesktop/Notifications");
            bureau->unregisterService(serviceNotify);
            // Qt keeps a connection under its name even after the QDBusConnection object is gone,
            // so it has to be closed by that name for the next test to open a new one.
            QDBusConnection::disconnectFromBus("faux-bureau");
        }
        Canaux::instance().retirer(canal::notifications);
        ZoltTest::TearDown();
    }
    // The stand-in desktop on its own connection, as another process would hold it.
    bool demarrerBureau()
    {
        bureau = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "faux-bureau"));
        // The object is registered before the service name, so whoever sees the name finds the
        // object ready to answer.
        return bureau->isConnected() && bureau->registerVirtualObject("/org/freedesktop/Notifications", &faux) &&
               bureau->registerService(serviceNotify);
    }
};
}

TEST_F(NotificationsBureau, UneAlerteVaAuServiceDuBureauEtRemplaceSaBulle)
{
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "pas de bus de session";
    ASSERT_TRUE(demarrerBureau());
    hote::enregistrerPlugins(Canaux::instance());
    ASSERT_TRUE(Canaux::instance().canaux().contains(canal::notifications));
    auto& alertes = LocalAlertsService::instance();
    // Ten minutes past the 15 h alert, so verifier() finds it due.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(15, 10)));
    alertes.reprogrammerAlertesPending(3);
    alertes.verifier();
    ASSERT_TRUE(attendreQue([&] { return faux.appels.size() == 1; }));
    EXPECT_EQ(faux.appels[0].application, "ZOLT");
    EXPECT_EQ(faux.appels[0].titre, "Données non envoyées en ligne");
    EXPECT_EQ(faux.appels[0].texte, "3 enregistrements attendent d'être envoyés en ligne.");
    EXPECT_EQ(faux.appels[0].remplace, 0u);
    // The inbox's immediate notice has a bubble of its own.
    alertes.afficherMaintenantMac("", "Nouveau message");
    ASSERT_TRUE(attendreQue([&] { return faux.appels.size() == 2; }));
    EXPECT_EQ(faux.appels[1].titre, "ZOLT");
    EXPECT_EQ(faux.appels[1].texte, "Nouveau message");
    EXPECT_EQ(faux.appels[1].remplace, 0u);
    // The next day's 15 h alert replaces the bubble of the day before.
    patienter(50);
    Horloge::fixer(QDateTime(QDate(2026, 12, 19), QTime(15, 10)));
    alertes.reprogrammerAlertesPending(1);
    alertes.verifier();
    ASSERT_TRUE(attendreQue([&] { return faux.appels.size() == 3; }));
    // The first alert got 41 and the inbox notice 42. Asking for 41 shows that the alert kept its
    // own number and did not take the latest.
    EXPECT_EQ(faux.appels[2].remplace, 41u);
    EXPECT_EQ(faux.appels[2].texte, "1 enregistrement attend d'être envoyé en ligne.");
    // The alert service and the clock are shared by the whole process, so both are put back before
    // another test uses them.
    alertes.reinitialiser();
    Horloge::liberer();
}

TEST_F(NotificationsBureau, SansServiceNiPlateauLAlerteVaALaConsole)
{
    // No Notify service on this private bus and no tray offscreen: the channel says so and the
    // alert is written on the console instead.
    if (QDBusConnection::sessionBus().isConnected() && QDBusConnection::sessionBus().interface()->isServiceRegistered(serviceNotify))
        GTEST_SKIP() << "un service de notifications tourne déjà sur ce bus";
    hote::enregistrerPlugins(Canaux::instance());
    const auto r = Canaux::instance().appeler(canal::notifications, "afficher", QCborMap{{QStringLiteral("id"), 9107}, {QStringLiteral("titre"), "ZOLT"},
                                                                                       {QStringLiteral("texte"), "Nouveau message"}});
    // The channel must report the failure rather than claim success, as the caller relies on it to
    // fall back to the console.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, "indisponible");
    // Capture begins after the direct channel call, so the text found below comes from the alert
    // service.
    CaptureConsole console;
    LocalAlertsService::instance().afficherMaintenantMac("Alerte stock", "Sucre : 2 restants");
    EXPECT_TRUE(console.texte().contains("Alerte stock : Sucre : 2 restants"));
    EXPECT_FALSE(Canaux::instance().appeler(canal::notifications, "inconnue").ok);
}
