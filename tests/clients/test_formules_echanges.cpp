// The formulas' upload and download with the demo server: what is sent, how the received list
// merges by key, and what each failure shows.
#include "clients/formule.h"
#include "test_abonnement_commun.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

namespace zolt::test {
namespace test_formules_echanges {

// Runs the formulas screen's upload and download against the demo server and checks three things:
// the request bodies, the local "formules" table and the messages shown. A test seeds rows with
// formule(), opens the screen with ouvrir(), starts a transfer from the menu or by a direct call,
// then goes through finir() before it reads results, because transfers run asynchronously. Replies
// come from the demo server itself, or are imposed on one path with forcer() to stage received
// rows, failures and delays. The column etat links the tests: "no" marks a row that waits to go
// up, "ok" one that matches the server's copy.
class EchangesFormules : public AvecAbonnes {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // A member would otherwise live until the fixture's destructor, after TearDown has
        // returned. Resetting it first keeps the window from outliving what the base fixture set
        // up.
        f.reset();
        AvecAbonnes::TearDown();
    }
    FormuleScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new FormuleScreen;
        f->nav->push(e);
        // Tests start once the first list has been read. EXPECT is used because ASSERT returns
        // without a value and does not compile in a function that returns a pointer.
        EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
        return e;
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
    // checks. The limit must stay above the time a hanging download takes to give up.
    void finir(FormuleScreen* e) { ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }, 30000)); }
    // Uploads the server has recorded, oldest first: size() counts the exports that really left,
    // and at(i) is the i-th of them.
    QList<demo::Requete> envois() { return serveur().requetesVers("/zolt/mob/sync_formules.php"); }
};

TEST_F(EchangesFormules, ExportSendsTheBranchsWholeListDeletedRowsIncluded)
{
    FormuleScreen* e = ouvrir();
    e->envoiFormules();
    finir(e);
    EXPECT_TRUE(f->aAffiche("Erreur: Exception: Aucune formule à synchroniser !"));
    // An empty table is refused before the network, so the message comes without any request.
    EXPECT_TRUE(envois().isEmpty());

    formule("Or", 25, "Mois", "USD", "1740992700001");
    // The last argument is the status: "1" makes this a deleted row, which must still go up so
    // that the server learns of the deletion.
    formule("Argent", 10, "Semaine", "FC", "1740992700002", "1");
    // Same merchant but another branch. It is inserted directly with its own id_suc, and the count
    // of 2 expected below shows that it stays out.
    bdd().insert("formules", {{"description", "Autre branche"}, {"idm", idm}, {"id_suc", "999"}, {"iu", "1"}, {"status", "0"}});
    entreeMenu(e, "menuFormules", "Exporter");
    finir(e);
    ASSERT_EQ(envois().size(), 1);
    const demo::Requete r = envois().first();
    EXPECT_EQ(r.champ("idm"), idm);
    EXPECT_EQ(r.champ("idsuc"), idsuc);
    const QJsonArray envoyees = QJsonDocument::fromJson(r.champ("formules").toUtf8()).array();
    ASSERT_EQ(envoyees.size(), 2);
    // Rows go up in the order they were inserted, so index 1 is "Argent", the deleted one.
    const QJsonObject argent = envoyees.at(1).toObject();
    EXPECT_EQ(argent.value("status").toString(), "1");
    // contains() is also true for a key that holds null, so this checks which columns are sent and
    // not what they contain.
    for (const char* c : {"id", "description", "prix", "frequence", "devise", "idm", "id_suc", "iu", "status"})
        EXPECT_TRUE(argent.contains(c)) << c;
    EXPECT_TRUE(f->aAffiche("2 formule(s) synchronisée(s) avec succès"));
}

