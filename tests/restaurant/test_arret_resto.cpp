// The till killed in a child process at its worst moments, then run again on the same profile:
// locally inside the checkout's transaction, online after the server stored the sale but before
// its answer came, and while an order ticket prints. Each restart leaves one sale, or every unit
// still to send.
#include "fixture.h"
#include "processus_enfant.h"
#include "outils_impression.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "restaurant/tickets_resto.h"
#include "scripts_caisse_resto.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/caisse_service.h"
#include "plateforme/horloge.h"
#include <QJsonArray>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace test_arret_resto {

// Plays a till and its killer in two processes. ArretResto starts the disabled EnfantResto test as
// a child, with the scenario in an environment variable, kills it with SIGKILL at a chosen moment,
// then runs it again to its end on the same profile. The child speaks through lines on its
// standard output; the parent then reads the child's database or the demo server's stored rows.
// Inside the child, the update hook raises this flag and the commit hook reads it, so the process
// stops in the checkout's commit.
bool tableLiberee = false;

// SQLite calls this while a row change is under way and forbids using the connection from here, so
// it does no more than raise a flag for surCommit.
void surEcriture(void*, int, const char*, const char* table, sqlite3_int64)
{
    if (std::strcmp(table, "tbl") == 0) tableLiberee = true;
}

// The checkout's last row is written: the commit stops for good and the parent kills the child.
int surCommit(void*)
{
    // Zero lets the commit go on; another value would turn it into a rollback. Commits that come
    // before a write to tbl therefore pass untouched.
    if (!tableLiberee) return 0;
    std::printf("DANS_LA_TRANSACTION\n");
    // Standard output to a pipe is buffered: without the flush the mark would die with the process
    // and the parent would wait in vain.
    std::fflush(stdout);
    // pause() returns after a handled signal, hence the loop. The hook never gives control back,
    // so the transaction is still uncommitted at the kill and the next opening must find none of
    // its rows.
    for (;;) ::pause();
}

// Terrasse's bill of 3,000 paid 1,000 by Mado: a part-paid sale.
restaurant::Encaissement venteMado()
{
    restaurant::Encaissement e;
    e.tableid = "T1";
    e.nomTable = "Terrasse";
    e.serveur = "Jean";
    e.client = "Mado";
    // Three units at 1000 without tax make 3000, so 1000 received leaves 2000 owed, the figure the
    // parent looks for in clients.
    e.recu = 1000;
    return e;
}

// Empty on purpose: its name is half of the test filter that lancer() passes to the child, so the
// two must change together.
class EnfantResto : public ZoltTest {};

class ArretResto : public ZoltTest {
protected:
    // Both runs get this same folder. The second finds the database and preferences the first one
    // left, which is the whole point of the restart.
    QString profil() const { return dossier() + "/profil"; }
    std::unique_ptr<QProcess> lancer(const QString& scenario, bool arreter)
    {
        // The child sees arreter through ZOLT_TEST_ARRET_RESTO, which it tests for presence, not
        // for a value.
        return lancerEnfant({"EnfantResto.DISABLED_ServLaTable", "ZOLT_TEST_ENFANT_RESTO", "ZOLT_TEST_ARRET_RESTO"}, profil(), serveur().url(),
                            arreter, {{"ZOLT_TEST_SCENARIO_RESTO", scenario}});
    }
    // Runs the child until it prints the mark, then kills it.
    void tuerA(const QString& scenario, const QByteArray& marque)
    {
        auto premier = lancer(scenario, true);
        QByteArray sortie;
        // Output is gathered across reads because the mark can arrive in pieces. A child that ends
        // by itself also stops the wait, and the state check below then tells the two outcomes
        // apart.
        ASSERT_TRUE(attendreQue([&] {
            sortie += premier->readAll();
            return sortie.contains(marque) || premier->state() == QProcess::NotRunning;
        }, 60000));
        ASSERT_EQ(premier->state(), QProcess::Running) << sortie.toStdString();
        ::kill(pid_t(premier->processId()), SIGKILL);
        // The dead process must be gone before the restart, or two tills could hold the same
        // database.
        ASSERT_TRUE(attendreQue([&] { return premier->state() == QProcess::NotRunning; }, 10000));
    }
    // Runs the scenario without the stop, requires a normal exit within a minute and returns what
    // the child printed for the caller to search.
    QByteArray relancer(const QString& scenario)
    {
        auto second = lancer(scenario, false);
        EXPECT_TRUE(attendreQue([&] { return second->state() == QProcess::NotRunning; }, 60000));
        const QByteArray sortie = second->readAll();
        EXPECT_EQ(second->exitCode(), 0) << sortie.toStdString();
        return sortie;
    }
};

