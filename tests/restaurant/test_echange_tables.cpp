// The manual exchange of tables and waiters with the demo server, the till's menu by role, the
// dollars received, the customer suggestions and the loyalty figures of the till.
#include "outils_restaurant.h"
#include "restaurant/caisserestodesktop.h"
#include "restaurant/echange_tables.h"
#include "scripts_factures.h"
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Exchanges tables and waiters between the local database and the demo server, then works the till
// screen over the same fixture. The column etat steers the exchange: a row marked 'ok' has been
// sent or received, and one without that mark waits to go up. An upload sends the waiting rows of
// the branch and marks them once the server accepts; a download overwrites marked rows, adds
// unknown ones and leaves waiting ones alone. The exchange functions report success and failure
// alike as a message, so the tests compare that text first and then the rows.
class EchangeTables : public AvecRestaurant {
protected:
    void table(const QString& nom, const QString& iu, const QString& statut, const QString& suc = "S1")
    {
        // No etat is given, so a new table counts as waiting to go up; a test that needs it
        // already sent must mark it itself.
        bdd().insert("tbl", {{"nom_tbl", nom}, {"iu", iu}, {"serveur", "no"}, {"idm", "M1"}, {"id_suc", suc}, {"status", statut}});
    }
    void serveurLocal(const QString& nom, const QString& statut)
    {
        // No key iu is given either: the download test relies on waiters being matched by name.
        bdd().insert("serveurs", {{"nom", nom}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", statut}});
    }
    // A query that finds no row gives an empty map, so a missing row shows as a failed comparison
    // and not as a crash.
    QVariantMap ligneLocale(const QString& sql, const QVariantList& args) { return bdd().rawQuery(sql, args).value(0); }
};

TEST_F(EchangeTables, TheUploadSendsTheBranchsWaitingRowsAndMarksThemSent)
{
    table("Terrasse", "T1", "0");
    // Status "1" does not keep a table from being sent: T1 and T0 make the 2 rows received, while
    // T9 belongs to branch S2 and must stay behind, unmarked.
    table("Ancienne", "T0", "1");
    table("Ailleurs", "T9", "0", "S2");
    EXPECT_EQ(attendre(restaurant::envoiTables()), "Tables synchronisées en ligne avec succès !");
    const auto recues = demo::lignes_recues::lire(serveur(), "tbl", "M1");
    ASSERT_EQ(recues.size(), 2);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM tbl WHERE etat = 'ok'").toInt(), 2);
    EXPECT_NE(ligneLocale("SELECT etat FROM tbl WHERE iu = 'T9'", {}).value("etat").toString(), "ok");
    // Sent again with nothing changed, nothing goes; a table changed since goes alone.
    EXPECT_EQ(attendre(restaurant::envoiTables()), "Exception: Aucune donnée à synchroniser !");
    // A change written through bdd().update puts the row back among those waiting, which is what
    // lets the next upload find it.
    ASSERT_EQ(bdd().update("tbl", {{"serveur", "Jean"}}, "iu = ?", {"T1"}), 1);
    serveur().garderRequetes(10);
    // The record is cleared after the earlier uploads, so the count of 1 below covers the upload
    // of the changed table alone.
    serveur().oublierRequetes();
    EXPECT_EQ(attendre(restaurant::envoiTables()), "Tables synchronisées en ligne avec succès !");
    ASSERT_EQ(serveur().requetesVers("/zolt/mob/sync_tables.php").size(), 1);
    // The rows travel as a JSON array inside the form field "tables". Its single element shows
    // that T0, marked by the first upload, was left out.
    EXPECT_EQ(QJsonDocument::fromJson(serveur().requetesVers("/zolt/mob/sync_tables.php").first().champ("tables").toUtf8()).array().size(), 1);

    serveurLocal("Jean", "0");
    EXPECT_EQ(attendre(restaurant::envoiServeurs()), "Serveurs synchronisées en ligne avec succès !");
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "serveurs", "M1").size(), 1);
    EXPECT_EQ(ligneLocale("SELECT etat FROM serveurs", {}).value("etat").toString(), "ok") << "the waiter sent is not sent again";
    EXPECT_EQ(attendre(restaurant::envoiServeurs()), "Exception: Aucune donnée à synchroniser !");
}

