// The twelve card-savings rights: stored words, defaults, the Admin, the viewing filters and the
// sentence the home shows to a restricted user.
#include "fixture.h"
#include "services/epargne_permissions.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class DroitsEpargneCarte : public ZoltTest {
protected:
    void charger(const QList<QPair<QString, QString>>& valeurs)
    {
        // Values are stored before the rights are loaded from them. A later call in the same test
        // overwrites just the keys it names, so earlier ones stay in force.
        for (const auto& [k, v] : valeurs) prefs().setString(k, v);
        EpargnePermissions::charger(prefs());
    }
};

TEST_F(DroitsEpargneCarte, NothingStoredGivesTheDefaults)
{
    charger({{"email", "a@b.cd"}});
    // Walks the table instead of a fixed list, so a right added there is checked against its own
    // default without touching this test.
    for (const auto& d : EpargnePermissions::table())
        EXPECT_EQ(EpargnePermissions::a(d.key), d.defaut == "oui") << d.key.toStdString();
    // The two deletion rights are also named outright: they must start refused, which the loop
    // alone would not notice if the table's default changed.
    EXPECT_FALSE(EpargnePermissions::peutSupprimerMembre());
    EXPECT_FALSE(EpargnePermissions::a("ec_supprimer_operation"));
    // No value means no filter, so by default the user sees the members of everyone.
    EXPECT_FALSE(EpargnePermissions::filtreMembres().has_value());
    EXPECT_FALSE(EpargnePermissions::mentionPortee().has_value());
}

TEST_F(DroitsEpargneCarte, StoredWordsAreTrimmedAndReadInAnyCase)
{
    struct Cas {
        const char* valeur;
        bool depot;
        bool supprimer;
    };
    // Two rights with opposite defaults are read from the same word. A recognised word gives both
    // the same answer, while "peut-être" leaves each at its default: deposit allowed, deletion
    // refused.
    for (const Cas& c : {Cas{" NON ", false, false}, Cas{"0", false, false}, Cas{"False", false, false}, Cas{"Oui", true, true}, Cas{" 1", true, true},
                         Cas{"TRUE", true, true}, Cas{"peut-être", true, false}, Cas{"", true, false}}) {
        charger({{"ec_depot", c.valeur}, {"ec_supprimer_membre", c.valeur}});
        EXPECT_EQ(EpargnePermissions::peutDeposer(), c.depot) << c.valeur;
        EXPECT_EQ(EpargnePermissions::peutSupprimerMembre(), c.supprimer) << c.valeur;
    }
}

TEST_F(DroitsEpargneCarte, AdminInAnyCaseHoldsEveryRightAndSeesEverything)
{
    // Refusals are stored on purpose, including one for viewing, to show that the role outweighs
    // them.
    charger({{"role", "ADMIN"}, {"email", "a@b.cd"}, {"ec_depot", "non"}, {"ec_voir_tous_membres", "non"}, {"ec_supprimer_operation", "non"}});
    for (const auto& d : EpargnePermissions::table()) EXPECT_TRUE(EpargnePermissions::a(d.key)) << d.key.toStdString();
    EXPECT_FALSE(EpargnePermissions::filtreMembres().has_value());
    EXPECT_FALSE(EpargnePermissions::filtreOperations().has_value());
}

TEST_F(DroitsEpargneCarte, RefusedViewsGiveTheUsersIdentifierAndTheMention)
{
    struct Cas {
        const char* membres;
        const char* operations;
        const char* mention;
    };
    for (const Cas& c : {Cas{"non", "non", "Vue limitée à vos membres et à vos opérations."}, Cas{"non", "oui", "Vue limitée aux membres que vous avez enregistrés."},
                         Cas{"oui", "non", "Vue limitée à vos propres opérations."}}) {
        // Both viewing rights are rewritten at each turn, so no case inherits a refusal from the
        // one before.
        charger({{"email", "a@b.cd"}, {"ec_voir_tous_membres", c.membres}, {"ec_voir_toutes_operations", c.operations}});
        EXPECT_EQ(EpargnePermissions::mentionPortee().value_or(""), QString::fromUtf8(c.mention));
        // "aucun" stands for a missing filter, which keeps "sees everything" distinct from a
        // filter holding the user's identifier.
        EXPECT_EQ(EpargnePermissions::filtreMembres().value_or("aucun"), QString(c.membres) == "non" ? "a@b.cd" : "aucun");
        EXPECT_EQ(EpargnePermissions::filtreOperations().value_or("aucun"), QString(c.operations) == "non" ? "a@b.cd" : "aucun");
    }
}

TEST_F(DroitsEpargneCarte, TheIdentifierIsTheMailElseTheName)
{
    // No e-mail is stored in this first load, so the filter has to fall back on the name.
    charger({{"nom", "Jean"}, {"ec_voir_tous_membres", "non"}});
    EXPECT_EQ(EpargnePermissions::filtreMembres().value_or("aucun"), "Jean");
    charger({{"email", ""}});
    EXPECT_EQ(EpargnePermissions::identifiant(), "");
}

// Without identifier a refused view still restricts: the filter is empty and matches nothing.
TEST_F(DroitsEpargneCarte, ARefusedViewWithoutIdentifierFailsClosed)
{
    charger({{"ec_voir_tous_membres", "non"}});
    // Presence is asserted before the content is read: a missing filter would open the view to
    // everything, the opposite of a refusal, and reading through it would be undefined.
    ASSERT_TRUE(EpargnePermissions::filtreMembres().has_value());
    EXPECT_TRUE(EpargnePermissions::filtreMembres()->isEmpty());
}

// Since a key outside the table is given "oui", a right meant to be refused by default has to be
// listed there with its own default.
TEST_F(DroitsEpargneCarte, DefaultOfAnUnknownKeyIsYes) { EXPECT_EQ(EpargnePermissions::defautDe("cle_inconnue"), "oui"); }
}
