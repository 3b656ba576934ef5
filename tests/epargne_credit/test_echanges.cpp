// A member's operations exchanged with the demo server: the upload of the member's rows (every
// branch, deleted rows too), the merge of a download, and the recording and loaders online.
#include "outils_epargne.h"
#include "services/api_http.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <optional>

using namespace zolt;
using namespace zolt::test;

namespace {

// Checks how a member's operations travel between the local database and the demo server, in both
// directions and in online mode. Offline tests put rows in the table, run an upload or a download
// on the screen state, then compare the local rows, the server's rows and the messages shown. The
// column etat says whether a row still waits ("no") or was taken ("ok"), and the key iu is what
// both sides match rows by. Online tests go through one script with an action field and expect
// nothing to be written here. Forced or delayed answers bring about failures, overlaps and
// retries.
class Echanges : public EpargneTest {
protected:
    // The defaults describe a live deposit of 100 FC by MB1 at savings product PE1, so a test
    // names only what sets its row apart. Status "1" makes it a deleted one.
    void ajouterOperation(const QString& iu, const QString& suc, const QString& statut = "0", double montant = 100, const QString& membre = "MB1")
    {
        bdd().insert("operations", {{"iu_membre", membre}, {"iu_produit", "PE1"}, {"numero_compte", "N1"}, {"type", "Epargne"}, {"montant", montant},
                                    {"devise", "FC"}, {"operation", "depot"}, {"iu", iu}, {"idm", "M1"}, {"id_suc", suc}, {"status", statut}});
    }
    // Reads the rows carried by one upload: the last when rang is negative, else the one at that
    // position counting from 0. It is empty when nothing was posted.
    QJsonArray envoye(int rang = -1)
    {
        const auto r = serveur().requetesVers("/zolt/mob/sync_operationsFinances.php");
        if (r.isEmpty()) return {};
        return QJsonDocument::fromJson(r.value(rang < 0 ? r.size() - 1 : rang).champ("operations").toUtf8()).array();
    }
};

TEST_F(Echanges, TheUploadSendsEveryRowOfTheMemberOfAnyBranchDeletedOnesIncluded)
{
    serveur().garderRequetes(20);
    ajouterOperation("C1", "S1");
    ajouterOperation("C2", "S2");          // recorded for the member at another branch
    ajouterOperation("C3", "S1", "1");     // deleted
    ajouterOperation("C4", "S1", "0", 5, "AUTRE");
    auto s = etat();
    attendre(s->envoiOperations());
    const QJsonArray a = envoye();
    QStringList cles;
    for (const auto& v : a) cles << v.toObject()["iu"].toString();
    cles.sort();
    // C4 is left out because it belongs to another member. The branch and the deleted status
    // exclude nothing, otherwise a deletion would never reach the server.
    EXPECT_EQ(cles, (QStringList{"C1", "C2", "C3"}));
    const auto r = serveur().requetesVers("/zolt/mob/sync_operationsFinances.php").last();
    EXPECT_EQ(r.champ("idm"), "M1");
    // The request names the branch of this device, while each row keeps its own, such as S2 for
    // C2.
    EXPECT_EQ(r.champ("idsuc"), "S1");
    EXPECT_TRUE(messages.contains("opérations synchronisés en ligne avec succès !"));
    EXPECT_FALSE(s->_chargement);
    // The server keeps them under their own branch.
    EXPECT_EQ(demo::epargne::lignesEpargne(serveur(), "operations", "M1").size(), 3);
}

TEST_F(Echanges, AnUploadWithoutRowsPostsNothingAndShowsNothing)
{
    serveur().garderRequetes(20);
    auto s = etat();
    // Opening the screen may already have shown messages, so the list is emptied to keep only what
    // the upload says.
    messages.clear();
    attendre(s->envoiOperations());
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_operationsFinances.php").isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(s->_chargement);
}

TEST_F(Echanges, TwoUploadsOfTheSameRowsNeverTravelTogether)
{
    serveur().garderRequetes(20);
    ajouterOperation("C1", "S1");
    auto s = etat();
    // The first answer is held back: the second upload waits for it before it is sent.
    bool retenir = true;
    // Only the first answer is delayed by 800 ms. The flag drops after it, so the second upload is
    // answered at once.
    serveur().route("/zolt/mob/sync_operationsFinances.php", [&retenir](const demo::Requete&, demo::ServeurDemo&) {
        demo::Reponse r = demo::Reponse::json({{"status", "success"}});
        if (retenir) r.delaiMs = 800;
        retenir = false;
        return r;
    });
    bool premier = false, second = false;
    // Started without being awaited, so that the test can act while the upload is under way.
    executerEnBoucle(s->envoiOperations(), [&](std::exception_ptr) { premier = true; });
    patienter(50);
    // The row changes after the first upload has left with status 0. The second upload has to read
    // it when its turn comes, not when it is asked for.
    bdd().execute("UPDATE operations SET status = '1' WHERE iu = 'C1'");
    // The condition and its arguments are taken by value, so they live in the coroutine's own
    // frame while it waits for its turn. References to the caller's temporaries would dangle by
    // then.
    auto envoi = [](QString condition, QVariantList args) -> QCoro::Task<> { co_await envoi_operations::envoyer(condition, args); };
    executerEnBoucle(envoi("iu = ?", {"C1"}), [&](std::exception_ptr) { second = true; });
    // About 450 ms have gone by, well under the 800 of the held answer, so a second request seen
    // now would have overtaken the first.
    patienter(400);
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_operationsFinances.php").size(), 1);
    ASSERT_TRUE(attendreQue([&] { return premier && second; }));
    ASSERT_EQ(serveur().requetesVers("/zolt/mob/sync_operationsFinances.php").size(), 2);
    // The later upload carries the later state of the row.
    EXPECT_EQ(envoye(1).first().toObject()["status"].toString(), "1");
}

// Rows an earlier release left without a key, waiting to be sent: the upload gives each its own
// reference (its letter, its recording time when it reads, else the clock's, and a suffix), the
// server keeps them, and once taken they are not sent again.
TEST_F(Echanges, RowsLeftWithoutAKeyTakeOneReachTheServerAndAreNotSentAgain)
{
    serveur().garderRequetes(20);
    const QString sql = QStringLiteral("INSERT INTO operations (iu_membre, iu_produit, numero_compte, type, montant, devise, operation, sys, iu, idm, id_suc, "
                                       "status, etat) VALUES ('MB1', 'PE1', 'N1', 'Epargne', ?, 'FC', ?, ?, ?, 'M1', 'S1', '0', 'no')");
    // Three kinds of row without a key: an empty one, a NULL one, and one that has no recording
    // time either.
    bdd().db().execute(sql, {100.0, "retrait", "2026-03-09 14:05:07", ""});
    bdd().db().execute(sql, {2.0, "frais", "2026-03-09 14:05:07", QVariant()});
    bdd().db().execute(sql, {30.0, "depot", "", ""});
    ajouterOperation("C1", "S1");
    auto s = etat();
    attendre(s->envoiOperations());
    ASSERT_EQ(serveur().requetesVers("/zolt/mob/sync_operationsFinances.php").size(), 1);
    QStringList cles;
    // Read in the order of insertion, so cles[0] to cles[2] are the three rows above and cles[3]
    // is C1.
    for (const auto& l : bdd().rawQuery("SELECT iu FROM operations ORDER BY id")) cles << l.value("iu").toString();
    ASSERT_EQ(cles.size(), 4);
    // The withdrawal of 2026-03-09 14:05:07 becomes C20260309140507 and four more characters. The
    // fee recorded at the same second starts with F instead.
    EXPECT_TRUE(QRegularExpression("^C20260309140507\\w{4}$").match(cles[0]).hasMatch()) << cles[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^F20260309140507\\w{4}$").match(cles[1]).hasMatch()) << cles[1].toStdString();
    // This row has no time to build on, so its key takes the clock's, 2026-12-18 10:00:00.
    EXPECT_TRUE(QRegularExpression("^C20261218100000\\w{4}$").match(cles[2]).hasMatch()) << cles[2].toStdString();
    // The two rows share their second, so the suffix has to differ by itself and not only the
    // letter.
    EXPECT_NE(cles[0].right(4), cles[1].right(4));
    // What was sent carries those keys, and the server holds every row under its own.
    QStringList envoyees;
    for (const auto& v : envoye()) envoyees << v.toObject()["iu"].toString();
    envoyees.sort();
    QStringList attendues = cles;
    attendues.sort();
    EXPECT_EQ(envoyees, attendues);
    QStringList auServeur;
    for (const auto& l : demo::epargne::lignesEpargne(serveur(), "operations", "M1")) auServeur << l.value("iu").toString();
    auServeur.sort();
    EXPECT_EQ(auServeur, attendues);
    // The three rows given a key and C1, which had one from the start, are all marked as taken.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE etat = 'ok'"), 4);
    // Nothing waits any more: the next upload sends nothing.
    attendre(s->envoiOperations());
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_operationsFinances.php").size(), 1);
}

// The key a row takes is written before it leaves: an upload that fails sends the same key again.
TEST_F(Echanges, ARowGivenItsKeyKeepsItWhenTheUploadFails)
{
    serveur().garderRequetes(20);
    serveur().route("/zolt/mob/sync_operationsFinances.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::erreur(QStringLiteral("Serveur en maintenance"));
    });
    bdd().db().execute("INSERT INTO operations (iu_membre, iu_produit, numero_compte, type, montant, devise, operation, sys, iu, idm, id_suc, status, etat) "
                       "VALUES ('MB1', 'PE1', 'N1', 'Epargne', 100, 'FC', 'depot', '2026-12-18 09:00:00', '', 'M1', 'S1', '0', 'no')");
    auto s = etat();
    attendre(s->envoiOperations());
    attendre(s->envoiOperations());
    // The failed upload leaves the row waiting, so the second call sends it again instead of
    // finding nothing to do.
    ASSERT_EQ(serveur().requetesVers("/zolt/mob/sync_operationsFinances.php").size(), 2);
    const QString cle = bdd().db().scalaire("SELECT iu FROM operations").toString();
    EXPECT_FALSE(cle.isEmpty());
    EXPECT_EQ(envoye(0).first().toObject()["iu"].toString(), cle);
    EXPECT_EQ(envoye(1).first().toObject()["iu"].toString(), cle);
    // A refusal must not mark the row as sent, or it would never leave this device.
    EXPECT_EQ(bdd().db().scalaire("SELECT etat FROM operations").toString(), "no");
}

// Only the rows the server says it took are marked sent; an answer that names no key took every
// keyed row it was sent.
TEST_F(Echanges, AnUploadMarksSentOnlyTheRowsTheServerTook)
{
    struct Cas {
        const char* nom;
        // An absent list and an empty one mean opposite things: without a list both rows count as
        // taken, with an empty one neither does.
        std::optional<QStringList> prises;
        QStringList envoyees;
    };
    const QList<Cas> cas{{"names one", QStringList{"C1"}, {"C1"}}, {"names none", QStringList{}, {}}, {"no list", std::nullopt, {"C1", "C2"}}};
    ajouterOperation("C1", "S1");
    ajouterOperation("C2", "S1");
    auto s = etat();
    for (const Cas& c : cas) {
        // Both rows wait again at each turn, so a case does not inherit the marks of the one
        // before.
        bdd().db().execute("UPDATE operations SET etat = 'no'");
        // The case is captured by copy, so the route does not depend on the loop's variable.
        serveur().route("/zolt/mob/sync_operationsFinances.php", [c](const demo::Requete&, demo::ServeurDemo&) {
            QJsonObject r{{"status", "success"}, {"message", "reçues"}};
            if (c.prises) r.insert("iu_recus", QJsonArray::fromStringList(*c.prises));
            return demo::Reponse::json(r);
        });
        attendre(s->envoiOperations());
        QStringList ok;
        for (const auto& l : bdd().rawQuery("SELECT iu FROM operations WHERE etat = 'ok' ORDER BY iu")) ok << l.value("iu").toString();
        EXPECT_EQ(ok, c.envoyees) << c.nom;
    }
}

TEST_F(Echanges, TheDownloadMergesNewRowsAndStatusesAndLeavesTheRestAlone)
{
    ajouterOperation("K1", "S1", "0", 100);   // the server has it with the same status, another amount
    ajouterOperation("K2", "S1", "0", 200);   // the server deleted it
    ajouterOperation("L1", "S1", "0", 300);   // only here
    // Completes a server row with the member's common fields. Branch, type and operation are
    // filled in only when the caller gave none, and a missing currency is left missing because N1
    // tests that.
    const auto serveurA = [&](QVariantMap l) {
        l.insert("iu_membre", "MB1");
        l.insert("idm", "M1");
        if (!l.contains("id_suc")) l.insert("id_suc", "S1");
        if (!l.contains("type")) l.insert("type", "Epargne");
        if (!l.contains("operation")) l.insert("operation", "depot");
        l.insert("numero_compte", "N1");
        l.insert("iu_produit", "PE1");
        demo::epargne::ajouterLigneEpargne(serveur(), "operations", l);
    };
    serveurA({{"iu", "K1"}, {"montant", 999}, {"devise", "FC"}, {"status", "0"}});
    serveurA({{"iu", "K2"}, {"montant", 200}, {"devise", "FC"}, {"status", "1"}});
    serveurA({{"iu", "N1"}, {"montant", 50}, {"status", "0"}});                   // no currency: USD
    serveurA({{"iu", "N2"}, {"montant", 60}, {"devise", "FC"}, {"id_suc", "S2"}, {"status", "0"}});
    serveurA({{"iu", ""}, {"montant", 70}, {"devise", "FC"}, {"status", "0"}});     // no key: skipped
    auto s = etat();
    attendre(s->recevoirOperations());
    // N1 and N2 are new, K2 changes status and K1 is unchanged. The row without a key enters none
    // of the three counts.
    EXPECT_TRUE(messages.contains("Opérations synchronisées : 2 nouvelles, 1 status modifiés, 1 inchangées")) << messages.join('|').toStdString();
    // The server says 999 for K1. A known row takes the server's status but keeps its own amount.
    EXPECT_EQ(scalaire("SELECT montant FROM operations WHERE iu = 'K1'"), 100);
    EXPECT_EQ(bdd().db().scalaire("SELECT status FROM operations WHERE iu = 'K2'").toString(), "1");
    EXPECT_EQ(bdd().db().scalaire("SELECT devise FROM operations WHERE iu = 'N1'").toString(), "USD");
    EXPECT_EQ(bdd().db().scalaire("SELECT id_suc FROM operations WHERE iu = 'N2'").toString(), "S2");
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE iu = 'L1'"), 1);
    // K1, K2, L1, N1 and N2. L1 is unknown to the server and is still kept.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), 5);
    // Downloading again finds every row by its key, the other branch's too.
    messages.clear();
    attendre(s->recevoirOperations());
    // K1, K2, N1 and N2 are recognised. L1 is not counted since the server never sends it.
    EXPECT_TRUE(messages.contains("Opérations synchronisées : 0 nouvelles, 0 status modifiés, 4 inchangées")) << messages.join('|').toStdString();
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), 5);
    // The statistics were reloaded: the download opened the member's accounts, which this device
    // had not, the deleted K2 left them and the new rows came in.
    EXPECT_EQ(s->_statsEpargne["FC"].total_depot, 100 + 300 + 60);
    EXPECT_EQ(scalaire("SELECT entree FROM comptes_epargne WHERE devise = 'FC'"), 100 + 300 + 60);
    EXPECT_EQ(scalaire("SELECT entree FROM comptes_epargne WHERE devise = 'USD'"), 50);
}

