// The data reset: the administrator's password, the check of unsent rows, the purge key kept in
// the credential store, the server's consent before anything local changes, and one transaction
// per action.
#include "components/barre_message.h"
#include "import_export/restaurer_page.h"
#include "navigateur_de_test.h"
#include "outils_import.h"
#include "plateforme/secrets.h"
#include "services/mot_de_passe.h"
#include "synchronisation/cles_serveur_dialog.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

using namespace zolt;
using namespace zolt::test;

namespace {
// Drives the data reset page against the demo server, from the password dialog to the rows left on
// both sides. The fixture gives server and credential store the same purge key, then adds two
// accounts, one product and matching server rows. A test clicks an action through the dialog
// helper, waits for a message or a refusal, then compares the scripts posted with the local and
// server rows. The actions run asynchronously, so a result is read only after a wait on the
// condition that announces it.
const QString cle = QStringLiteral("AB12-CD34-EF56-GH78X");

class Restaurer : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        demo::definirClePurge(serveur(), cle);
        // Stored under the name the key dialog publishes. The value equals the server's, so purges
        // are accepted until a test changes the server's key.
        ASSERT_TRUE(attendre(Secrets::ecrire(QString::fromLatin1(ClesServeurDialog::secretClePurge), cle)));
        // Passwords are stored hashed. The second account has a valid password too, which lets a
        // test separate a wrong role from a wrong password.
        bdd().insert("login", {{"email", "admin@b.cd"}, {"role", "Admin"}, {"mdp", MotDePasse::hacher("secret1")}, {"idm", "M1"}});
        bdd().insert("login", {{"email", "caisse@b.cd"}, {"role", "Caissier"}, {"mdp", MotDePasse::hacher("caisse1")}, {"idm", "M1"}});
        // The totals agree with the quantity, 7 x 4 = 28 and 7 x 6 = 42, and none is zero, so a
        // reset of any of them shows.
        bdd().insert("produits", {{"barcode", "123"}, {"produit", "Savon"}, {"pa", 4}, {"pv", 6}, {"qte", 7}, {"tot_pa", 28}, {"tot_pv", 42},
                                  {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "ok"}, {"nature", "Produit"}});
        // One row per table on the server: a purge that touches only the sales must bring this
        // table to 0 and leave the products at 1.
        demo::stockerLignes(serveur(), "ventes", "M1", {QJsonObject{{"iu", "SV1"}, {"barcode", "123"}, {"id_suc", "S1"}}});
        demo::stockerLignes(serveur(), "produits", "M1", {QJsonObject{{"iu", "SP1"}, {"barcode", "123"}, {"qte", 7}, {"id_suc", "S1"}}});
        fenetre = std::make_unique<Fenetre>();
        page = new RestaurerPage;
        fenetre->nav->push(page);
    }
    void TearDown() override
    {
        // Lets a running action finish before the window and the base fixture go. A page already
        // destroyed counts as idle, since the QPointer is then null.
        attendreQue([&] { return !page || !page->occupe(); });
        supprimerDialoguesOuverts();
        fenetre.reset();
        ImportTest::TearDown();
    }
    // Adds a sale of the fixture's product. The flag decides whether the check before a purge
    // counts it: "no" is a row still to be sent.
    void vente(const QString& iu, const QString& etat)
    {
        bdd().insert("ventes", {{"iu", iu}, {"barcode", "123"}, {"qte", 1}, {"pv", 6}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", etat}, {"status", "0"}});
    }
    // Opens the action's dialog, types the password and confirms.
    QDialog* confirmer(const QString& bouton, const QString& mdp)
    {
        cliquer(page, bouton);
        QDialog* d = nullptr;
        attendreQue([&] { return (d = dialogue<QDialog>("confirmationPurge")) != nullptr; });
        // Null when the dialog did not appear within the wait, so a caller must check before using
        // the result.
        if (!d) return nullptr;
        trouver<QLineEdit>(d, "motDePasseAdmin")->setText(mdp);
        cliquer(d, "confirmerPurge");
        return d;
    }
    QStringList scripts()
    {
        QStringList r;
        // Keeps the file name of the reset requests alone: "/zolt/mob/restaurerstock.php" gives
        // "restaurerstock.php". The list grows over the whole test, so a test with several runs
        // compares with an earlier count.
        for (const auto& q : serveur().requetes())
            if (q.chemin.contains("/restaurer")) r << q.chemin.section('/', -1);
        return r;
    }
    // Matches the beginning of a message, for errors whose end varies. With no second argument the
    // beginning alone decides, because any string contains the empty one.
    bool afficheDebut(const QString& debut, const QString& contenu = {}) const
    {
        for (const auto& m : fenetre->messages())
            if (m.startsWith(debut) && m.contains(contenu)) return true;
        return false;
    }
    std::unique_ptr<Fenetre> fenetre;
    // Guarded because the page is handed to the window's navigation and may be destroyed before
    // the fixture is.
    QPointer<RestaurerPage> page;
};
}