TEST_F(EchangeTables, ASecondUploadWaitsForTheFirstAndSendsNothingAgain)
{
    table("Terrasse", "T1", "0");
    serveur().garderRequetes(10);
    // The first answer is slow: the second press must not send beside it.
    serveur().forcer("/zolt/mob/sync_tables.php", [] {
        demo::Reponse r = demo::Reponse::json({{"status", "success"}});
        // The delay keeps the first upload unfinished while the second is started; an immediate
        // answer would let the two run one after the other and prove nothing.
        r.delaiMs = 400;
        return r;
    }());
    // "?" stands for "not finished", since the functions may return an empty text as a real
    // result.
    QString premier = "?", second = "?";
    // The string is passed as a parameter and not captured: the lambda object is gone once this
    // statement ends, and a coroutine resumed later would read its captures from a dead object.
    // The reference parameter lives in the coroutine's frame, and the string itself outlives the
    // wait below.
    executerEnBoucle([](QString& m) -> QCoro::Task<> { m = co_await restaurant::envoiTables(); }(premier), [](std::exception_ptr) {});
    executerEnBoucle([](QString& m) -> QCoro::Task<> { m = co_await restaurant::envoiTables(); }(second), [](std::exception_ptr) {});
    ASSERT_TRUE(attendreQue([&] { return premier != "?" && second != "?"; }, 10000));
    EXPECT_EQ(premier, "Tables synchronisées en ligne avec succès !");
    EXPECT_EQ(second, "Exception: Aucune donnée à synchroniser !") << "the second reads the table once the first marked it";
    // One request for two presses: the second upload waited, found T1 already marked and had
    // nothing to send.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_tables.php").size(), 1);
}

TEST_F(EchangeTables, UploadFailuresSaySoAndMarkNothing)
{
    // An empty table and a table whose rows are all sent give the same message.
    EXPECT_EQ(attendre(restaurant::envoiTables()), "Exception: Aucune donnée à synchroniser !");
    table("Terrasse", "T1", "0");
    // On an HTTP error the server's own text "panne" is replaced by a general one; the refusal
    // forced next, given without an HTTP code, has its text passed on as it is.
    serveur().forcer("/zolt/mob/sync_tables.php", demo::Reponse::erreur("panne", 500));
    EXPECT_EQ(attendre(restaurant::envoiTables()), "Exception: Erreur serveur");
    serveur().forcer("/zolt/mob/sync_tables.php", demo::Reponse::erreur("Base pleine"));
    EXPECT_EQ(attendre(restaurant::envoiTables()), "Base pleine");
    // The row is still waiting after both failures, so a later upload takes it up again without
    // any action by the user.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM tbl WHERE etat = 'ok'").toInt(), 0);
}