TEST_F(Echanges, ADownloadOfMoreKeysThanOneStatementTakesIsMergedWhole)
{
    // 1200 keys exceed 999, a usual SQLite limit on the values bound to one statement, so looking
    // them up has to be split.
    for (int i = 0; i < 1200; ++i)
        demo::epargne::ajouterLigneEpargne(serveur(), "operations", {{"iu", QStringLiteral("G%1").arg(i)}, {"iu_membre", "MB1"}, {"idm", "M1"}, {"id_suc", "S1"},
                                                                    {"montant", 1}, {"devise", "FC"}, {"type", "Epargne"}, {"operation", "depot"}, {"status", "0"}});
    auto s = etat();
    attendre(s->recevoirOperations());
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), 1200);
    messages.clear();
    attendre(s->recevoirOperations());
    // A batch forgotten by the lookup would show up here, its rows being counted as new.
    EXPECT_TRUE(messages.contains("Opérations synchronisées : 0 nouvelles, 0 status modifiés, 1200 inchangées")) << messages.join('|').toStdString();
}

TEST_F(Echanges, TheDownloadSaysWhyItDidNothing)
{
    serveur().garderRequetes(20);
    auto s = etat();
    // Without a branch the download stops before any request, which the empty request list
    // confirms.
    prefs().setString("idsuc", "");
    attendre(s->recevoirOperations());
    EXPECT_EQ(messages.last(), "Erreur : ID utilisateur ou succursale manquant !");
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/recuperer_operations.php").isEmpty());
    prefs().setString("idsuc", "S1");
    // Each forced answer replaces the previous one: a success without data, an HTTP 500, then a
    // body that is not JSON. Each has its own message, and the loading flag must be down after the
    // last of them.
    serveur().forcer("/zolt/mob/recuperer_operations.php", demo::Reponse::json({{"status", "success"}}));
    attendre(s->recevoirOperations());
    EXPECT_EQ(messages.last(), "Aucune opération trouvée");
    serveur().forcer("/zolt/mob/recuperer_operations.php", demo::Reponse::json({{"status", "error"}}, 500));
    attendre(s->recevoirOperations());
    EXPECT_EQ(messages.last(), "Erreur serveur : 500.");
    serveur().forcer("/zolt/mob/recuperer_operations.php", demo::Reponse::brut("pas du json", "text/plain"));
    attendre(s->recevoirOperations());
    EXPECT_TRUE(messages.last().startsWith("Erreur lors de la synchronisation : ")) << messages.last().toStdString();
    EXPECT_FALSE(s->_chargement);
}