// The DISABLED_ prefix keeps this body out of an ordinary run. One body serves both runs: arreter
// tells the run to be killed from the restart.
TEST_F(EnfantResto, DISABLED_ServLaTable)
{
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_RESTO").isEmpty()) GTEST_SKIP() << "lancé par ArretResto";
    const QString scenario = qEnvironmentVariable("ZOLT_TEST_SCENARIO_RESTO");
    // Both runs share one fixed instant, so the invoice number drawn from it can be predicted:
    // FS20260318123005.
    Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(12, 30, 5)));
    // Loyalty is counted by amount here, 1 point for every 100, so a bill of 3000 earns 30 points.
    for (auto [k, v] : QList<QPair<QString, QString>>{{"id", "U7"}, {"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Kasa"}, {"email", "kasa@resto.cd"},
                                                        {"devise", "FC"}, {"fidelite_client", "oui"}, {"ne_pas_considerer_point_par_produit", "oui"},
                                                        {"montant_points", "100"}, {"points_fidelite", "1"},
                                                        {"internet_only", scenario == "enligne" ? "oui" : "non"}})
        prefs().setString(k, v);
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    const bool arreter = qEnvironmentVariableIsSet("ZOLT_TEST_ARRET_RESTO");
    const QVariantMap brochette{{"id", 1},       {"produit", "Brochette"}, {"barcode", "1001"}, {"nature", "Plat"}, {"pa", 400}, {"pv", 1000},
                                {"tva", 0},      {"devise", "FC"},         {"id_categorie", "DIVERS"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}};
    if (scenario == "local" || scenario == "ticket") {
        // The killed run has already committed the table and its three units, so the restart skips
        // the seeding. Adding them again would double the bill to 6000.
        if (db.db().scalaire("SELECT COUNT(*) FROM tbl").toInt() == 0) {
            db.db().execute("INSERT INTO tbl (nom_tbl, iu, serveur, idm, id_suc, status) VALUES ('Terrasse', 'T1', 'Jean', 'M1', 'S1', '0')");
            for (int i = 0; i < 3; ++i) restaurant::ajouterUnite(brochette, "T1", "Jean");
        }
        if (scenario == "ticket" && !arreter) {
            // The restart: what the killed print left.
            std::printf("EN_ATTENTE=%g\n", db.db().scalaire("SELECT SUM(qte_par_gros) FROM ventes WHERE status = '3'").toDouble());
            return;
        }
        if (scenario == "ticket") {
            // The print dialog is up when the process dies: nothing may be marked sent.
            FauxDialogue dialogue(FauxDialogue::Reponse::retenue);
            // The timer fires from the event loop that runs while the ticket is awaited, so the
            // mark goes out with the held dialog still pending.
            QTimer::singleShot(300, [] {
                std::printf("TICKET_EN_COURS\n");
                std::fflush(stdout);
            });
            try {
                attendre(restaurant::imprimerTicket(restaurant::Ticket::Divers, "T1", "Terrasse", "Jean", false));
            } catch (const restaurant::RefusResto&) {
            }
            return;
        }
        // The hooks go in after the seeding because the seeding writes tbl as well: set earlier,
        // they would stop the process on that insert and not in the checkout.
        if (arreter) {
            sqlite3_update_hook(db.db().handle(), surEcriture, nullptr);
            sqlite3_commit_hook(db.db().handle(), surCommit, nullptr);
        }
        const restaurant::Encaissement e = venteMado();
        try {
            restaurant::encaisser(e);
        } catch (const restaurant::RefusResto& r) {
            std::printf("REFUS=%s\n", qPrintable(r.texte()));
        }
        return;
    }
    // Online: the server holds the table's cart; the first run fills it.
    if (!restaurant::en_ligne::encaissementEnAttente("T1") && !arreter) {
        std::printf("RIEN_EN_ATTENTE\n");
    }
    // The restart adds nothing to the cart. If it succeeds, it is through the checkout kept on the
    // device before the kill.
    if (arreter)
        for (int i = 0; i < 3; ++i) attendre(restaurant::en_ligne::ajouterUnite(brochette, "T1", "Jean"));
    const restaurant::Encaissement e = venteMado();
    try {
        const auto r = attendre(restaurant::en_ligne::encaisser(e));
        std::printf("FACTURE=%s\n", qPrintable(r.facture));
    } catch (const restaurant::RefusResto& r) {
        std::printf("REFUS=%s\n", qPrintable(r.texte()));
    }
    std::fflush(stdout);
}

