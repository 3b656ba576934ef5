// The categories and cash-desk labels a computer gets right after a sign-in.
#include "pilotage_ecrans.h"
#include "scripts_comptes.h"
#include "scripts_sync.h"
#include "comptes/amorcage_references.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QJsonArray>

namespace zolt::test {
namespace {

// Filled by noter, which is passed as a plain function and so has no object to write to. The list
// lasts as long as the program, hence the clear before a test reads it.
QList<bool>& etats()
{
    static QList<bool> e;
    return e;
}
void noter(QWidget*, bool actif) { etats().append(actif); }

class Amorcage : public ZoltTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the database is opened. "111" and "7" are the idm
        // and id_suc that the rows written in these tests carry.
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "111");
        prefs().setString("idsuc", "7");
    }
    void categories(const QJsonArray& liste)
    {
        // The forced answer replaces the server's own script for this path. Tests that need the
        // script's real merging must not call this helper.
        serveur().forcer("/zolt/mob/recuperer_categories.php", demo::Reponse::json({{"status", "success"}, {"categories", liste}}));
    }
};

TEST_F(Amorcage, CategoriesParMarchand)
{
    // Two categories share one name under different idm values, both inserted without an iu. The
    // one of 111 must take the server's key and status, and the one of 222 must keep "AUTRE": a
    // match on the name alone would change both.
    bdd().execute("INSERT INTO categories (categorie, idm, id_enligne, status, etat) VALUES ('Boissons', '111', 'ANCIEN', '0', 'ok')");
    bdd().execute("INSERT INTO categories (categorie, idm, id_enligne, status, etat) VALUES ('Boissons', '222', 'AUTRE', '0', 'ok')");
    categories({QJsonObject{{"iu", "CAT-B"}, {"status", "1"}, {"categorie", "Boissons"}, {"idm", "111"}},
                QJsonObject{{"iu", "CAT-S"}, {"status", "0"}, {"categorie", "Savons"}, {"idm", "111"}}});
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    etats().clear();
    attendre(AmorcageReferences::synchroniserCategories(ecran, &noter));
    // The callback is called exactly twice, on at the start and off at the end; a missing false
    // would leave the caller marked as busy.
    EXPECT_EQ(etats(), (QList<bool>{true, false}));
    const auto b = bdd().rawQuery("SELECT * FROM categories WHERE categorie = 'Boissons' AND idm = '111'").first();
    EXPECT_EQ(b.value("id_enligne").toString(), "CAT-B");
    EXPECT_EQ(b.value("status").toString(), "1");
    // The server's category, written as sent: it never goes back up.
    EXPECT_EQ(b.value("etat").toString(), "ok");
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM categories WHERE categorie = 'Savons'").first().value("etat").toString(), "ok");
    EXPECT_EQ(bdd().rawQuery("SELECT id_enligne FROM categories WHERE idm = '222'").first().value("id_enligne").toString(), "AUTRE");
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM categories WHERE categorie = 'Savons'").size(), 1);
    EXPECT_TRUE(f.messages().contains("Synchronisation terminée avec succès !"));
}