TEST_F(Echanges, OnlineTheRecordingGoesToTheServerWithItsFeeAndNothingIsWrittenHere)
{
    serveur().garderRequetes(50);
    enLigne(true);
    auto s = etat();
    ASSERT_EQ(s->_produitsEpargne.size(), 1);
    enregistrer(*s, "Epargne", "PE1", "depot", "500");
    enregistrer(*s, "Epargne", "PE1", "retrait", "100");
    const auto r = serveur().requetesVers("/zolt/mob/api_epargne_credit_mobile.php");
    // Picks the withdrawal out of all the calls, since loading figures and recording the deposit
    // use the same script.
    demo::Requete retrait;
    for (const auto& q : r)
        if (q.champ("action") == "save_operation" && q.champ("operation") == "retrait") retrait = q;
    // The server is asked to check the balance itself, because online the figures kept on this
    // device do not decide.
    EXPECT_EQ(retrait.champ("verifier_solde"), "1");
    EXPECT_EQ(retrait.champ("frais_operation"), "frais");
    EXPECT_EQ(retrait.champ("frais_montant"), "2.0");
    // The fee's key bears 10:00:01, one second after the clock's 10:00:00. Its amount is 2 % of
    // 100, sent as "2.0".
    EXPECT_TRUE(retrait.champ("frais_iu").startsWith("F20261218100001")) << retrait.champ("frais_iu").toStdString();
    EXPECT_EQ(retrait.champ("id_suc"), "S1");
    EXPECT_TRUE(messages.contains("Frais de retrait appliqués: 2.0 FC"));
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations"), 0);
    // The deposit, the withdrawal and its fee as a row of its own.
    EXPECT_EQ(demo::epargne::lignesEpargne(serveur(), "operations", "M1").size(), 3);
    // 500 in, then 100 and a fee of 2 out, leaves 398.
    EXPECT_EQ(s->_statsEpargne["FC"].solde, 398);
    // The server refuses a withdrawal above the balance and says it.
    enregistrer(*s, "Epargne", "PE1", "retrait", "1000");
    EXPECT_EQ(messages.last(), "Solde insuffisant ! Solde actuel: 398.0 FC, Total requis: 1020.0 FC (Montant: 1000.0 + Frais: 20.0)");
    // A server that does not answer: the outcome is unknown, and it says so.
    serveur().forcer("/zolt/mob/api_epargne_credit_mobile.php", demo::Reponse::coupure());
    enregistrer(*s, "Epargne", "PE1", "depot", "5");
    EXPECT_EQ(messages.last(), "Résultat inconnu : l'opération a peut-être été enregistrée. Réessayez, elle ne sera pas comptée deux fois.");
    // The deposit and the withdrawal that succeeded. Neither the refused withdrawal nor the cut
    // deposit added one.
    EXPECT_EQ(recus.size(), 2);
    // A refusal the server explains: nothing was recorded.
    serveur().forcer("/zolt/mob/api_epargne_credit_mobile.php", demo::Reponse::json({{"status", "error"}, {"message", "Compte bloqué"}}));
    enregistrer(*s, "Epargne", "PE1", "depot", "6");
    EXPECT_EQ(messages.last(), "Échec de l'enregistrement (réseau/serveur) — RIEN n'a été enregistré. Vérifiez la connexion puis réessayez.");
}