// A formula goes up only when made or changed here since the server's copy: once sent, or once
// received, it is not sent again; a change sends it alone.
TEST_F(EchangesFormules, AnExportSendsOnlyTheFormulasMadeOrChangedHereSinceTheServersCopy)
{
    formule("Or", 25, "Mois", "USD", "1740992700001");
    FormuleScreen* e = ouvrir();
    QJsonArray recues;
    // This row reaches the table through the import, so it counts as already known to the server
    // and the export that follows must leave it out.
    recues.append(QJsonObject{{"iu", "1740992700009"}, {"id_suc", idsuc}, {"description", "Reçue"}, {"prix", 7.5},
                              {"frequence", "Annuel"}, {"devise", "FC"}, {"status", "0"}});
    serveur().forcer("/zolt/mob/recuperer_formules.php", demo::Reponse::json({{"status", "success"}, {"formules", recues}}));
    entreeMenu(e, "menuFormules", "Importer");
    finir(e);
    // Keys of the i-th upload, joined by spaces into a std::string that a failed check can print.
    // It indexes with at(i), so callers first assert the number of uploads.
    const auto envoyees = [&](qsizetype i) {
        QStringList r;
        const QJsonArray lignes = QJsonDocument::fromJson(envois().at(i).champ("formules").toUtf8()).array();
        for (const auto& v : lignes) r << v.toObject().value("iu").toString();
        return r.join(' ').toStdString();
    };
    entreeMenu(e, "menuFormules", "Exporter");
    finir(e);
    ASSERT_EQ(envois().size(), 1);
    EXPECT_EQ(envoyees(0), "1740992700001") << "the received formula is not sent back";
    // Sent: nothing waits any more.
    entreeMenu(e, "menuFormules", "Exporter");
    finir(e);
    // Still 1: the second export found no waiting row and sent no request.
    EXPECT_EQ(envois().size(), 1);
    EXPECT_TRUE(f->aAffiche("Erreur: Exception: Aucune formule à synchroniser !"));
    // The received one changed here goes up alone.
    bdd().update("formules", {{"prix", 8.0}, {"etat", "no"}}, "iu = ?", {"1740992700009"});
    entreeMenu(e, "menuFormules", "Exporter");
    finir(e);
    ASSERT_EQ(envois().size(), 2);
    EXPECT_EQ(envoyees(1), "1740992700009");
    // The inner query sets the order before the values are joined. "ok ok" means that both rows,
    // the one made here and the one received, are marked as sent.
    EXPECT_EQ(bdd().rawQuery("SELECT GROUP_CONCAT(etat, ' ') AS e FROM (SELECT etat FROM formules ORDER BY id)").value(0).value("e").toString(), "ok ok");
}

TEST_F(EchangesFormules, ImportMergesByKeyAndKeepsLocalRowNumbers)
{
    // The row number is kept to prove that the merge updates this row in place instead of deleting
    // and inserting it again.
    const qint64 local = formule("Or", 25, "Mois", "USD", "1740992700001");
    formule("Fer", 5, "Jour", "USD", "1740992700003");
    FormuleScreen* e = ouvrir();
    ASSERT_EQ(e->formules().size(), 2);
    // Three received rows cover the three outcomes: a known key with new values, a known key now
    // deleted, and an unknown key. None of them carries idm, which the import has to fill in.
    QJsonArray recues;
    recues.append(QJsonObject{{"iu", "1740992700001"}, {"id_suc", idsuc}, {"description", "Or plus"}, {"prix", "30"},
                              {"frequence", "Trimestre"}, {"devise", "FC"}, {"status", "0"}});
    recues.append(QJsonObject{{"iu", "1740992700003"}, {"id_suc", idsuc}, {"description", "Fer"}, {"prix", 5},
                              {"frequence", "Jour"}, {"devise", "USD"}, {"status", "1"}});
    recues.append(QJsonObject{{"iu", "1740992700009"}, {"id_suc", idsuc}, {"description", "Nouvelle"}, {"prix", 7.5},
                              {"frequence", "Annuel"}, {"devise", QJsonValue::Null}, {"status", "0"}});
    serveur().forcer("/zolt/mob/recuperer_formules.php", demo::Reponse::json({{"status", "success"}, {"formules", recues}}));
    entreeMenu(e, "menuFormules", "Importer");
    finir(e);
    EXPECT_TRUE(f->aAffiche("Synchronisation des formules terminée !"));
    // Ordered by id, the two local rows keep places 0 and 1 and the new key comes third.
    const Lignes l = bdd().rawQuery("SELECT * FROM formules ORDER BY id");
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l.at(0).value("id").toLongLong(), local);
    EXPECT_EQ(l.at(0).value("description").toString(), "Or plus");
    EXPECT_DOUBLE_EQ(l.at(0).value("prix").toDouble(), 30) << "un prix reçu en texte est stocké en nombre";
    EXPECT_EQ(l.at(1).value("status").toString(), "1");
    EXPECT_EQ(l.at(2).value("idm").toString(), idm);
    EXPECT_EQ(l.at(2).value("iu").toString(), "1740992700009");
    // The screen's list is newest first and leaves out status "1": "Fer" has gone, and "Nouvelle",
    // with the highest id, comes before "Or plus".
    QStringList vues;
    for (const auto& r : e->formules()) vues << r.value("description").toString();
    EXPECT_EQ(vues, QStringList({"Nouvelle", "Or plus"}));
    EXPECT_EQ(trouver<QLabel>(e, "compte")->text(), "2 enregistré·s") << "le compte reste celui de l'ouverture";
}

