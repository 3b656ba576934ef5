// The suppliers screen in both data modes: duplicates, edits, deletions and the contact links.
#include "../stock/outils_stock_tests.h"
#include "components/feuille_bas.h"
#include "plateforme/canaux.h"
#include "produits/fournisseurs.h"
#include "scripts_stock.h"
#include "services/sqlite_db.h"
#include <QCborMap>
#include <QDialog>
#include <QLabel>

namespace zolt::test {
namespace {

// Tests the suppliers screen against the local table, then against the server alone. ouvrir builds
// the window and waits for the start; ajouter fills the sheet and waits for the saving to end;
// affiches gives what the list shows, while vivants reads the local rows not deleted. Edits,
// deletions and menu entries are called on the screen directly, with an id or a row taken from one
// of those two. Contact links leave through a channel of the shared Canaux instance, which a test
// has to fill itself to see them.
class Fournisseurs : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        // The handler registered by the links test holds a reference to a local list of that test,
        // so it must not stay in the shared instance once the test is over.
        Canaux::instance().retirer(canal::liens);
        AvecStock::TearDown();
    }
    GestionFournisseurs* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* g = new GestionFournisseurs;
        f->nav->push(g);
        EXPECT_TRUE(attendreQue([g] { return g->demarre(); }));
        return g;
    }
    // Opens the add sheet, types the four fields and presses "Enregistrer".
    void ajouter(GestionFournisseurs* g, const QString& nom, const QString& tel, const QString& email = {}, const QString& adresse = {})
    {
        cliquer(g, "ajouter");
        FeuilleBas* s = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleBas>("feuilleAjoutFournisseur")) != nullptr; }));
        saisir(s, "nomFournisseur", nom);
        saisir(s, "telFournisseur", tel);
        saisir(s, "emailFournisseur", email);
        saisir(s, "adresseFournisseur", adresse);
        cliquer(s, "enregistrerFournisseur");
        // Tells only that saving has ended, not that it succeeded. A refusal leaves the sheet
        // open, and the refused cases rely on that.
        ASSERT_TRUE(attendreQue([g] { return !g->enregistrement(); }));
    }
    Lignes vivants() { return bdd().rawQuery("SELECT * FROM fournisseurs WHERE status = '0' ORDER BY id"); }
};