TEST_F(Echanges, OnlineARetryOfTheSameFormAfterAnUnknownOutcomeCarriesTheSameKeysAndCountsOnce)
{
    serveur().garderRequetes(50);
    enLigne(true);
    auto s = etat();
    enregistrer(*s, "Epargne", "PE1", "depot", "500");
    // Lists the recordings in the order they were sent, joining the operation's key, the fee's key
    // and the account number, so that one comparison covers all three.
    const auto cles = [this] {
        QStringList l;
        for (const auto& q : serveur().requetesVers("/zolt/mob/api_epargne_credit_mobile.php"))
            if (q.champ("action") == "save_operation") l << q.champ("iu") + "/" + q.champ("frais_iu") + "/" + q.champ("numero_compte");
        return l;
    };
    // The connection is cut, so this device cannot tell whether the server recorded the
    // withdrawal. That doubt is why the next try must reuse the keys.
    serveur().forcer("/zolt/mob/api_epargne_credit_mobile.php", demo::Reponse::coupure());
    enregistrer(*s, "Epargne", "PE1", "retrait", "100");
    EXPECT_EQ(messages.last(), "Résultat inconnu : l'opération a peut-être été enregistrée. Réessayez, elle ne sera pas comptée deux fois.");
    Horloge::avancer(5000);   // the retry comes later: its keys are still the first try's
    serveur().nePlusForcer("/zolt/mob/api_epargne_credit_mobile.php");
    enregistrer(*s, "Epargne", "PE1", "retrait", "100");
    EXPECT_EQ(messages.last(), "Opération enregistrée avec succès !");
    QStringList l = cles();
    // The deposit, the withdrawal cut short and its retry.
    ASSERT_EQ(l.size(), 3);
    // Keys drawn afresh would carry 10:00:05, as the clock has moved on by five seconds. The same
    // keys let the server recognise the operation.
    EXPECT_EQ(l[1], l[2]);
    EXPECT_TRUE(l[1].startsWith("C20261218100000")) << l[1].toStdString();
    // The same form once more is a new operation with new keys.
    enregistrer(*s, "Epargne", "PE1", "retrait", "100");
    l = cles();
    ASSERT_EQ(l.size(), 4);
    // Once a success is known the kept keys are dropped: the same amount asked again is a second
    // withdrawal. Only the part before the first slash, the operation's key, is compared.
    EXPECT_NE(l[3].section('/', 0, 0), l[2].section('/', 0, 0));
    // A changed form after an unknown outcome is another operation too.
    serveur().forcer("/zolt/mob/api_epargne_credit_mobile.php", demo::Reponse::coupure());
    enregistrer(*s, "Epargne", "PE1", "depot", "7");
    serveur().nePlusForcer("/zolt/mob/api_epargne_credit_mobile.php");
    enregistrer(*s, "Epargne", "PE1", "depot", "8");
    l = cles();
    // Two more calls, for 7 and then for 8. The amount differs, so the second must not pass for a
    // retry of the first.
    ASSERT_EQ(l.size(), 6);
    EXPECT_NE(l[4].section('/', 0, 0), l[5].section('/', 0, 0));
}

