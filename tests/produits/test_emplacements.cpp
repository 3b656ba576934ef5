// The storage locations screen: local additions sent at once, deletions, sending and fetching,
// and the online mode.
#include "../stock/outils_stock_tests.h"
#include "components/feuille_bas.h"
#include "produits/emplacement_page.h"
#include "scripts_produits.h"
#include "scripts_stock.h"
#include "services/sqlite_db.h"
#include <QLabel>
#include <QListView>

namespace zolt::test {
namespace {

// Exercises the storage locations screen with the local table and the demo server's table side by
// side, so that a test can tell what was written where. ouvrir builds the window and waits until
// the screen has started; ajouter goes through the sheet; locales and serveurLignes then read both
// sides. Deletion marks a row with status 1 and keeps it, which lets a later sending carry it to
// the server. Preferences and rows that the screen must find at the start are set before ouvrir.
class Emplacements : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        AvecStock::SetUp();
        serveur().garderRequetes(50);
    }
    void TearDown() override
    {
        f.reset();
        AvecStock::TearDown();
    }
    EmplacementPage* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new EmplacementPage;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->demarre(); }));
        return e;
    }
    // Returns once neither an addition nor a transfer is running, whatever the outcome. It does
    // not wait for the sheet to close, since a refused code leaves it open; callers check the
    // message or the rows.
    void ajouter(EmplacementPage* e, const QString& code)
    {
        cliquer(e, "ajouter");
        FeuilleBas* s = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleBas>("feuilleAjoutEmplacement")) != nullptr; }));
        saisir(s, "codeEmplacement", code);
        cliquer(s, "ajouterEmplacement");
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
    }
    // Unfiltered: rows with status 1 and rows of other branches are included, unlike in the list
    // the screen shows.
    Lignes locales() { return bdd().rawQuery("SELECT * FROM emplacement_produits ORDER BY id"); }
    Lignes serveurLignes() { return demo::produits::base(serveur()).query("SELECT * FROM srv_emplacements ORDER BY id"); }
};

TEST_F(Emplacements, LocalAdditionIsSentAndDeletionTravelsWithTheNextSending)
{
    EmplacementPage* e = ouvrir();
    EXPECT_TRUE(trouver<QLabel>(e, "aucunEmplacement")->isVisible());
    // Blanks alone count as no code, and further down " A1 " is stored as "A1".
    ajouter(e, "   ");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez entrer un code"); }));
    EXPECT_TRUE(locales().isEmpty());

    ajouter(e, " A1 ");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Emplacement ajouté avec succès"); }));
    ASSERT_EQ(locales().size(), 1);
    EXPECT_EQ(locales()[0].value("code").toString(), "A1");
    EXPECT_TRUE(QRegularExpression("^\\d{13}$").match(locales()[0].value("iu").toString()).hasMatch());
    EXPECT_TRUE(f->aAffiche("Emplacements synchronisés en ligne avec succès !"));
    ASSERT_EQ(serveurLignes().size(), 1);
    EXPECT_EQ(serveurLignes()[0].value("code").toString(), "A1");

    ajouter(e, "A1");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Exception: Cet emplacement existe déjà"); }));
    EXPECT_TRUE(f->superpose<FeuilleBas>("feuilleAjoutEmplacement")) << "la feuille reste ouverte";
    // Codes are compared with their letter case, so "a1" is accepted beside "A1".
    ajouter(e, "a1");
    // The same code in another branch is another location.
    bdd().insert("emplacement_produits", {{"code", "B2"}, {"idm", idm}, {"id_suc", "999"}, {"iu", "1"}, {"status", "0"}});
    ajouter(e, "B2");
    // A1, a1 and this branch's B2. The B2 of branch 999 neither blocks the addition nor appears in
    // the list.
    ASSERT_EQ(e->lignes().size(), 3);
    photo(f->fenetre.get(), "emplacements_1366");

    // Relies on A1 being the first line shown: the id decides which row is deleted, and the server
    // checks below look for A1.
    const qint64 id = e->lignes().first().value("id").toLongLong();
    e->_deleteEmplacement(id, "A1");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Emplacement supprimé"); }));
    EXPECT_EQ(e->lignes().size(), 2);
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM emplacement_produits WHERE id = ?", {id}).value(0).value("status").toString(), "1");
    EXPECT_EQ(demo::produits::base(serveur()).scalaire("SELECT status FROM srv_emplacements WHERE code = 'A1'").toString(), "0")
        << "la suppression locale part avec l'envoi suivant";
    entreeMenu(e, "menuEmplacements", "Exporter");
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(demo::produits::base(serveur()).scalaire("SELECT status FROM srv_emplacements WHERE code = 'A1'").toString(), "1");
    const auto envoi = serveur().requetesVers("/zolt/mob/sync_emplacements.php").last();
    EXPECT_EQ(envoi.champ("id_suc"), idsuc);
    // The local table has four rows at this point. A1 (deleted), a1 and B2 are sent; the row of
    // branch 999 stays behind.
    EXPECT_EQ(QJsonDocument::fromJson(envoi.champ("emplacements").toUtf8()).array().size(), 3) << "supprimés compris, pas l'autre succursale";
    ouvrir(420);
    photo(f->fenetre.get(), "emplacements_420");
}