TEST_F(Fournisseurs, LocalAdditionsFollowTheDuplicateRule)
{
    GestionFournisseurs* g = ouvrir();
    EXPECT_TRUE(trouver<QLabel>(g, "aucunFournisseur")->isVisible());
    // The blanks around the name are there on purpose: the row must hold "Brasimba" without them.
    ajouter(g, "  Brasimba ", "0812345678", "ventes@brasimba.cd", "Av. du Port 4");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Fournisseur ajouté avec succès."); }));
    ASSERT_EQ(vivants().size(), 1);
    const QVariantMap l = vivants().first();
    EXPECT_EQ(l.value("nom").toString(), "Brasimba");
    EXPECT_EQ(l.value("idm").toString(), idm);
    EXPECT_EQ(l.value("id_suc").toString(), idsuc);
    EXPECT_EQ(l.value("etat").toString(), "no");
    EXPECT_TRUE(QRegularExpression("^\\d{13}$").match(l.value("iu").toString()).hasMatch());
    EXPECT_EQ(g->affiches().size(), 1);

    struct Cas {
        const char *nom, *tel, *email, *message;
    };
    // Each case collides with the stored supplier on a single field, so the message shows which
    // rule refused it. The telephone is typed with blanks around it to show that it is trimmed
    // before the comparison.
    const Cas refus[] = {
        {"Brasimba", "0999999999", "", "Un fournisseur avec ce nom existe déjà."},
        {"Autre", " 0812345678 ", "", "Un fournisseur avec ce téléphone existe déjà."},
        {"Autre", "0999999999", "ventes@brasimba.cd", "Un fournisseur avec cet email existe déjà."},
    };
    for (const auto& c : refus) {
        ajouter(g, c.nom, c.tel, c.email);
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(c.message); })) << c.message;
        EXPECT_TRUE(f->superpose<FeuilleBas>("feuilleAjoutFournisseur")) << "la feuille reste ouverte";
        EXPECT_EQ(vivants().size(), 1) << c.message;
    }
    // The same name in other letters, and any number of suppliers without e-mail, pass.
    ajouter(g, "BRASIMBA", "0811111111");
    ajouter(g, "Sans courriel", "0822222222");
    // One supplier plus these two. "BRASIMBA" differs by case, and an empty e-mail is not treated
    // as a duplicate of another empty one.
    EXPECT_EQ(vivants().size(), 3);

    // Edit without change: its own row does not collide.
    g->_updateClient(l.value("id").toLongLong(), "ventes@brasimba.cd", "0812345678", "Brasimba", "Av. du Port 4");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Fournisseur mis à jour."); }));
    // Edit onto another supplier's telephone is refused.
    g->_updateClient(l.value("id").toLongLong(), "", "0811111111", "Brasimba", "");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Un fournisseur avec ce téléphone existe déjà."); }));
    // The refused edit must leave the row as it was, including the e-mail and address that were
    // passed empty; the telephone is taken as the witness.
    EXPECT_EQ(bdd().rawQuery("SELECT tel FROM fournisseurs WHERE id = ?", {l.value("id")}).value(0).value("tel").toString(), "0812345678");

    // Search by a part of the telephone.
    saisir(g, "champRecherche", "2222");
    ASSERT_EQ(g->affiches().size(), 1);
    EXPECT_EQ(g->affiches().first().value("nom").toString(), "Sans courriel");
    saisir(g, "champRecherche", "");

    // Deletion keeps the row, and its name may be used again.
    g->_deleteClient(l.value("id").toLongLong(), "Brasimba");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppression")) != nullptr; }));
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Fournisseur supprimé."); }));
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM fournisseurs WHERE id = ?", {l.value("id")}).value(0).value("status").toString(), "1");
    // Same name and telephone as the deleted row, so the duplicate rule looks at live rows only.
    // Three suppliers, less one, plus one, makes three again.
    ajouter(g, "Brasimba", "0812345678");
    EXPECT_EQ(vivants().size(), 3);
    photo(f->fenetre.get(), "fournisseurs_1366");
    ouvrir(420);
    photo(f->fenetre.get(), "fournisseurs_420");
}

TEST_F(Fournisseurs, RequiredFieldsAndMissingBranch)
{
    GestionFournisseurs* g = ouvrir();
    ajouter(g, "Brasimba", "");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Le nom et le téléphone sont obligatoires."); }));
    EXPECT_TRUE(vivants().isEmpty());

    // A live supplier of this branch is stored first, so the empty list that follows comes from
    // the missing branch and not from an empty table.
    bdd().insert("fournisseurs", {{"nom", "Brasimba"}, {"tel", "1"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}});
    prefs().remove("idsuc");
    g = ouvrir();
    EXPECT_TRUE(g->affiches().isEmpty());
    EXPECT_TRUE(trouver<QLabel>(g, "aucunFournisseur")->isVisible());
}