TEST_F(Echanges, TheServerAppliesAnOperationKeyOnce)
{
    const ChampsFormulaire champs{{"action", "save_operation"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "C20261218100000ab12"}, {"iu_membre", "MB1"},
                                  {"iu_produit", "PE1"}, {"type", "Epargne"}, {"montant", "50.0"}, {"devise", "FC"}, {"operation", "depot"},
                                  {"frais_montant", "0.0"}, {"verifier_solde", "0"}};
    // The second call also gets a success, although it adds nothing: a client that repeats itself
    // learns that its operation is recorded.
    for (int i = 0; i < 2; ++i) {
        const ReponseApi r = attendre(ApiHttp::postUnique("/zolt/mob/api_epargne_credit_mobile.php", champs, std::chrono::seconds(5)));
        EXPECT_EQ(r.status(), "success");
    }
    EXPECT_EQ(demo::epargne::lignesEpargne(serveur(), "operations", "M1").size(), 1);
}

TEST_F(Echanges, OnlineASecondPressWhileTheServerThinksIsIgnored)
{
    serveur().garderRequetes(50);
    enLigne(true);
    auto s = etat();
    serveur().route("/zolt/mob/api_epargne_credit_mobile.php", [](const demo::Requete& r, demo::ServeurDemo&) {
        demo::Reponse rep = demo::Reponse::json({{"status", "success"}, {"data", QJsonArray()}});
        // Only the recording is slow. The loading calls are answered at once, so the screen opens
        // without delay.
        if (r.champ("action") == "save_operation") rep.delaiMs = 500;
        return rep;
    });
    s->choisirProduit(s->_produitsEpargne.first());
    s->choisirDevise("FC");
    s->_montantController->setText("10");
    bool fini = false;
    // The first press is left running. After 50 ms it is still waiting for an answer that takes
    // 500.
    executerEnBoucle(s->_enregistrerOperation(), [&](std::exception_ptr) { fini = true; });
    patienter(50);
    EXPECT_TRUE(s->_enregistrementEnCours);
    // The second press returns without sending anything because _enregistrementEnCours is still
    // true.
    attendre(s->_enregistrerOperation());
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    int n = 0;
    // Each comparison adds 1 or 0, so n counts the recordings among all the calls to the script.
    for (const auto& q : serveur().requetesVers("/zolt/mob/api_epargne_credit_mobile.php")) n += q.champ("action") == "save_operation";
    EXPECT_EQ(n, 1);
}

