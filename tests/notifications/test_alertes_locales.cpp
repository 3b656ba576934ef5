// The daily desktop alerts: their hours, day marks and identifiers, through a fake notifier.
#include "fixture.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "services/local_alerts_service.h"
#include "services/preferences_service.h"
#include <QCborMap>

using namespace zolt;
using namespace zolt::test;

namespace {
// Fixture that puts a recording handler on the notifications channel in place of a desktop. The
// service is a shared singleton, so it is reset before and after a test, and the hour comes from
// the fixed clock.
class AlertesLocales : public ZoltTest {
protected:
    QStringList montrees;   // "id|titre|texte"
    void SetUp() override
    {
        ZoltTest::SetUp();
        LocalAlertsService::instance().reinitialiser();
        Canaux::instance().enregistrer(canal::notifications, gestionnaireCbor([this](const QString&, const QCborValue& v) {
            const QCborMap m = v.toMap();
            montrees << QStringLiteral("%1|%2|%3").arg(m.value(QStringLiteral("id")).toInteger()).arg(m.value(QStringLiteral("titre")).toString(),
                                                                                                    m.value(QStringLiteral("texte")).toString());
            return ReponseCanal::succes();
        }));
    }
    void TearDown() override
    {
        LocalAlertsService::instance().reinitialiser();
        Canaux::instance().retirer(canal::notifications);
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Sets the clock to the given time on 18 December 2026 and runs the check directly, so no test
    // waits for a real timer. Calls within one test therefore share the same day mark.
    void a(int h, int m)
    {
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(h, m)));
        LocalAlertsService::instance().verifier();
    }
};
}

TEST_F(AlertesLocales, LesDonneesEnAttenteAQuinzeEtDixHuitHeuresUneFoisParJour)
{
    auto& s = LocalAlertsService::instance();
    // A count of zero still leaves the clock running, but nothing is shown at 15:00 and the 15
    // o'clock alert stays available for later that day.
    s.reprogrammerAlertesPending(0);
    EXPECT_TRUE(s.horlogeActive());
    a(15, 0);
    EXPECT_TRUE(montrees.isEmpty());
    s.reprogrammerAlertesPending(3);
    // The alert need not fall on the exact hour: with 3 pending it comes out at 15:40, and the day
    // mark then stops it at 15:41.
    a(15, 40);
    a(15, 41);
    EXPECT_EQ(montrees, QStringList{"9101|Données non envoyées en ligne|3 enregistrements attendent d'être envoyés en ligne."});
    EXPECT_EQ(prefs().texte("alerte_pend15_jour"), "2026-12-18");
    s.reprogrammerAlertesPending(1);
    // The 18 o'clock alert has its own identifier, 9102, so the 15 o'clock mark does not hold it
    // back. A count of 1 also switches the text to the singular.
    a(18, 0);
    EXPECT_EQ(montrees.value(1), "9102|Données non envoyées en ligne|1 enregistrement attend d'être envoyé en ligne.");
    // A restart keeps the day's marks.
    s.reinitialiser();
    s.reprogrammerAlertesPending(5);
    a(18, 30);
    EXPECT_EQ(montrees.size(), 2);
}

TEST_F(AlertesLocales, MatinEtRecettesSeulementAvecUnTexte)
{
    auto& s = LocalAlertsService::instance();
    s.reprogrammerAlerteMatin(QString());
    // With an empty text the day mark must not be written. Otherwise the text that arrives before
    // 7:06 would be held back until the next day.
    a(7, 5);
    EXPECT_TRUE(montrees.isEmpty());
    EXPECT_FALSE(prefs().contient("alerte_matin_jour"));
    s.reprogrammerAlerteMatin("2 produits proches de la rupture");
    s.reprogrammerAlerteRecettes("Recettes : 10 USD");
    a(7, 6);
    a(19, 0);
    EXPECT_EQ(montrees, (QStringList{"9103|Alerte stock|2 produits proches de la rupture", "9104|Recettes du jour|Recettes : 10 USD"}));
    // This path shows the alert at once, whatever the hour, and an empty title is replaced by
    // ZOLT.
    s.afficherMaintenantMac("", "Nouveau");
    EXPECT_EQ(montrees.last(), "9107|ZOLT|Nouveau");
}