// The categories are found by their key, never by the name a user may change: one renamed on
// another device takes the new name here, one renamed or deleted here and not sent yet keeps its
// change, and a name met under another key is another category. The sign-in's script serves the
// categories the account was made with and those the other devices' background uploads stored,
// one copy per key, the later one.
TEST_F(Amorcage, CategoriesRenommeesDesDeuxCotesTrouveesParLeurCle)
{
    const QJsonObject compte = demo::comptes::creer(
        serveur(), {{"nom", "Kasa"}, {"entreprise", "Kin Shop"}, {"email", "kasa@zolt.test"}, {"telephone", "0990000000"}, {"secteur", "PME"}}, "mdp-kasa");
    const QString idm = compte.value("idm").toString();
    ASSERT_FALSE(idm.isEmpty());
    prefs().setString("idm", idm);
    // The first sign-in brings the account's own category.
    attendre(AmorcageReferences::synchroniserCategories(nullptr));
    const Lignes divers = bdd().rawQuery("SELECT iu, etat FROM categories WHERE categorie = 'Divers' AND idm = ?", {idm});
    ASSERT_EQ(divers.size(), 1);
    // The server chose this key, so the test reads it back rather than assuming it, and uses it
    // below to send a renamed copy of the same category.
    const QString cleDivers = divers.first().value("iu").toString();
    ASSERT_FALSE(cleDivers.isEmpty());
    EXPECT_EQ(divers.first().value("etat").toString(), "ok");

    // Writes rows as if already in step with the server: the same key in iu and id_enligne, and
    // etat 'ok'.
    const auto ajouter = [&](const char* iu, const char* nom, const char* status) {
        bdd().execute("INSERT INTO categories (categorie, idm, iu, id_enligne, status, etat) VALUES (?, ?, ?, ?, ?, 'ok')", {nom, idm, iu, iu, status});
    };
    ajouter("K1", "Boissons", "0");
    ajouter("K2", "Savons", "0");
    ajouter("K3", "Farines", "0");
    // Two changes made here and not sent yet. Each update names a single column, yet both rows are
    // expected at etat 'no' below; that mark is what protects them from the server's copy, where
    // an 'ok' row such as K1 gives way.
    ASSERT_EQ(bdd().update("categories", {{"categorie", "Savons ici"}}, "iu = 'K2'"), 1);
    ASSERT_EQ(bdd().update("categories", {{"status", "1"}}, "iu = 'K3'"), 1);
    // What the other devices' background uploads left on the server, « Divers » renamed among them.
    const auto envoyee = [&](const QString& iu, const QString& nom) {
        // The uploaded copies carry etat 'no', the sender's own mark. K1 and K4 must still be 'ok'
        // here afterwards, so that field is not taken over from the server.
        return QJsonObject{{"iu", iu}, {"id_enligne", iu}, {"status", "0"}, {"categorie", nom}, {"idm", idm}, {"etat", "no"}};
    };
    // One case per key. K1 was renamed elsewhere, K2 was renamed on both sides, and K3 was deleted
    // here while the server still has it. K4 is new but bears the name K2 was given here, and the
    // last is a second copy of a key the account already had.
    demo::stockerLignes(serveur(), "categories", idm,
                        {envoyee("K1", QString::fromUtf8("Boissons fraîches")), envoyee("K2", "Savons du serveur"), envoyee("K3", "Farines"),
                         envoyee("K4", "Savons ici"), envoyee(cleDivers, QString::fromUtf8("Divers renommé"))});
    attendre(AmorcageReferences::synchroniserCategories(nullptr));
    const auto cat = [](const QString& iu) { return bdd().rawQuery("SELECT * FROM categories WHERE iu = ?", {iu}); };
    for (const QString& iu : {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("K4"), cleDivers})
        ASSERT_EQ(cat(iu).size(), 1) << iu.toStdString();
    EXPECT_EQ(cat("K1").first().value("categorie").toString(), QString::fromUtf8("Boissons fraîches"));
    EXPECT_EQ(cat("K1").first().value("etat").toString(), "ok");
    // The local name wins over "Savons du serveur" because it has not been sent yet, and etat
    // stays 'no' so that it still goes up.
    EXPECT_EQ(cat("K2").first().value("categorie").toString(), "Savons ici");
    EXPECT_EQ(cat("K2").first().value("etat").toString(), "no");
    // The server's status "0" does not bring the category back.
    EXPECT_EQ(cat("K3").first().value("status").toString(), "1");
    EXPECT_EQ(cat("K3").first().value("etat").toString(), "no");
    EXPECT_EQ(cat("K4").first().value("etat").toString(), "ok");
    EXPECT_EQ(cat(cleDivers).first().value("categorie").toString(), QString::fromUtf8("Divers renommé")) << "the later copy of the key";
    // Five rows for five keys: the account's own category and K1 to K4. Matching by name would
    // have merged K4 into K2, as both are called "Savons ici", and left four.
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM categories WHERE idm = ?", {idm}).size(), 5);
}