TEST_F(EchangesFormules, EachFailureShowsItsMessageAndLeavesTheTable)
{
    formule("Or", 25, "Mois", "USD", "1740992700001");
    FormuleScreen* e = ouvrir();
    struct Cas {
        const char* chemin;
        demo::Reponse reponse;
        bool import;
        // Null when the wording is not fixed; the test then accepts a message that contains
        // "Erreur: ".
        const char* message;
    };
    // Order matters for the two uploads: the second has something to send because the first,
    // answered with code 500, left the formula waiting.
    const Cas cas[] = {
        {"/zolt/mob/sync_formules.php", demo::Reponse::json({{"status", "error"}}, 500), false, "Erreur: Exception: Erreur serveur"},
        {"/zolt/mob/sync_formules.php", demo::Reponse::erreur("Refusé par le serveur"), false, "Refusé par le serveur"},
        {"/zolt/mob/recuperer_formules.php", demo::Reponse::json({{"status", "error"}}, 503), true, "Erreur serveur"},
        {"/zolt/mob/recuperer_formules.php", demo::Reponse::json({{"status", "success"}, {"message", "Rien de neuf"}}), true, "Rien de neuf"},
        {"/zolt/mob/recuperer_formules.php", demo::Reponse::json({{"status", "success"}}), true, "Aucune formule à synchroniser"},
        {"/zolt/mob/recuperer_formules.php", demo::Reponse::brut("<html>panne</html>", "text/html"), true, nullptr},
    };
    for (const auto& c : cas) {
        serveur().forcer(c.chemin, c.reponse);
        if (c.import)
            e->synchroniserFormules();
        else
            e->envoiFormules();
        finir(e);
        // The page that is not JSON gives an error whose text the test leaves open, hence the
        // prefix check in the other branch.
        if (c.message)
            EXPECT_TRUE(f->aAffiche(QString::fromUtf8(c.message))) << c.message << " / " << f->messages().join(" | ").toStdString();
        else
            EXPECT_TRUE(attendreQue([&] { return f->messages().filter("Erreur: ").size() > 0; })) << f->messages().join(" | ").toStdString();
        // A forced reply holds until it is lifted, so it is removed before the next case, which
        // may use the same path.
        serveur().nePlusForcer(c.chemin);
        // Checked after each case: a failed transfer must not touch the row seeded at the start.
        EXPECT_EQ(bdd().rawQuery("SELECT description FROM formules").value(0).value("description").toString(), "Or");
    }

    // Without a branch number the download stops with its own message, written with a space before
    // the colon, unlike the others.
    prefs().remove("idsuc");
    e->synchroniserFormules();
    finir(e);
    EXPECT_TRUE(f->aAffiche("Erreur : ID manquant !"));
}

TEST_F(EchangesFormules, ADownloadThatHangsEndsAfterTenSeconds)
{
    FormuleScreen* e = ouvrir();
    demo::Reponse lente = demo::Reponse::json({{"status", "success"}, {"formules", QJsonArray()}});
    // The reply is a valid success with an empty list, so the delay alone can cause the error:
    // 15000 ms is longer than the ten seconds the download waits.
    lente.delaiMs = 15000;
    serveur().forcer("/zolt/mob/recuperer_formules.php", lente);
    e->synchroniserFormules();
    // The busy mark is set before the call returns; otherwise finir() could end at once and the
    // message would be looked for too early.
    EXPECT_TRUE(e->occupe());
    finir(e);
    EXPECT_TRUE(f->aAffiche("Erreur: Exception: Délai d'attente dépassé"));
}
}
}