TEST_F(Restaurer, TheTitleBarShowsTheTitleAndTheProductsLogo)
{
    // Lets pending layout and show events run, otherwise the geometries read below would not be
    // settled.
    QCoreApplication::processEvents();
    auto* titre = trouver<QLabel>(page, "titre");
    auto* logo = page->findChild<QWidget*>("logoProduit");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(titre->text(), QStringLiteral("Réinitialisation"));
    EXPECT_TRUE(logo->isVisible());
    // In the bar, after the title, within the window.
    EXPECT_GT(logo->geometry().left(), titre->geometry().left());
    EXPECT_TRUE(page->rect().contains(logo->geometry()));
    // The two heights may differ, so the centres are compared, with 8 pixels of tolerance.
    EXPECT_LE(std::abs(logo->geometry().center().y() - titre->geometry().center().y()), 8);
    // Saves a picture only when the variable is set; its value is the folder.
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) fenetre->fenetre->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/reinitialisation.png");
}

TEST_F(Restaurer, AnEmptyPasswordOrOneThatIsNoAdministratorsSendsNothing)
{
    // The empty password is refused inside the dialog during the click itself, hence no wait
    // before the label is read and the page found idle.
    QDialog* d = confirmer("supprimerVentes", "");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(trouver<QLabel>(d, "erreurMotDePasse")->isVisible());
    EXPECT_FALSE(page->occupe());
    // Closed first, so that the next search by name finds the new dialog and not this one.
    d->reject();
    // This is the cashier's correct password: only the role makes it fail.
    confirmer("supprimerVentes", "caisse1");
    ASSERT_TRUE(attendreQue([&] { return fenetre->aAffiche("Mot de passe incorrect ou vous n'êtes pas administrateur"); }));
    EXPECT_TRUE(scripts().isEmpty());
    EXPECT_EQ(lignes("produits"), 1);
}

TEST_F(Restaurer, UnsentRowsForbidTheSalesPurgeAndAreCountedPerTable)
{
    // Of these four sales only the two marked "no" count. With the journal row below that makes 2
    // + 1 = 3; sent and rejected rows do not hold a purge back.
    vente("L1", "no");
    vente("L2", "no");
    vente("L3", "ok");
    vente("L4", "rejete");
    bdd().insert("journaliers", {{"iu", "J1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"montant", 5}});
    confirmer("supprimerVentes", "secret1");
    QDialog* refus = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (refus = dialogue<QDialog>("purgeImpossible")) != nullptr; }));
    const QString texte = trouver<QLabel>(refus, "texteNonEnvoyes")->text();
    EXPECT_TRUE(texte.startsWith("3 ligne(s) n'ont pas encore été envoyées au serveur (2 dans ventes, 1 dans journaliers)")) << texte.toStdString();
    EXPECT_TRUE(page->occupe()) << "the action waits for the refusal to be read";
    cliquer(refus, "okNonEnvoyes");
    ASSERT_TRUE(attendreQue([&] { return !page->occupe(); }));
    // The refusal comes before any request, so the server keeps its rows as well.
    EXPECT_TRUE(scripts().isEmpty());
    EXPECT_EQ(lignes("ventes"), 4);
}

TEST_F(Restaurer, TheCustomersPurgeChecksCustomersAndJournalRowsFirst)
{
    // A single unsent customer is enough to hold this purge back, and the customer must still be
    // there after the refusal is closed.
    bdd().insert("clients", {{"iu", "C1"}, {"nom", "Amani"}, {"idm", "M1"}, {"etat", "no"}});
    confirmer("supprimerClients", "secret1");
    QDialog* refus = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (refus = dialogue<QDialog>("purgeImpossible")) != nullptr; }));
    EXPECT_TRUE(trouver<QLabel>(refus, "texteNonEnvoyes")->text().contains("1 dans clients"));
    cliquer(refus, "okNonEnvoyes");
    ASSERT_TRUE(attendreQue([&] { return !page->occupe(); }));
    EXPECT_TRUE(scripts().isEmpty());
    EXPECT_EQ(lignes("clients"), 1);
}

