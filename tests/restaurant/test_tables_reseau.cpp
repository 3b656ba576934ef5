// One device holds a table's order on the shop's local network: the serving device keeps the
// holds behind the shop's key, the other devices ask for a table and give it back over loopback.
#include "outils_restaurant.h"
#include "plateforme/canaux.h"
#include "plateforme/secrets.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "restaurant/tables_reseau.h"
#include "restaurant/tables_screen.h"
#include "restaurant/ventes_resto_screen.h"
#include "synchronisation/server_api.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

using namespace zolt;
using namespace zolt::test;
namespace reseau = restaurant::reseau;

namespace {

class TablesReseau : public AvecServeurLocal {
protected:
    // A raw request from another loopback address, as another device of the shop would send it.
    int depuisAutreAdresse(quint16 port, const QString& cle, const QByteArray& chemin, const QByteArray& corps)
    {
        QTcpSocket s;
        if (!s.bind(QHostAddress(QStringLiteral("127.0.0.9")))) return -1;
        s.connectToHost(QHostAddress::LocalHost, port);
        s.write("POST " + chemin + " HTTP/1.1\r\nX-Zolt-Cle: " + cle.toUtf8() + "\r\nContent-Length: " + QByteArray::number(corps.size()) +
                "\r\n\r\n" + corps);
        QByteArray recu;
        attendreQue([&] {
            recu += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        });
        recu += s.readAll();
        const int statut = recu.mid(9, 3).toInt();
        if (statut != 200) EXPECT_FALSE(recu.contains("\"appareil\"")) << "l'identifiant du détenteur n'est pas dit : " << recu.toStdString();
        return statut;
    }
    QString demander(const QString& table)
    {
        try {
            attendre(reseau::demanderTable(adresse, cle, table));
        } catch (const restaurant::RefusResto& r) {
            return r.texte();
        }
        return {};
    }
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

// A device that copies the holder's id cannot give back, nor take, the table another device
// holds: the hold is bound to the address it was asked from. The holder and the serving device can.
TEST_F(TablesReseau, OnlyTheHolderOrTheServingDeviceGivesATableBack)
{
    appareil("A");
    ASSERT_EQ(demander("T1"), "");
    const quint16 port = QUrl(adresse).port();
    const QByteArray commeA = R"({"iu_table":"T1","appareil":"A"})";
    EXPECT_EQ(depuisAutreAdresse(port, cle, "/tables/rendre", commeA), 409);
    EXPECT_EQ(depuisAutreAdresse(port, cle, "/tables/prendre", commeA), 409);
    EXPECT_EQ(reseau::detenteur("T1"), std::optional<QString>("A"));
    EXPECT_TRUE(attendre(reseau::rendreTable(adresse, cle, "T1")));
    EXPECT_FALSE(reseau::detenteur("T1").has_value());
    // Held from the other address, given back by the serving device's own guard.
    EXPECT_EQ(depuisAutreAdresse(port, cle, "/tables/prendre", R"({"iu_table":"T3","appareil":"B"})"), 200);
    EXPECT_FALSE(reseau::rendre("T3", "B"));
    reseau::liberer("T3");
    EXPECT_FALSE(reseau::detenteur("T3").has_value());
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

// The serving device writes a table's order only while it holds the table, gives it back when
// its screen closes without an open line, and frees a lost device's table.
TEST_F(TablesReseau, TheServingDevicesOrderScreenWritesOnlyOnATableItHolds)
{
    prefs().setString("reseau_local_serveur", "oui");
    prefs().setString("reseau_local", "oui");
    prefs().setString("secteur", "RESTAURANT");
    appareil("SERVEUR");
    for (const auto& [iu, nom] : {qMakePair(QString("T1"), QString("Terrasse")), qMakePair(QString("T2"), QString("Salon"))})
        bdd().insert("tbl", {{"nom_tbl", nom}, {"iu", iu}, {"serveur", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    bdd().insert("produits", {{"id", 1}, {"produit", "Brochette"}, {"barcode", "1001"}, {"nature", "Plat"}, {"pa", 400}, {"pv", 1000}, {"tva", 0},
                              {"devise", "FC"}, {"id_categorie", "CUISINE"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"qte", 5}});
    // A waiter's phone holds the salon.
    ASSERT_TRUE(reseau::prendre("T2", "TELEPHONE").accordee);
    f = std::make_unique<Fenetre>(1366, 800);
    auto* tables = new TablesScreen;
    f->nav->push(tables);
    ASSERT_TRUE(attendreQue([tables] { return !tables->occupe() && tables->tablesAffichees().size() == 2; }));
    const auto ouvrir = [&](int rang) {
        emit tables->grille()->activated(tables->grille()->model()->index(rang, 0));
        VentesRestoServeurScreen* v = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (v = qobject_cast<VentesRestoServeurScreen*>(f->courant())) && v->demarre() && !v->occupe(); }));
        return v;
    };
    auto* salon = ouvrir(1);
    ASSERT_NE(salon, nullptr);
    EXPECT_EQ(f->route(), "VentesRestoServeurScreen");
    salon->liste()->setCurrentIndex(salon->liste()->model()->index(0, 0));
    cliquer(salon, "ajouterProduit");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche(reseau::messageTableServie); }));
    attendreQue([salon] { return !salon->occupe(); });
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE tableid = 'T2'").value(0).value("n").toInt(), 0);
    // The phone was lost: the serving device frees its table, then serves it.
    attendre(salon->libererTable());
    cliquer(salon, "ajouterProduit");
    ASSERT_TRUE(attendreQue([salon] { return !salon->occupe() && salon->nombreLignes() == 1; }));
    EXPECT_EQ(reseau::detenteur("T2"), std::optional<QString>("SERVEUR"));
    f->nav->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An open line keeps the table held; an empty table goes back when its screen closes.
    EXPECT_EQ(reseau::detenteur("T2"), std::optional<QString>("SERVEUR"));
    auto* terrasse = ouvrir(0);
    ASSERT_NE(terrasse, nullptr);
    terrasse->liste()->setCurrentIndex(terrasse->liste()->model()->index(0, 0));
    cliquer(terrasse, "ajouterProduit");
    ASSERT_TRUE(attendreQue([terrasse] { return !terrasse->occupe() && terrasse->nombreLignes() == 1; }));
    bdd().db().execute("DELETE FROM ventes WHERE tableid = 'T1'");
    f->nav->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(reseau::detenteur("T1").has_value());
    // Asked by a client over the network, the held salon is refused.
    appareil("TELEPHONE");
    EXPECT_EQ(demander("T2"), reseau::messageTableServie);
}
}