TEST_F(Emplacements, SendingFailuresAreShown)
{
    EmplacementPage* e = ouvrir();
    // An empty table is reported as an error, not as a successful sending of nothing.
    e->envoiEmplacements();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Exception: Aucun emplacement à synchroniser !"); }));
    bdd().insert("emplacement_produits", {{"code", "A1"}, {"idm", idm}, {"id_suc", idsuc}, {"iu", "1"}, {"status", "0"}});
    // With status 500 the user gets a general message and the reply's own text, "Panne", is not
    // the one expected. The next case, an error without that status, must show the server's text.
    serveur().forcer("/zolt/mob/sync_emplacements.php", demo::Reponse::erreur("Panne", 500));
    e->envoiEmplacements();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Exception: Erreur serveur"); }));
    serveur().forcer("/zolt/mob/sync_emplacements.php", demo::Reponse::erreur("Liste refusée"));
    e->envoiEmplacements();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Liste refusée"); }));
    // The flag has to come down after a failure too, or every later wait on it would time out.
    EXPECT_FALSE(e->chargement());
}

TEST_F(Emplacements, FetchingUpdatesKnownCodesAndAddsNewOnes)
{
    bdd().insert("emplacement_produits", {{"code", "A1"}, {"idm", idm}, {"id_suc", idsuc}, {"iu", "ancien"}, {"status", "0"}});
    auto& srv = demo::produits::base(serveur());
    // A1 is known locally under another iu and is deleted on the server; C3 is new. Rows are
    // matched by code, so the local A1 takes iu 111 and status 1. That leaves two rows in the
    // table but only C3 on screen.
    srv.execute("INSERT INTO srv_emplacements (code, idm, id_suc, iu, status) VALUES ('A1', ?, ?, '111', '1'), ('C3', ?, ?, '333', '0')",
                {idm, idsuc, idm, idsuc});
    EmplacementPage* e = ouvrir();
    entreeMenu(e, "menuEmplacements", "Importer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Emplacements importés avec succès!"); }));
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    const Lignes l = locales();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("iu").toString(), "111");
    EXPECT_EQ(l[0].value("status").toString(), "1");
    EXPECT_EQ(l[1].value("code").toString(), "C3");
    ASSERT_EQ(e->lignes().size(), 1);
    EXPECT_EQ(e->lignes()[0].value("code").toString(), "C3");
}

TEST_F(Emplacements, WithoutBranchNothingLoadsAndNothingIsAdded)
{
    // Removed before the screen opens, so that its first load already runs without a branch.
    prefs().remove("idsuc");
    EmplacementPage* e = ouvrir();
    EXPECT_TRUE(trouver<QLabel>(e, "aucunEmplacement")->isVisible());
    ajouter(e, "A1");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Identifiants manquants"); }));
    EXPECT_TRUE(locales().isEmpty());
}

TEST_F(Emplacements, OnlineModeUsesTheLocationsScript)
{
    prefs().setString("internet_only", "oui");
    EmplacementPage* e = ouvrir();
    ajouter(e, "R1");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Emplacement ajouté avec succès"); }));
    ASSERT_EQ(e->lignes().size(), 1);
    // The addition went to the server alone; online, nothing is copied into the local table.
    EXPECT_TRUE(locales().isEmpty());
    ajouter(e, "R1");
    // Online the refusal is shown without the "Exception: " that the local mode puts in front of
    // the same text.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Cet emplacement existe déjà"); }));
    e->_deleteEmplacement(e->lignes()[0].value("id").toLongLong(), "R1");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Emplacement supprimé"); }));
    EXPECT_TRUE(e->lignes().isEmpty());
    // The server keeps the row and only changes its status, as the local mode does.
    EXPECT_EQ(serveurLignes().value(0).value("status").toString(), "1");
}
}
}
