// The two report screens of the sector load their filters from the device or the server, and
// lead back to a new home.
#include "components/registre_ecrans.h"
#include "epargne_credit/rapports_epargne.h"
#include "outils_epargne.h"
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Both screens start loading their filters when they are built, so a test seeds the database or
// the server's route first, builds the screen, waits for its loading flag and then reads its
// lists. operation() writes to the local database only and varies just what the currency filter
// depends on: currency, status and branch.
class Rapports : public EpargneTest {
protected:
    void operation(const QString& devise, const QString& statut, const QString& suc = "S1")
    {
        QVariantMap l{{"iu_membre", "MBX"}, {"operation", "depot"}, {"montant", 1}, {"idm", "M1"}, {"id_suc", suc}, {"status", statut}};
        // A null string leaves the column out of the insert altogether, which is how the row
        // without currency is made.
        if (!devise.isNull()) l.insert("devise", devise);
        bdd().insert("operations", l);
    }
};

TEST_F(Rapports, TheMembersReportOffersTheBranchsLiveCurrenciesAndProducts)
{
    operation("FC", "0");
    operation("USD", "0");
    operation("FC", "0");
    operation("EURO", "1");          // only deleted rows use it
    operation("FCFA", "0", "S2");    // another branch
    operation(QString(), "0");       // no currency: an empty entry
    ajouter("produit_epargne", {{"produit", "Autre agence"}, {"iu", "PE2"}, {"id_suc", "S2"}});
    // Status "1" marks the product as deleted, so neither this one nor the other branch's reaches
    // the list.
    ajouter("produit_epargne", {{"produit", "Ancien"}, {"iu", "PE3"}, {"status", "1"}});
    ajouter("produit_epargne", {{"produit", "A vue"}, {"iu", "PE4"}});
    RecouvrementMembresScreen e;
    ASSERT_TRUE(attendreQue([&] { return e.chargementsFinis(); }));
    QStringList d = e.devises;
    // Sorted here because the order of the currencies is not part of what is checked; the two live
    // FC rows must still give one entry.
    d.sort();
    EXPECT_EQ(d, (QStringList{"", "FC", "USD"}));
    ASSERT_EQ(e.produitsEpargne.size(), 2);
    EXPECT_EQ(e.produitsEpargne[0]["produit"].toString(), "A vue");
    EXPECT_EQ(e.produitsCredit.size(), 1);
    EXPECT_EQ(e.findChild<QComboBox*>("filtreProduit")->count(), 3);
    EXPECT_FALSE(e.enLigne);
}

TEST_F(Rapports, OnlineTheReportsReadTheServerAndLeaveEmptyCurrenciesOut)
{
    // Comes before the screens are built, as they choose their source while loading.
    enLigne(true);
    // This handler answers every action sent to the address. Those it does not name, the products
    // among them, get an error, and the members' report then ends its loading with an empty
    // product list.
    serveur().route("/zolt/mob/api_epargne_credit_mobile.php", [](const demo::Requete& r, demo::ServeurDemo&) {
        // Of the three entries one has an empty currency and one no currency key at all; only USD
        // may remain. The local load, by contrast, keeps an empty entry.
        if (r.champ("action") == "get_devises")
            return demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{QJsonObject{{"devise", "USD"}}, QJsonObject{{"devise", ""}}, QJsonObject{}}}});
        if (r.champ("action") == "get_users")
            return demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{QJsonObject{{"id", 4}, {"nom", "Amani"}, {"email", "a@coop.cd"}}}}});
        if (r.champ("action") == "get_comptes_tresorerie") return demo::Reponse::json({{"status", "error"}});
        return demo::Reponse::json({{"status", "error"}, {"message", "Refusé"}});
    });
    RecouvrementMembresScreen m;
    ASSERT_TRUE(attendreQue([&] { return m.chargementsFinis(); }));
    EXPECT_EQ(m.devises, QStringList{"USD"});
    EXPECT_TRUE(m.produitsEpargne.isEmpty());
    RapportCaisseScreenFinances c;
    ASSERT_TRUE(attendreQue([&] { return c.chargementFini(); }));
    // The server sends one user; the "Tous" entry is put in front of it by the screen.
    ASSERT_EQ(c.utilisateurs.size(), 2);
    EXPECT_EQ(c.utilisateurs[0]["nom"].toString(), "Tous");
    EXPECT_EQ(c.utilisateurs[1]["email"].toString(), "a@coop.cd");
    // A refusal without message: the modes fall back to "Tous" and "Cash".
    EXPECT_EQ(c.modesPaiement, (QStringList{"Tous", "Cash"}));
    try {
        attendre(apiEpargnePost({{"action", "get_comptes_tresorerie"}, {"idm", "M1"}}, 30));
        // Reached only if the call does not throw, in which case the test would otherwise pass
        // without checking the message.
        ADD_FAILURE() << "refus attendu";
    } catch (const ErreurEpargne& e) {
        EXPECT_EQ(e.message(), "Erreur serveur");
    }
}

TEST_F(Rapports, TheCashReportPutsEveryoneAndEveryModeFirst)
{
    bdd().insert("login", {{"nom", "Amani"}, {"email", "a@coop.cd"}, {"idm", "M1"}});
    // A user of another merchant, who must not be offered.
    bdd().insert("login", {{"nom", "Autre"}, {"email", "x@y.cd"}, {"idm", "M2"}});
    bdd().insert("compte_tresorerie", {{"compte", "Banque"}, {"idm", "M1"}, {"status", "0"}});
    RapportCaisseScreenFinances c;
    ASSERT_TRUE(attendreQue([&] { return c.chargementFini(); }));
    ASSERT_EQ(c.utilisateurs.size(), 2);
    EXPECT_EQ(c.utilisateurs[1]["nom"].toString(), "Amani");
    // "Cash" is not added once the merchant has an account of its own; it belongs to the fallback
    // seen online.
    EXPECT_EQ(c.modesPaiement, (QStringList{"Tous", "Banque"}));
    EXPECT_EQ(c.findChild<QComboBox*>("filtreModePaiement")->currentText(), "Tous");
    // Without a merchant: no user at all, the modes still start with "Tous".
    prefs().setString("idm", "");
    RapportCaisseScreenFinances vide;
    ASSERT_TRUE(attendreQue([&] { return vide.chargementFini(); }));
    EXPECT_TRUE(vide.utilisateurs.isEmpty());
    EXPECT_EQ(vide.modesPaiement, QStringList{"Tous"});
}

TEST_F(Rapports, TheBackArrowReplacesTheReportByANewHome)
{
    // Text that holds a number is converted; other text and a null value count as 0 instead of
    // failing.
    EXPECT_EQ(_apiNum(QVariant("12.5")), 12.5);
    EXPECT_EQ(_apiNum(QVariant("abc")), 0);
    EXPECT_EQ(_apiNum(QVariant()), 0);
    EXPECT_EQ(_apiNum(QVariant(7)), 7);
    Fenetre f(1366, 800);
    f.nav->push(creerEcran("RecouvrementMembresScreen"));
    // Fatal because the cast below relies on the current screen being of this type: it was created
    // by name.
    ASSERT_EQ(f.route(), "RecouvrementMembresScreen");
    auto* rapport = f.courant();
    ASSERT_TRUE(attendreQue([&] { return static_cast<RecouvrementMembresScreen*>(rapport)->chargementsFinis(); }));
    cliquer(rapport, "retour");
    ASSERT_TRUE(attendreQue([&] { return f.route() == "DashboardPage"; }));
}
}