// Only the telephone's digits reach the call and chat links: a number typed with blanks, dashes or
// brackets must not become a broken or different address.
TEST_F(Fournisseurs, ContactLinksCarryTheDigitsOnly)
{
    struct Cas {
        const char *tel, *appel, *whatsapp;
    };
    // A leading plus is kept for the call and dropped for the chat: "+243 81 234 5678" gives
    // tel:+243812345678 but wa.me/243812345678. A number typed without a plus keeps its leading 0,
    // as no country code is added.
    const Cas cas[] = {
        {"+243 81 234 5678", "tel:+243812345678", "https://wa.me/243812345678"},
        {"(081) 234-56.78", "tel:0812345678", "https://wa.me/0812345678"},
        {"0812345678#*", "tel:0812345678", "https://wa.me/0812345678"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(GestionFournisseurs::lienAppel(c.tel), c.appel);
        EXPECT_EQ(GestionFournisseurs::lienWhatsApp(c.tel), c.whatsapp);
    }

    bdd().insert("fournisseurs", {{"nom", "Brasimba"}, {"tel", "+243 81 234 5678"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}});
    GestionFournisseurs* g = ouvrir();
    ASSERT_EQ(g->affiches().size(), 1);
    // No URL opener: the failure says so.
    g->_handlePopupMenu("Appeler", g->affiches().first());
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Impossible d'ouvrir l'application de téléphonie."); }));
    g->_handlePopupMenu("Envoyer message WhatsApp", g->affiches().first());
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Impossible d'ouvrir WhatsApp."); }));
    QStringList ouverts;
    // Stands in for the platform's opener: it notes the address and answers with success, so no
    // application is started.
    Canaux::instance().enregistrer(canal::liens, gestionnaireCbor([&ouverts](const QString&, const QCborValue& a) {
        ouverts << a[QStringLiteral("url")].toString();
        return ReponseCanal::succes(true);
    }));
    g->_handlePopupMenu("Appeler", g->affiches().first());
    g->_handlePopupMenu("Envoyer message WhatsApp", g->affiches().first());
    // Compared without waiting, so both links must have reached the handler by the time each menu
    // call returns. The order of the list is the order of the calls.
    EXPECT_EQ(ouverts, QStringList({"tel:+243812345678", "https://wa.me/243812345678"}));

    g->_handlePopupMenu("Voir détail", g->affiches().first());
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("detailFournisseur")) != nullptr; }));
    // The detail shows the telephone as it was typed, not reduced to digits. A missing address is
    // replaced by a text, a missing e-mail leaves its line blank.
    EXPECT_EQ(trouver<QLabel>(d, "texteDetail")->text(), "Nom : Brasimba\nTéléphone : +243 81 234 5678\nEmail : \nAdresse : Non renseignée");
    cliquer(d, "fermer");
}

TEST_F(Fournisseurs, OnlineModeWorksOnTheServerOnly)
{
    prefs().setString("internet_only", "oui");
    // With the table gone, any local write would have to create it again, which the last check of
    // this test would notice.
    bdd().execute("DROP TABLE IF EXISTS fournisseurs");
    GestionFournisseurs* g = ouvrir();
    ajouter(g, "Brasimba", "0812345678", "", "Kinshasa");
    ASSERT_TRUE(attendreQue([&] { return g->affiches().size() == 1; }));
    auto& srv = demo::stock::base(serveur());
    EXPECT_EQ(srv.scalaire("SELECT nom FROM srv_fournisseurs WHERE idm = ?", {idm}).toString(), "Brasimba");
    // The server's own refusal reaches the user.
    ajouter(g, "Brasimba", "0999999999");
    // Online the server's text arrives behind "Erreur: ", whereas the local mode shows the bare
    // sentence.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Un fournisseur avec ce nom existe déjà."); }));
    // Online the rows shown carry the server's id, and the query after the edit finds the row by
    // it.
    const qint64 id = g->affiches().first().value("id").toLongLong();
    g->_updateClient(id, "", "0812345678", "Brasimba SA", "Kinshasa");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Fournisseur mis à jour."); }));
    EXPECT_EQ(srv.scalaire("SELECT nom FROM srv_fournisseurs WHERE id = ?", {id}).toString(), "Brasimba SA");
    g->_deleteClient(id, "Brasimba SA");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppression")) != nullptr; }));
    cliquer(d, "oui");
    // Waits for the end of saving as well as for the empty list, so that no request is still
    // running when the local table is checked.
    ASSERT_TRUE(attendreQue([g] { return g->affiches().isEmpty() && !g->enregistrement(); }));
    EXPECT_FALSE(bdd().db().tableExiste("fournisseurs")) << "le mode en ligne ne touche pas la table locale";
}
}
}