TEST_F(Echanges, OnlineLoadersReadTheServersAnswersAndTheirNumbersGivenAsText)
{
    enLigne(true);
    serveur().route("/zolt/mob/api_epargne_credit_mobile.php", [](const demo::Requete& r, demo::ServeurDemo&) {
        if (r.champ("action") == "get_stats_membre")
            return demo::Reponse::json({{"status", "success"},
                                        {"epargne", QJsonArray{QJsonObject{{"devise", "FC"}, {"total_depot", "12.5"}, {"total_retrait", "abc"}, {"solde", 12.5}}}},
                                        {"credit", QJsonArray{QJsonObject{{"total_octroi", 3}}}}});
        if (r.champ("action") == "get_situation_membre")
            return demo::Reponse::json({{"status", "success"}, {"comptes_epargne", QJsonArray{QJsonObject{{"numero_compte", "S9"}, {"entree", "40"}, {"sortie", QJsonValue()}}}}});
        return demo::Reponse::json({{"status", "error"}});
    });
    auto s = etat();
    EXPECT_EQ(s->_statsEpargne["FC"].total_depot, 12.5);
    // A text that is not a number counts as 0 and does not make the whole answer fail.
    EXPECT_EQ(s->_statsEpargne["FC"].total_retrait, 0);
    // The credit row names no currency, so its figures are filed under the empty one.
    EXPECT_EQ(s->_statsCredit[""].total_octroi, 3);
    // The account number shown comes from the member's situation, the second answer routed above.
    EXPECT_EQ(s->_compteEpargne, "S9");
    const auto situation = attendre(s->_chargerSituationComptes());
    ASSERT_EQ(situation.first.size(), 1);
    EXPECT_EQ(situation.first[0]["entree"].toDouble(), 40);
    // A JSON null reads as 0, like the text that is not a number.
    EXPECT_EQ(situation.first[0]["sortie"].toDouble(), 0);
    // A refusal without message reads "Erreur serveur".
    try {
        // The action matches neither routed case, so the error answer without a message comes back
        // and must be thrown. Reaching the next line means that it was not.
        attendre(s->_apiEpargnePost({{"action", "inconnue"}, {"idm", "M1"}}));
        ADD_FAILURE() << "refus attendu";
    } catch (const ErreurEpargne& e) {
        EXPECT_EQ(e.message(), "Erreur serveur");
    }
}
}

