// One device holds a table's order on the shop's local network: the serving device keeps the
// holds behind the shop's key, the other devices ask for a table and give it back over loopback.
#include "outils_restaurant.h"
#include "plateforme/canaux.h"
#include "plateforme/secrets.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "restaurant/tables_reseau.h"
#include "synchronisation/server_api.h"
#include <QTcpServer>

using namespace zolt;
using namespace zolt::test;
namespace reseau = restaurant::reseau;

namespace {

class TablesReseau : public AvecRestaurant {
protected:
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        QTcpServer libre;
        ASSERT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
        port = libre.serverPort();
        libre.close();
        qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
        attendre(ServeurLocal::instance().startServer("127.0.0.1"));
        cle = *attendre(Secrets::lire(ServeurLocal::cleSecrete));
        adresse = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }
    void TearDown() override
    {
        ServeurLocal::instance().stopServer();
        qunsetenv("ZOLT_PORT_SERVEUR_LOCAL");
        AvecRestaurant::TearDown();
    }
    // The device that asks: its identifier is read when the request leaves.
    void appareil(const QString& id) { prefs().setString("appareil_id", id); }
    QString demander(const QString& table)
    {
        try {
            attendre(reseau::demanderTable(adresse, cle, table));
        } catch (const restaurant::RefusResto& r) {
            return r.texte();
        }
        return {};
    }
    quint16 port = 0;
    QString cle, adresse;
};

TEST_F(TablesReseau, TheDeviceIdIsDrawnOnceAndKept)
{
    prefs().remove("appareil_id");
    const QString id = reseau::identifiantAppareil();
    EXPECT_TRUE(id.startsWith("APP"));
    EXPECT_EQ(reseau::identifiantAppareil(), id);
}

TEST_F(TablesReseau, BothRoutesAreBehindTheKey)
{
    for (const char* chemin : {"/tables/prendre", "/tables/rendre"}) {
        const auto r = attendre(reseau::poster(adresse, "mauvaise", chemin, QJsonObject{{"iu_table", "T1"}, {"appareil", "A"}}));
        EXPECT_EQ(r.statut, 401) << chemin;
    }
    EXPECT_FALSE(reseau::detenteur("T1").has_value());
    const auto incomplete = attendre(reseau::poster(adresse, cle, "/tables/prendre", QJsonObject{{"iu_table", "T1"}}));
    EXPECT_EQ(incomplete.statut, 400);
}

TEST_F(TablesReseau, AHeldTableIsRefusedToAnotherDeviceUntilGivenBack)
{
    appareil("A");
    EXPECT_EQ(demander("T1"), "");
    // Asking again, as after a lost answer, changes nothing.
    EXPECT_EQ(demander("T1"), "");
    EXPECT_EQ(reseau::detenteur("T1"), std::optional<QString>("A"));
    appareil("B");
    EXPECT_EQ(demander("T1"), reseau::messageTableServie);
    // B cannot give back what A holds.
    EXPECT_FALSE(attendre(reseau::rendreTable(adresse, cle, "T1")));
    EXPECT_EQ(reseau::detenteur("T1"), std::optional<QString>("A"));
    appareil("A");
    EXPECT_TRUE(attendre(reseau::rendreTable(adresse, cle, "T1")));
    EXPECT_TRUE(attendre(reseau::rendreTable(adresse, cle, "T1")));
    appareil("B");
    EXPECT_EQ(demander("T1"), "");
    // The serving device frees a lost device's table.
    reseau::liberer("T1");
    appareil("C");
    EXPECT_EQ(demander("T1"), "");
}

TEST_F(TablesReseau, TwoDevicesRacingForOneTableGetItOnce)
{
    for (int manche = 0; manche < 5; ++manche) {
        const QString table = QStringLiteral("R%1").arg(manche);
        appareil("A");
        auto a = reseau::demanderTable(adresse, cle, table);
        appareil("B");
        auto b = reseau::demanderTable(adresse, cle, table);
        int accordes = 0, refus = 0;
        for (auto* t : {&a, &b}) {
            try {
                attendre(std::move(*t));
                ++accordes;
            } catch (const restaurant::RefusResto& r) {
                EXPECT_EQ(r.texte(), reseau::messageTableServie);
                ++refus;
            }
        }
        EXPECT_EQ(accordes, 1);
        EXPECT_EQ(refus, 1);
    }
}

TEST_F(TablesReseau, NoServingDeviceSaysSoAndHoldsNothing)
{
    ServeurLocal::instance().stopServer();
    appareil("A");
    EXPECT_EQ(demander("T9"), restaurant::messageConnexion());
    EXPECT_FALSE(reseau::detenteur("T9").has_value());
}

TEST_F(TablesReseau, TableKeysMadeInOneSecondDiffer)
{
    QSet<QString> cles;
    for (int i = 0; i < 20; ++i) cles.insert(restaurant::ajouterTable(QStringLiteral("Table %1").arg(i)));
    EXPECT_EQ(cles.size(), 20);
    for (const QString& c : cles) {
        EXPECT_EQ(c.size(), 18);
        EXPECT_TRUE(c.startsWith("20260318123005"));
    }
}
}