TEST_F(EchangeTables, TheDownloadUpdatesTablesByKeyAndAddsTheOthers)
{
    table("Terrasse", "T1", "0");
    table("Salon", "T2", "0");
    table("Véranda", "T4", "0");
    // T1 and T2 went up earlier; T4 was changed here since and waits to go up.
    bdd().db().execute("UPDATE tbl SET etat = 'ok' WHERE iu IN ('T1', 'T2')");
    // One row for each outcome: T1 is known and marked, so it is updated; T3 is unknown, so it is
    // added; T4 is known but waiting here, so it is kept, even though the incoming copy says 'ok'.
    // T2 is absent from the answer and must survive.
    demo::lignes_recues::stocker(serveur(), "tbl", "M1",
                                 QJsonArray{QJsonObject{{"nom_tbl", "Terrasse"}, {"iu", "T1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"serveur", "no"}, {"status", "1"}, {"etat", "no"}},
                                            QJsonObject{{"nom_tbl", "Jardin"}, {"iu", "T3"}, {"idm", "M1"}, {"id_suc", "S1"}, {"serveur", "Jean"}, {"status", "0"}, {"etat", "no"}},
                                            QJsonObject{{"nom_tbl", "Véranda"}, {"iu", "T4"}, {"idm", "M1"}, {"id_suc", "S1"}, {"serveur", "no"}, {"status", "1"}, {"etat", "ok"}}});
    EXPECT_EQ(attendre(restaurant::recevoirTables()), "Tables importées avec succès !");
    EXPECT_EQ(ligneLocale("SELECT status FROM tbl WHERE iu = 'T1'", {}).value("status").toString(), "1");
    EXPECT_EQ(ligneLocale("SELECT serveur FROM tbl WHERE iu = 'T3'", {}).value("serveur").toString(), "Jean");
    EXPECT_EQ(ligneLocale("SELECT status FROM tbl WHERE iu = 'T2'", {}).value("status").toString(), "0") << "nothing is deleted";
    EXPECT_EQ(ligneLocale("SELECT status, etat FROM tbl WHERE iu = 'T4'", {}).value("status").toString(), "0") << "a change waiting to go up stays";
    EXPECT_EQ(ligneLocale("SELECT etat FROM tbl WHERE iu = 'T4'", {}).value("etat").toString(), "no");
    // Three local tables and the added T3 make 4; a fifth would mean that a known key was inserted
    // a second time.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM tbl").toInt(), 4);

    serveurLocal("Jean", "0");
    serveurLocal("Bola", "0");
    bdd().db().execute("UPDATE serveurs SET etat = 'ok' WHERE nom = 'Jean'");
    // The same outcomes for waiters, found by name: Jean is updated, Awa is added, and Bola,
    // changed here and not yet sent, keeps status "0" against the server's "1".
    demo::lignes_recues::stocker(serveur(), "serveurs", "M1",
                                 QJsonArray{QJsonObject{{"nom", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}, {"iu", "W1"}},
                                            QJsonObject{{"nom", "Awa"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "W2"}, {"etat", "no"}},
                                            QJsonObject{{"nom", "Bola"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}, {"iu", "W3"}}});
    EXPECT_EQ(attendre(restaurant::recevoirServeurs()), "Serveurs importés avec succès!");
    EXPECT_EQ(ligneLocale("SELECT status, etat FROM serveurs WHERE nom = 'Jean'", {}).value("status").toString(), "1");
    // A new waiter comes with the server's key.
    EXPECT_EQ(ligneLocale("SELECT iu FROM serveurs WHERE nom = 'Awa'", {}).value("iu").toString(), "W2");
    EXPECT_EQ(ligneLocale("SELECT status FROM serveurs WHERE nom = 'Bola'", {}).value("status").toString(), "0") << "a change waiting to go up stays";
    // The rows received are written as sent: none goes back up over another device's change.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM serveurs WHERE etat IS NOT 'ok' AND nom <> 'Bola'").toInt(), 0);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM tbl WHERE iu IN ('T1', 'T3') AND etat IS NOT 'ok'").toInt(), 0);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM serveurs").toInt(), 3);
}

TEST_F(EchangeTables, DownloadRefusalsAndOnlineModeGiveTheirMessages)
{
    EXPECT_EQ(attendre(restaurant::recevoirTables()), "Aucune donnée trouvée");
    serveur().forcer("/zolt/mob/recuperer_tables.php", demo::Reponse::erreur("panne", 503));
    EXPECT_EQ(attendre(restaurant::recevoirTables()), "Erreur serveur : 503.");
    // The ids are removed one at a time: the user id is still there for this call, so the missing
    // branch alone is enough to refuse the tables.
    prefs().remove("idsuc");
    EXPECT_EQ(attendre(restaurant::recevoirTables()), "Erreur : ID utilisateur ou succursale manquant !");
    prefs().remove("idm");
    EXPECT_EQ(attendre(restaurant::recevoirServeurs()), "Erreur : ID utilisateur manquant !");

    // Both ids are still missing here, yet the messages are those of the online mode, so the mode
    // is tested before the ids.
    prefs().setString("internet_only", "oui");
    struct Cas {
        const char* nom;
        std::function<QCoro::Task<QString>()> echange;
        QString message;
    };
    // Sending tables returns an empty text in this mode, whereas the other three explain why there
    // is nothing to do.
    const QList<Cas> cas{{"envoi des tables", restaurant::envoiTables, ""},
                         {"envoi des serveurs", restaurant::envoiServeurs, "Mode 100% internet : les données sont déjà en ligne."},
                         {"réception des tables", restaurant::recevoirTables, "Mode 100% internet : les tables sont déjà lues en ligne."},
                         {"réception des serveurs", restaurant::recevoirServeurs, "Mode 100% internet : les serveurs sont déjà lus en ligne."}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(attendre(c.echange()), c.message);
    }
}

// Opens the real till screen in a window over the database of the exchange fixture. ouvrir returns
// once the screen reports that it has loaded, and the pointer is good until f is reset or ouvrir
// is called again.
class EcranTill : public EchangeTables {
protected:
    RestaurantManagementScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new RestaurantManagementScreen;
        f->nav->push(e);
        // EXPECT is used because ASSERT returns without a value and does not compile in a method
        // that returns a pointer.
        EXPECT_TRUE(attendreQue([e] { return e->pret(); }));
        return e;
    }
};

TEST_F(EcranTill, TheMenuShowsItsEntriesByRoleAndReportRight)
{
    struct Cas {
        QString role, rapports;
        QStringList entrees;
    };
    const QStringList base{"Importer les Tables", "Version Mobile", "Exporter les Tables"};
    const QStringList ventes{"Importer les Ventes", "Exporter les Ventes"};
    const QStringList rapports{"Historique Mensuelle des Ventes", "Rapport des Ventes", "Factures", "Liste des commandes en cours"};
    // The concatenations follow the order of the menu: the report right inserts its four entries
    // between the base and the sales entries, and the Admin role puts the report by waiter before
    // them.
    const QList<Cas> cas{{"User", "non", base + ventes},
                         {"User", "oui", base + rapports + ventes},
                         {"Admin", "oui", base + QStringList{"Rapport des Ventes par Serveur"} + rapports + ventes}};
    for (const Cas& c : cas) {
        SCOPED_TRACE((c.role + " " + c.rapports).toStdString());
        // Role and right are set before the till is built, and each case opens a new one, so no
        // menu is carried over from the case before.
        prefs().setString("role", c.role);
        prefs().setString("voir_rapport_vente", c.rapports);
        auto* e = ouvrir();
        QStringList textes;
        for (QAction* a : trouver<QToolButton>(e, "menuCaisseResto")->menu()->actions()) textes << a->text();
        // Comparing whole lists checks the order too, and catches an entry shown to a role that
        // should not have it.
        EXPECT_EQ(textes, c.entrees);
        f.reset();
    }
}

TEST_F(EcranTill, DollarsReceivedAreConvertedAndCompletedByFrancs)
{
    // The rate is in francs per dollar and is set before the till opens.
    prefs().setString("taux", "2500");
    auto* e = ouvrir();
    auto* usd = trouver<QCheckBox>(e, "usd");
    ASSERT_TRUE(usd->isVisible());
    saisir(e, "montantRecu", "10");
    // With the box unticked the amount is taken as francs, so the rate leaves the 10 alone.
    EXPECT_DOUBLE_EQ(e->montantRecuFc(), 10);
    usd->setChecked(true);
    saisir(e, "montantRecuFc", "1000");
    // 10 dollars x 2500 + 1000 francs = 26000.
    EXPECT_DOUBLE_EQ(e->montantRecuFc(), 26000);
    usd->setChecked(false);
    // Once unticked, neither the rate nor the 1000 francs of the second field counts, and the 10
    // is francs again.
    EXPECT_DOUBLE_EQ(e->montantRecuFc(), 10);
}

TEST_F(EcranTill, SuggestionsLeaveOutDebtorsAndAChoiceFillsNameAndTelephone)
{
    bdd().insert("clients", {{"client", "Mado"}, {"tel", "0990001"}, {"montant_restant", 0}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "C1"}});
    // Madi matches "mad" just as Mado does; the 500 still owed is the one thing that keeps this
    // customer off the list.
    bdd().insert("clients", {{"client", "Madi"}, {"tel", "0990002"}, {"montant_restant", 500}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "C2"}});
    auto* e = ouvrir();
    auto* liste = trouver<QListWidget>(e, "suggestionsClients");
    trouver<QLineEdit>(e, "nomClient")->setFocus();
    saisir(e, "nomClient", "mad");
    // The list is filled some time after the typing, so the test waits for it instead of reading
    // it at once.
    ASSERT_TRUE(attendreQue([&] { return liste->count() == 1; }));
    EXPECT_TRUE(liste->item(0)->text().startsWith("Mado"));
    // The signal is emitted directly, which stands for the click without needing the item's
    // position on screen.
    liste->itemClicked(liste->item(0));
    EXPECT_EQ(trouver<QLineEdit>(e, "nomClient")->text(), "Mado");
    EXPECT_EQ(trouver<QLineEdit>(e, "telephone")->text(), "0990001");
    // The choice writes into the name field as typing does, but the list must be empty afterwards
    // and not offer the chosen name again.
    EXPECT_EQ(liste->count(), 0);
}

TEST_F(EcranTill, TheLoyaltyBalanceFollowsTheNameAfterAPause)
{
    prefs().setString("fidelite_client", "oui");
    prefs().setString("points_fidelite", "1");
    // At 1000 francs for 1 point, the 30 points entered below are worth 30 x 1000 = 30000.
    prefs().setString("montant_points", "1000");
    bdd().insert("gestion_fidelite", {{"client", "Mado"}, {"type", "Entree"}, {"point", 30}, {"status", "0"}, {"date_operation", "2026-03-15"}, {"iu", "G1"}});
    auto* e = ouvrir();
    saisir(e, "nomClient", "Mado");
    // Read straight after the typing, before the event loop has run: the balance must not be
    // looked up at each keystroke.
    EXPECT_DOUBLE_EQ(e->solde().points, 0) << "not before the pause";
    ASSERT_TRUE(attendreQue([e] { return e->solde().points == 30; }));
    EXPECT_DOUBLE_EQ(e->solde().valeur, 30000);
    saisir(e, "nomClient", "");
    // Emptying the name clears the balance at once, without the pause, so the points of one
    // customer are not left showing for the next.
    EXPECT_DOUBLE_EQ(e->solde().points, 0);
}
}