namespace {
// Covers the history online, where rows are read from the server and a deletion is decided there.
// The local table is not involved: the test places its row on the server directly.
class SuppressionEnLigne : public EpargneTest {};

TEST_F(SuppressionEnLigne, OnlineTheHistoryIsTheServersAndADeletionAsksTheServer)
{
    enLigne(true);
    serveur().garderRequetes(30);
    demo::epargne::ajouterLigneEpargne(serveur(), "operations", {{"iu", "C9"}, {"iu_membre", "MB1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"montant", 5},
                                                                {"devise", "FC"}, {"type", "Epargne"}, {"operation", "depot"}, {"status", "0"}});
    auto s = etat();
    const Lignes avant = attendre(s->_getAllOperations());
    ASSERT_EQ(avant.size(), 1);
    // The row passed is the one the history returned, so its key iu comes from the server and is
    // what the deletion sends back.
    attendre(s->_supprimerOperationHybride(avant.first()));
    ASSERT_TRUE(attendreQue([&] { return !s->_chargement; }));
    // The history is asked again rather than read from a kept list, so an empty answer shows that
    // the server itself no longer offers the row.
    EXPECT_TRUE(attendre(s->_getAllOperations()).isEmpty());
    // Keeps the last deletion among the calls. It must carry the operation's key and the
    // institution's idm to point at the right row.
    demo::Requete suppression;
    for (const auto& q : serveur().requetesVers("/zolt/mob/api_epargne_credit_mobile.php"))
        if (q.champ("action") == "delete_operation") suppression = q;
    EXPECT_EQ(suppression.champ("iu"), "C9");
    EXPECT_EQ(suppression.champ("idm"), "M1");
    // Deleting it again: the server refuses, and the refusal is the error.
    try {
        // The same row is passed a second time although it is already deleted. The server's own
        // message must reach the caller as an ErreurEpargne and not be lost.
        attendre(s->_supprimerOperationHybride(avant.first()));
        ADD_FAILURE() << "refus attendu";
    } catch (const ErreurEpargne& e) {
        EXPECT_EQ(e.message(), "Opération introuvable");
    }
}
}