TEST_F(Restaurer, TheStockResetPostsItsOwnScriptWithOnlyMerchantAndKey)
{
    confirmer("reinitialiserStock", "secret1");
    ASSERT_TRUE(attendreQue([&] { return fenetre->aAffiche("Quantités des produits réinitialisées avec succès!"); }));
    EXPECT_EQ(scripts(), QStringList{"restaurerstock.php"});
    const auto q = serveur().requetesVers("/zolt/mob/restaurerstock.php").value(0);
    // The comparison is on the whole set of fields: one more field sent would fail it.
    EXPECT_EQ(q.champs.keys(), (QStringList{"cle", "idm"}));
    EXPECT_EQ(q.champ("cle"), cle);
    const auto p = ligne("SELECT qte, tot_pa, tot_pv FROM produits");
    EXPECT_DOUBLE_EQ(p.value("qte").toDouble(), 0);
    EXPECT_DOUBLE_EQ(p.value("tot_pv").toDouble(), 0);
    EXPECT_EQ(lignes("produits"), 1) << "the products stay";
    // The server's copy started at 7, so 0 here shows that the reset took place there too.
    EXPECT_EQ(demo::lignesStockees(serveur(), "produits", "M1").value(0).value("qte").toInt(), 0);
}

TEST_F(Restaurer, ARefusalOrAFailedAnswerChangesNothingHere)
{
    // Marked as sent, so the check of unsent rows lets the action through and the failure can only
    // come from the server's answer.
    vente("L1", "ok");
    struct Cas {
        const char* nom;
        // Run just before the case's attempt. The cases share one server, so what one sets up is
        // still there for the next.
        std::function<void()> preparer;
        QString message;
    };
    const QList<Cas> cas = {
        {"clé refusée", [&] { demo::definirClePurge(serveur(), "ZZ99-ZZ99-ZZ99-ZZ99Z"); }, "Erreur lors de la suppression: Clé refusée"},
        {"statut erreur",
         [&] {
             // The case before left another key on the server. Without putting the right one back,
             // the answer would again be a refused key instead of this failure.
             demo::definirClePurge(serveur(), cle);
             demo::ajouterPanne(serveur(), "restaurerventes.php", {}, {demo::Panne::Type::StatutErreur});
         },
         "Erreur lors de la suppression: base du serveur indisponible"},
        {"page HTML", [&] { demo::ajouterPanne(serveur(), "restaurerventes.php", {}, {demo::Panne::Type::NonJson}); },
         "Erreur lors de la suppression: <html><body>Erreur interne</body></html>"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        c.preparer();
        QDialog* d = confirmer("supprimerVentes", "secret1");
        ASSERT_TRUE(attendreQue([&] { return fenetre->aAffiche(c.message); })) << fenetre->messages().join(" | ").toStdString();
        ASSERT_TRUE(attendreQue([&] { return !page->occupe(); }));
        // The sale survives whatever form the failure takes: a refusal, an error status or a page
        // that is not JSON.
        EXPECT_EQ(lignes("ventes"), 1);
        d->reject();
    }
}

TEST_F(Restaurer, TheSalesPurgeKeepsEveryStockFigure)
{
    vente("L1", "ok");
    vente("L2", "ok");
    confirmer("supprimerVentes", "secret1");
    ASSERT_TRUE(attendreQue([&] { return fenetre->aAffiche("Données des ventes supprimées avec succès!"); }));
    EXPECT_EQ(lignes("ventes"), 0);
    EXPECT_DOUBLE_EQ(ligne("SELECT qte FROM produits").value("qte").toDouble(), 7);
    // The fixture inserts no stock movement, so this one comes from the purge: removing the sales
    // leaves an opening movement for the product.
    EXPECT_EQ(lignes("entre_sorties", "operation = 'Report initial' AND barcode = '123'"), 1);
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "ventes", "M1"), 0);
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "produits", "M1"), 1);
}

TEST_F(Restaurer, AFullResetFailingMidwayLeavesEveryTableAsItWas)
{
    vente("L1", "ok");
    bdd().insert("clients", {{"iu", "C1"}, {"nom", "Amani"}, {"idm", "M1"}, {"etat", "ok"}});
    // Makes the deletion of the products abort inside the database. Tables emptied earlier in the
    // same action can come back only if all the deletions share one transaction.
    bdd().db().exec("CREATE TRIGGER refus_purge BEFORE DELETE ON produits BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    confirmer("supprimerTout", "secret1");
    ASSERT_TRUE(attendreQue([&] {
        return fenetre->aAffiche("Les données n'ont pas été effacées de cet appareil. Une valeur a été refusée (déjà enregistrée, manquante ou "
                                 "invalide) : vérifiez la saisie, puis réessayez.");
    })) << fenetre->messages().join(" | ").toStdString();
    EXPECT_EQ(lignes("clients"), 1) << "a table purged before the failure comes back";
    EXPECT_EQ(lignes("ventes"), 1);
    EXPECT_EQ(lignes("produits"), 1);
    EXPECT_EQ(lignes("login"), 2) << "the users are never purged";
}

TEST_F(Restaurer, TheProductsPurgeIsFollowedByTheMovementsPurge)
{
    bdd().insert("entre_sorties", {{"iu", "E1"}, {"barcode", "123"}, {"qte", 7}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "ok"}, {"operation", "Entrée"}});
    confirmer("supprimerProduits", "secret1");
    // One click must lead to two requests. Their order is compared further down, once the message
    // of the second has appeared.
    ASSERT_TRUE(attendreQue([&] { return scripts().size() == 2; }));
    ASSERT_TRUE(attendreQue([&] { return fenetre->aAffiche("Données des entrées/sorties supprimées avec succès!"); }));
    EXPECT_EQ(scripts(), (QStringList{"restaurerproduit.php", "restaurerentrees.php"}));
    EXPECT_EQ(lignes("produits"), 0);
    EXPECT_EQ(lignes("entre_sorties"), 0);
}