namespace {
// On the serving device a guarded shop asks the administrator password before the line editor,
// with the local network's reason; its products are not patched on a timer.
TEST_F(TablesReseau, TheServingDevicesLineEditorAsksTheAdministratorPassword)
{
    prefs().setString("reseau_local_serveur", "oui");
    prefs().setString("conditionner_suppression_commande", "oui");
    attendre(Secrets::ecrire("mdpadmin", "Adm-7"));
    bdd().insert("produits", {{"id", 1}, {"produit", "Brochette"}, {"barcode", "1001"}, {"nature", "Plat"}, {"pa", 400}, {"pv", 1000}, {"tva", 0},
                              {"devise", "FC"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"qte", 5}});
    f = std::make_unique<Fenetre>(1366, 800);
    auto* v = new VentesRestoServeurScreen("T1", "Terrasse", "Jean");
    f->nav->push(v);
    ASSERT_TRUE(attendreQue([v] { return v->demarre() && !v->occupe(); }));
    EXPECT_EQ(v->findChild<QTimer*>("minuterieProduits"), nullptr);
    v->_showModifyModal(v->tousLesProduits().value(0));
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = trouverPartout<QDialog>("DialogueAutorisationAdmin")) != nullptr && d->isVisible(); }));
    EXPECT_TRUE(trouver<QLabel>(d, "raison")->text().endsWith("modifier ou retirer une ligne du panier"));
    QTest::keyClicks(trouver<QLineEdit>(d, "mdpAdmin"), "Adm-7");
    cliquer(d, "valider");
    QDialog* editeur = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (editeur = trouverPartout<QDialog>("ModifyProductDialog")) != nullptr; }));
    editeur->reject();
    // Without the guard the editor opens at once.
    prefs().setString("conditionner_suppression_commande", "non");
    attendreQue([] { return trouverPartout<QDialog>("ModifyProductDialog") == nullptr; });
    v->_showModifyModal(v->tousLesProduits().value(0));
    ASSERT_TRUE(attendreQue([&] { return (editeur = trouverPartout<QDialog>("ModifyProductDialog")) != nullptr; }));
    auto* garde = trouverPartout<QDialog>("DialogueAutorisationAdmin");
    EXPECT_TRUE(garde == nullptr || !garde->isVisible());
    editeur->reject();
}
}