TEST_F(Amorcage, ReponsesParticulieres)
{
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    // Three answers that must not be confused: a success with an empty list is still a finished
    // synchronisation, a status of "error" is reported as nothing to synchronise, and an HTTP 500
    // as a server error.
    categories({});
    attendre(AmorcageReferences::synchroniserCategories(ecran));
    EXPECT_TRUE(f.messages().contains("Synchronisation terminée avec succès !"));
    serveur().forcer("/zolt/mob/recuperer_categories.php", demo::Reponse::json({{"status", "error"}}));
    attendre(AmorcageReferences::synchroniserCategories(ecran));
    EXPECT_TRUE(f.messages().contains("Aucune donnée à synchroniser."));
    serveur().forcer("/zolt/mob/recuperer_categories.php", demo::Reponse::erreur("x", 500));
    attendre(AmorcageReferences::synchroniserCategories(ecran));
    EXPECT_TRUE(f.messages().contains("Erreur serveur"));

    prefs().remove("idm");
    // Without an idm, both functions must stop before the network, so the number of requests
    // received has to stay the same.
    const int avant = int(serveur().requetes().size());
    attendre(AmorcageReferences::synchroniserCategories(ecran));
    attendre(AmorcageReferences::synchroniserCategoriesLibelles(ecran));
    EXPECT_EQ(int(serveur().requetes().size()), avant);
    // One message from each of the two calls; they stay visible together, so the count shows that
    // neither stopped silently.
    EXPECT_EQ(f.messages().count("Erreur : ID utilisateur manquant !"), 2);
}

TEST_F(Amorcage, LibellesSeulementAjoutes)
{
    // The same label exists on both sides under different keys, and the server's copy also has
    // another status. The local row must keep "LOCAL", where a category would have been updated;
    // "Loyer", unknown here, is added.
    bdd().execute("INSERT INTO libelle_caisse (libelle, idm, id_suc, status, iu) VALUES ('Retrait', '111', '7', '0', 'LOCAL')");
    serveur().forcer("/zolt/mob/recuperer_categories100.php",
                     demo::Reponse::json({{"status", "success"},
                                          {"libelles", QJsonArray{QJsonObject{{"libelle", "Retrait"}, {"idm", "111"}, {"id_suc", "7"}, {"iu", "SRV"}, {"status", "1"}},
                                                                  QJsonObject{{"libelle", "Loyer"}, {"idm", "111"}, {"id_suc", "7"}, {"iu", "SRV2"}, {"status", "0"}}}}}));
    // Unlike a missing idm, a missing idsuc does not stop the run: the request still leaves.
    prefs().remove("idsuc");
    // No screen is given, so the work must not depend on having one to show messages on.
    attendre(AmorcageReferences::synchroniserCategoriesLibelles(nullptr));
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/recuperer_categories100.php").last().champ("idsuc"), "");
    const auto retrait = bdd().rawQuery("SELECT * FROM libelle_caisse WHERE libelle = 'Retrait'");
    ASSERT_EQ(retrait.size(), 1);
    EXPECT_EQ(retrait.first().value("iu").toString(), "LOCAL");
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM libelle_caisse WHERE libelle = 'Loyer' AND iu = 'SRV2'").size(), 1);
}

TEST_F(Amorcage, VarianteDeLInscription)
{
    bdd().execute("INSERT INTO categories (categorie, idm, id_enligne, status) VALUES ('Boissons', '111', 'ANCIEN', '0')");
    categories({QJsonObject{{"id", 31}, {"iu", "CAT-B"}, {"status", "1"}, {"categorie", "Boissons"}, {"idm", "111"}},
                QJsonObject{{"id", 32}, {"iu", "CAT-S"}, {"status", "1"}, {"categorie", "Savons"}, {"idm", "111"}}});
    // In this variant id_enligne comes from the server's numeric id, not from iu: "Boissons" goes
    // from "ANCIEN" to "31", and "CAT-B" is not used there. The status sent, "1", is dropped for
    // the updated row as for the inserted one.
    attendre(AmorcageReferences::synchroniserCategories(nullptr, nullptr, AmorcageReferences::Variante::Inscription));
    const auto b = bdd().rawQuery("SELECT * FROM categories WHERE categorie = 'Boissons'").first();
    EXPECT_EQ(b.value("id_enligne").toString(), "31");
    EXPECT_EQ(b.value("status").toString(), "0");   // the registration leaves the status alone
    const auto s = bdd().rawQuery("SELECT * FROM categories WHERE categorie = 'Savons'").first();
    EXPECT_EQ(s.value("id_enligne").toString(), "32");
    EXPECT_EQ(s.value("status").toString(), "0");   // the table's default
}
}
}