// The products purge is two requests: the server takes the first and fails the second. The
// products go (the server said so), the movements stay as they were with the French reason, and
// a server that lets a request through before failing does so only from the next run on.
TEST_F(Restaurer, AResetFailingMidwayOnTheServerKeepsTheRestHere)
{
    struct Cas {
        const char* nom;
        demo::Panne panne;
        QString debutMessage, contenu;
    };
    demo::Panne apres500{demo::Panne::Type::Erreur500Apres};
    demo::Panne coupure{demo::Panne::Type::CouperApres};
    demo::Panne refusAuSecond{demo::Panne::Type::StatutErreur};
    // Lets one request to the script through before failing, which is why this case needs a
    // complete run first.
    refusAuSecond.sauter = 1;
    // In the first two cases the server has already purged its movements when the answer fails.
    // The rows here must stay all the same, since only a confirmed answer allows the local
    // deletion.
    const QList<Cas> cas = {
        {"réponse 500 après la purge du serveur", apres500, "Erreur lors de la suppression: panne après stockage", {}},
        {"connexion coupée après la purge du serveur", coupure, "Erreur de connexion: ", {}},
        {"refus à la deuxième demande", refusAuSecond, "Erreur lors de la suppression: base du serveur indisponible", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Removes what an earlier case left, so that the fault added next is the only one at work.
        demo::viderPannes(serveur());
        // The fault is tied to the second script alone; the products purge before it succeeds.
        demo::ajouterPanne(serveur(), "restaurerentrees.php", {}, c.panne);
        // Empties both tables before filling them, so a run starts from one product and two
        // movements whatever the last one left.
        auto remplir = [&] {
            bdd().db().exec("DELETE FROM produits; DELETE FROM entre_sorties");
            bdd().insert("produits", {{"barcode", "123"}, {"produit", "Savon"}, {"pa", 4}, {"pv", 6}, {"qte", 7}, {"idm", "M1"}, {"id_suc", "S1"},
                                      {"etat", "ok"}, {"nature", "Produit"}});
            for (const char* iu : {"E1", "E2"})
                bdd().insert("entre_sorties", {{"iu", iu}, {"barcode", "123"}, {"qte", 7}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "ok"},
                                               {"operation", "Entrée"}, {"date_operation", "2026-11-02"}});
        };
        const auto purgerProduits = [&] {
            // Bars of an earlier run would be read as this one's.
            for (auto* b : BarreMessage::visibles(fenetre->fenetre.get())) delete b;
            // The server's list keeps the requests of earlier runs, so this run is recognised by
            // two more than before, not by a total.
            const auto avant = scripts().size();
            QDialog* d = confirmer("supprimerProduits", "secret1");
            EXPECT_TRUE(attendreQue([&] { return scripts().size() == avant + 2; }));
            // Being idle is not enough: the message must be there too, because the checks after
            // this call read it.
            EXPECT_TRUE(attendreQue([&] { return !page->occupe() && !fenetre->messages().isEmpty(); }));
            if (d) d->reject();
            supprimerDialoguesOuverts();
        };
        if (c.panne.sauter > 0) {
            // The first run goes through whole.
            remplir();
            purgerProduits();
            EXPECT_EQ(lignes("entre_sorties"), 0);
        }
        remplir();
        // Folds the key, quantity and flag of both movements into one text, so a single comparison
        // after the purge reveals a row lost, added or altered.
        const QString avant = ligne("SELECT GROUP_CONCAT(iu || ':' || qte || ':' || etat, ',') AS l FROM entre_sorties ORDER BY iu").value("l").toString();
        purgerProduits();
        EXPECT_TRUE(afficheDebut(c.debutMessage)) << fenetre->messages().join(" | ").toStdString();
        EXPECT_FALSE(afficheDebut("Données des entrées/sorties supprimées avec succès!"));
        EXPECT_EQ(lignes("produits"), 0) << "the server confirmed the products purge";
        EXPECT_EQ(ligne("SELECT GROUP_CONCAT(iu || ':' || qte || ':' || etat, ',') AS l FROM entre_sorties ORDER BY iu").value("l").toString(), avant);
    }
}