TEST_F(ArretResto, AKillInsideTheLocalCheckoutLeavesOneSaleAfterTheRestart)
{
    tuerA("local", "DANS_LA_TRANSACTION");
    const QByteArray sortie = relancer("local");
    EXPECT_FALSE(sortie.contains("REFUS=")) << sortie.toStdString();
    sqlite3* db = ouvrirBaseEnfant(sortie);
    ASSERT_NE(db, nullptr) << sortie.toStdString();
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM ventes WHERE status = '3'"), 0);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(DISTINCT facture) FROM ventes"), 1);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM journaliers"), 1);
    EXPECT_EQ(valeurSql(db, "SELECT montant FROM journaliers"), 1000);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM clients"), 1);
    // The 3000 bill less the 1000 paid. A checkout recorded twice would show here, in the two
    // counts above and in the points below.
    EXPECT_EQ(valeurSql(db, "SELECT montant_restant FROM clients"), 2000);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM gestion_fidelite"), 1);
    EXPECT_EQ(valeurSql(db, "SELECT point FROM gestion_fidelite"), 30);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM tbl WHERE serveur = 'no'"), 1);
    sqlite3_close(db);
}

TEST_F(ArretResto, AKillAfterTheServerStoredTheSaleLeavesOneSaleThere)
{
    // The server stores the sale, then holds its answer while the till is killed.
    bool retenir = true;
    // The demo handler runs first, so the sale is stored before the answer is delayed. The flag
    // drops after one use: the restart's request is answered at once.
    serveur().route("/zolt/mob/api_caisse_resto.php", [&retenir](const demo::Requete& r, demo::ServeurDemo& s) {
        demo::Reponse rep = demo::repondreCaisseResto(r, s);
        if (r.champ("action") == "valider_commande" && retenir) {
            retenir = false;
            rep.delaiMs = 60000;
        }
        return rep;
    });
    demo::lignes_recues::stocker(serveur(), "tbl", "M1", QJsonArray{QJsonObject{{"nom_tbl", "Terrasse"}, {"iu", "T1"}, {"serveur", "Jean"}, {"idm", "M1"},
                                                                                {"id_suc", "S1"}, {"status", "0"}}});
    auto premier = lancer("enligne", true);
    QByteArray sortie;
    // The killed child prints nothing at the right moment, so the parent watches the server's own
    // rows: a line with status 5 is the part-paid sale being stored.
    ASSERT_TRUE(attendreQue([&] {
        sortie += premier->readAll();
        for (const auto& l : demo::lignes_recues::lire(serveur(), "ventes", "M1"))
            if (l.value("status").toString() == "5") return true;
        return premier->state() == QProcess::NotRunning;
    }, 60000));
    ASSERT_EQ(premier->state(), QProcess::Running) << sortie.toStdString();
    ::kill(pid_t(premier->processId()), SIGKILL);
    ASSERT_TRUE(attendreQue([&] { return premier->state() == QProcess::NotRunning; }, 10000));

    const QByteArray second = relancer("enligne");
    EXPECT_TRUE(second.contains("FACTURE=FS20260318123005")) << second.toStdString();
    EXPECT_FALSE(second.contains("RIEN_EN_ATTENTE")) << "the kept checkout is sent again";
    int vendues = 0;
    for (const auto& l : demo::lignes_recues::lire(serveur(), "ventes", "M1")) vendues += l.value("status").toString() == "5";
    EXPECT_EQ(vendues, 1);
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "journaliers", "M1").size(), 1);
    const auto clients = demo::lignes_recues::lire(serveur(), "clients", "M1");
    ASSERT_EQ(clients.size(), 1);
    // The amount stays at 3000. A resent checkout taken for a new sale would bring it to 6000.
    EXPECT_DOUBLE_EQ(clients[0].value("montant").toDouble(), 3000);
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "gestion_fidelite", "M1").size(), 1);
}

TEST_F(ArretResto, AKillWhileATicketPrintsLeavesEveryUnitToSend)
{
    tuerA("ticket", "TICKET_EN_COURS");
    const QByteArray sortie = relancer("ticket");
    EXPECT_TRUE(sortie.contains("EN_ATTENTE=3")) << sortie.toStdString();
}
}
