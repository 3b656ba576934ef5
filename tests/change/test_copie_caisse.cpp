// The cash ledger's copy with the server: the import's merge (the server's copy taken by key,
// pending local changes kept, keyless and repeated rows), the export of the rows waiting to go up
// in batches of 400, stored once per key and marked sent, and the messages of both.
#include "change/journal_caisse.h"
#include "change/solde_caisse_change.h"
#include "components/barre_message.h"
#include "outils_change.h"
#include "pilotage_ecrans.h"
#include <QDateEdit>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Checks both directions of the cash ledger's copy: server rows merged into the local table, and
// local rows sent up. The column etat ties the two together: "no" marks a row waiting to go up,
// "ok" one that matches the server; status is "0" for a live row and "1" for a deleted one. Two
// tests share a usual path: seed rows here or on the demo server, open the page, answer the period
// dialog, then wait for the message. The merge is also called directly, without a screen, to check
// its counts and its choice between two copies of a key.
class CopieCaisse : public ChangeTest {
protected:
    static void locale(const QString& iu, const QString& status, const QString& etat, const QString& date = "2026-12-10")
    {
        DatabaseService::instance().insert("caisse_change", {{"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "kasa@change.cd"},
                                                             {"caissier_nom", "Kasa"}, {"devise", "USD"}, {"sens", "entree"}, {"montant", 10.0},
                                                             {"type", "INITIAL"}, {"libelle", "Solde initial"}, {"date_operation", date},
                                                             {"heure", "08:00:00"}, {"status", status}});
        // The gateway marks every write as waiting for its upload; an uploaded row says "ok".
        DatabaseService::instance().transaction([&](Transaction& t) { t.execute("UPDATE caisse_change SET etat = ? WHERE iu = ?", {etat, iu}); });
    }
    // Differs from the local helper in amount, cashier and currency, so that a look at the row
    // tells which copy won: 25 from Lea is the server's, 10 from Kasa the local one. It also
    // carries an id and an unknown column, which the merge must cope with.
    static QJsonObject recue(const QString& iu, const QString& status, double montant = 25)
    {
        return QJsonObject{{"id", 77},          {"iu", iu},          {"idm", "M1"},          {"id_suc", "S1"},
                           {"caissier_iu", "lea@change.cd"}, {"caissier_nom", "Lea"}, {"devise", "FC"},
                           {"sens", "entree"},  {"montant", montant}, {"type", "INITIAL"}, {"date_operation", "2026-12-12"},
                           {"heure", "09:00:00"}, {"status", status}, {"colonne_inconnue", "x"}};
    }
    static QString statut(const QString& iu)
    {
        const Lignes l = requete("SELECT status FROM caisse_change WHERE iu = ?", {iu});
        // A word of its own for a row that does not exist, so that a missing row is not mistaken
        // for a live or deleted one.
        return l.isEmpty() ? QStringLiteral("absente") : l.first().value("status").toString();
    }
    SoldeCaisseChangePage* ouvrir(const QString& role = "Caissier")
    {
        // The role is set before the page is created, because it decides which branch an import
        // asks for.
        prefs().setString("role", role);
        return ouvrirEcran<SoldeCaisseChangePage>();
    }
    // Runs a menu entry and answers its period dialog.
    void periode(SoldeCaisseChangePage* e, const char* entree, QDate debut, QDate fin)
    {
        // Returns right after the dialog is validated, while the copy may still be running; call
        // attendreMessage next to wait for its end.
        entreeMenu(e, "boutonMenu", entree);
        QDialog* d = nullptr;
        // On failure this leaves the helper only, before the null dialog is used; the calling test
        // continues.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialoguePeriode")) != nullptr; }));
        d->findChild<QDateEdit*>("dateDebut")->setDate(debut);
        d->findChild<QDateEdit*>("dateFin")->setDate(fin);
        cliquer(d, "valider");
    }
    // Gives back the whole message that starts with the given text, or an empty string when the
    // wait runs out, so the caller's comparison then fails.
    static QString attendreMessage(SoldeCaisseChangePage* e, const QString& debut)
    {
        // Kept across the polls: a message seen once still counts if it has left the bar by the
        // time the work ends.
        QString vu;
        // A period's copy sends a thousand rows in several batches: on a loaded machine that
        // takes longer than the default wait.
        attendreQue([&] {
            for (const QString& t : BarreMessage::textesVisibles(e))
                if (t.startsWith(debut)) vu = t;
            // Waiting for the end of the work as well lets the test read the table or start
            // another copy straight after.
            return !vu.isEmpty() && !e->travailEnCours();
        }, 30000);
        return vu;
    }
};

TEST_F(CopieCaisse, MergeTakesTheServersCopyByKeyButKeepsPendingLocalChanges)
{
    locale("K1", "0", "ok");    // deleted on the server since
    locale("K2", "1", "ok");    // deleted here and uploaded, live again on the server
    locale("K3", "1", "no");    // deleted here, not uploaded yet: stays deleted
    // Two additions are expected, N1 and N2, the latter although it arrives deleted. Two updates,
    // K1 and K2. The pending K3, the second N1 and the row without a key count in neither.
    QJsonArray recues{recue("K1", "1"), recue("K2", "0"), recue("K3", "0"), recue("N1", "0"), recue("N1", "1"), recue("", "0"), recue("N2", "1")};
    // Kept for a second merge further down; it would contradict the deleted K1 in this first one.
    QJsonObject sansStatut = recue("K1", "0");
    sansStatut.remove("status");
    const BilanCopie b = JournalCaisse::fusionner("M1", recues);
    EXPECT_EQ(b.ajouts, 2);
    EXPECT_EQ(b.majs, 2);
    EXPECT_EQ(statut("K1"), "1");
    EXPECT_EQ(statut("K2"), "0");
    EXPECT_EQ(statut("K3"), "1");
    EXPECT_EQ(statut("N2"), "1");
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM caisse_change WHERE iu = 'N1'").first().value("n").toInt(), 1) << "a key twice is added once";
    // A row without a key could not be recognised at the next import and would be added again each
    // time, so it is left out.
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM caisse_change WHERE iu = '' OR iu IS NULL").first().value("n").toInt(), 0);
    // A known row takes the server's copy of every exchanged column, as sent.
    const Lignes k1 = requete("SELECT montant, caissier_iu, libelle, etat FROM caisse_change WHERE iu = 'K1'");
    // The local row was worth 10: the merge replaces the values too, not just the status.
    EXPECT_EQ(k1.first().value("montant").toDouble(), 25);
    EXPECT_EQ(k1.first().value("caissier_iu").toString(), "lea@change.cd");
    EXPECT_EQ(k1.first().value("etat").toString(), "ok");
    // A row deleted here and not sent keeps every value of its own.
    const Lignes k3 = requete("SELECT montant, caissier_iu, etat FROM caisse_change WHERE iu = 'K3'");
    EXPECT_EQ(k3.first().value("montant").toDouble(), 10);
    // Still waiting, so the deletion made here can go up at the next export.
    EXPECT_EQ(k3.first().value("etat").toString(), "no");
    const Lignes n1 = requete("SELECT id, caissier_iu, montant, etat FROM caisse_change WHERE iu = 'N1'");
    // The id belongs to the server's own numbering; copied here, it could clash with that of
    // another local row.
    EXPECT_NE(n1.first().value("id").toInt(), 77) << "the server's id is dropped";
    EXPECT_EQ(n1.first().value("montant").toDouble(), 25);
    EXPECT_EQ(n1.first().value("etat").toString(), "ok") << "a row received is not sent back";
    // Relies on the first merge, which left K1 deleted: the row received without a status brings
    // it back to life.
    EXPECT_EQ(JournalCaisse::fusionner("M1", QJsonArray{sansStatut}).majs, 1);
    EXPECT_EQ(statut("K1"), "0") << "a known row without status becomes live";
}

TEST_F(CopieCaisse, ImportAsksTheCashiersBranchAndSaysWhatItMerged)
{
    // SV1 is unknown here and SV2 is live here but deleted on the server: one addition and one
    // update, the counts the message must give.
    demo::stockerLignes(serveur(), "caisse_change", "M1", {recue("SV1", "0"), recue("SV2", "1")});
    locale("SV2", "0", "ok");
    auto* e = ouvrir();
    periode(e, "Importer", QDate(2026, 12, 1), QDate(2026, 12, 18));
    EXPECT_EQ(attendreMessage(e, "Import"), QString::fromUtf8("Import terminé : 1 ajout(s), 1 mise(s) à jour"));
    const auto p = postes(CaisseChangeService::script(), "sync_import");
    ASSERT_EQ(p.size(), 1);
    // The default role is the cashier, whose import is limited to the branch S1.
    EXPECT_EQ(p.first().champ("id_suc"), "S1");
    EXPECT_EQ(p.first().champ("date_debut"), "2026-12-01");
    EXPECT_EQ(p.first().champ("date_fin"), "2026-12-18");
    EXPECT_EQ(statut("SV1"), "0");
    EXPECT_EQ(statut("SV2"), "1");
    // The first window is taken down before the page is opened again under the other role.
    f.reset();
    auto* admin = ouvrir("Admin");
    // The period starts one day after the date of the server's two rows, so nothing comes back.
    // The point here is the branch in the request.
    periode(admin, "Importer", QDate(2026, 12, 13), QDate(2026, 12, 18));
    EXPECT_EQ(attendreMessage(admin, "Import"), QString::fromUtf8("Import terminé : 0 ajout(s), 0 mise(s) à jour"));
    EXPECT_EQ(postes(CaisseChangeService::script(), "sync_import").last().champ("id_suc"), "") << "an administrator asks every branch";
}

TEST_F(CopieCaisse, ImportFailuresLeaveTheTableAsItWas)
{
    locale("K1", "0", "ok");
    auto* e = ouvrir();
    struct Cas {
        demo::Reponse reponse;
        QString attendu;
    };
    // Three ways to fail: the script refuses with its own message, it reports success but the data
    // is a text and not a list, and the answer is not JSON at all. In the last case the start of
    // the answer is quoted to help find the cause.
    const QList<Cas> cas{
        {demo::Reponse::erreur("Période refusée"), QString::fromUtf8("Erreur import : Exception: Période refusée")},
        {demo::Reponse::json(QJsonObject{{"status", "success"}, {"data", "K1"}}),
         QString::fromUtf8("Erreur import : Exception: Réponse invalide : data n'est pas une liste")},
        {demo::Reponse::brut("<html>panne</html>", "text/html"),
         QString::fromUtf8("Erreur import : Exception: Réponse non-JSON du serveur (api_caisse_change.php absent ou en erreur). Début de la réponse : "
                           "<html>panne</html>")},
    };
    for (const Cas& c : cas) {
        serveur().forcer(CaisseChangeService::script(), c.reponse);
        // The same page serves for the three cases, so a failure must also leave the menu ready
        // for another try.
        periode(e, "Importer", QDate(2026, 12, 1), QDate(2026, 12, 18));
        EXPECT_EQ(attendreMessage(e, "Erreur import"), c.attendu);
        EXPECT_EQ(dialogue<QDialog>("dialogueChargement"), nullptr) << "the waiting dialog closes";
    }
    // One row, still live: none of the three failures added to the table or changed it.
    EXPECT_EQ(requete("SELECT iu, status FROM caisse_change").size(), 1);
    EXPECT_EQ(statut("K1"), "0");
}

TEST_F(CopieCaisse, CancellingThePeriodDoesNothing)
{
    auto* e = ouvrir();
    entreeMenu(e, "boutonMenu", "Exporter");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialoguePeriode")) != nullptr; }));
    // The two entries share the period dialog; its title tells which copy it is for.
    EXPECT_EQ(d->windowTitle(), "Exporter le solde de caisse");
    cliquer(d, "annuler");
    // The work flag must fall on a cancel too, otherwise the page would stay busy.
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    EXPECT_EQ(dialogue<QDialog>("dialogueChargement"), nullptr);
    // The answer to the dialog decides before anything is sent: no request, no waiting dialog and
    // no message.
    EXPECT_TRUE(postes(CaisseChangeService::script(), "sync_export").isEmpty());
    EXPECT_TRUE(BarreMessage::textesVisibles(e).isEmpty());
}

// Only the rows waiting to go up leave, and each is marked sent once the server took it: a row
// this device did not change since it took the server's copy would put that older copy back over
// another device's later change.
TEST_F(CopieCaisse, ExportSendsTheRowsWaitingToGoUpInBatchesStoredOncePerKeyAndMarksThemSent)
{
    // One transaction for the 950 rows. None names its etat: the write itself marks them as
    // waiting, which is what makes them leave.
    DatabaseService::instance().transaction([](Transaction& t) {
        // The index spreads the rows: odd ones go to S1 and even ones to S2, and one in ten is
        // deleted, 95 in all. All 950 are expected to leave although the page is a cashier's, so
        // the export is not limited to one branch as the import is.
        for (int i = 0; i < 950; ++i)
            t.insert("caisse_change", {{"iu", QString("E%1").arg(i)}, {"idm", "M1"}, {"id_suc", i % 2 ? "S1" : "S2"}, {"caissier_iu", "kasa@change.cd"},
                                       {"devise", "USD"}, {"sens", "entree"}, {"montant", 1.0}, {"type", "INITIAL"}, {"date_operation", "2026-12-05"},
                                       {"status", i % 10 ? "0" : "1"}});
    });
    // A row taken from the server and one out of the period: neither goes.
    locale("OK1", "0", "ok", "2026-12-18");
    // Waiting but dated the day before the period, whereas the row above lies on its last day and
    // is held back only by its "ok". Each one tests a single condition.
    locale("HORS", "0", "no", "2026-11-30");
    auto* e = ouvrir();
    periode(e, "Exporter", QDate(2026, 12, 1), QDate(2026, 12, 18));
    EXPECT_EQ(attendreMessage(e, "Export"), QString::fromUtf8("Export terminé : 950 ajout(s), 0 mise(s) à jour"));
    const auto lots = postes(CaisseChangeService::script(), "sync_export");
    ASSERT_EQ(lots.size(), 3);
    QList<int> tailles;
    // Each post carries its batch as a JSON array written in one text field, so the field has to
    // be parsed before its rows can be counted.
    for (const auto& l : lots) tailles << int(QJsonDocument::fromJson(l.champ("operations").toUtf8()).array().size());
    // 950 rows make two full batches of 400 and a last one of 150.
    EXPECT_EQ(tailles, QList<int>({400, 400, 150}));
    const QJsonObject premiere = QJsonDocument::fromJson(lots.first().champ("operations").toUtf8()).array().first().toObject();
    // The rows leave whole, with the technical columns as well as those of the ledger.
    for (const char* c : {"id", "sys", "etat", "iu", "status"}) EXPECT_TRUE(premiere.contains(c)) << c;
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "caisse_change", "M1"), 950) << "deleted rows included, the day before excluded";
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM caisse_change WHERE etat = 'no'").first().value("n").toInt(), 1) << "only the row out of the period waits";
    // Nothing waits in the period: nothing goes.
    periode(e, "Exporter", QDate(2026, 12, 1), QDate(2026, 12, 18));
    // Shows that the rows sent were marked: the same period that held 950 rows a moment ago now
    // has none waiting.
    EXPECT_EQ(attendreMessage(e, "Aucune"), QString::fromUtf8("Aucune donnée à exporter sur cette période"));
    // Still the three posts of the first export: an empty selection sends no request at all.
    EXPECT_EQ(postes(CaisseChangeService::script(), "sync_export").size(), 3);
    // A deletion made here goes, over the server's copy of its key.
    DatabaseService::instance().rawUpdate("UPDATE caisse_change SET status = '1', etat = 'no' WHERE iu = 'E1'");
    periode(e, "Exporter", QDate(2026, 12, 1), QDate(2026, 12, 18));
    // The server already knows the key E1, so it reports an update and not an addition.
    EXPECT_EQ(attendreMessage(e, "Export"), QString::fromUtf8("Export terminé : 0 ajout(s), 1 mise(s) à jour"));
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "caisse_change", "M1"), 950) << "a key is stored once";
    // The server's copy of E1 was live, since 1 is not a multiple of 10; it now carries the
    // deletion.
    EXPECT_EQ(demo::ligneStockee(serveur(), "caisse_change", "M1", "E1").value_or(QJsonObject{}).value("status").toString(), "1");
}

TEST_F(CopieCaisse, ExportStopsAtTheFirstRefusedBatchAndSaysWhenThereIsNothing)
{
    auto* e = ouvrir();
    periode(e, "Exporter", QDate(2026, 12, 1), QDate(2026, 12, 18));
    EXPECT_EQ(attendreMessage(e, "Aucune"), QString::fromUtf8("Aucune donnée à exporter sur cette période"));
    DatabaseService::instance().transaction([](Transaction& t) {
        // 900 rows would make three batches, 400, 400 and 100, so a refusal of the second leaves
        // one that must not go.
        for (int i = 0; i < 900; ++i)
            t.insert("caisse_change", {{"iu", QString("E%1").arg(i)}, {"idm", "M1"}, {"id_suc", "S1"}, {"devise", "USD"}, {"sens", "entree"},
                                       {"montant", 1.0}, {"type", "INITIAL"}, {"date_operation", "2026-12-05"}, {"status", "0"}});
    });
    // Counts the batches received. The route holds it by reference, so the export must be over
    // before the test returns; waiting for the message ensures it.
    int lots = 0;
    serveur().routeAction(CaisseChangeService::script(), "sync_export", [&lots](const demo::Requete&, demo::ServeurDemo&) {
        // Only the second batch is refused. The accepted ones give one count as text and the other
        // as a number.
        return ++lots == 2 ? demo::Reponse::erreur("Quota dépassé") : demo::Reponse::json(QJsonObject{{"status", "success"}, {"inserted", "400"}, {"updated", 0}});
    });
    periode(e, "Exporter", QDate(2026, 12, 1), QDate(2026, 12, 18));
    // The message reports the refusal alone, without the count of the batch that had already been
    // accepted.
    EXPECT_EQ(attendreMessage(e, "Erreur export"), QString::fromUtf8("Erreur export : Exception: Quota dépassé"));
    EXPECT_EQ(lots, 2) << "the third batch is not sent";
}

TEST_F(CopieCaisse, OnlineTheMenuHoldsTheHistoryAlone)
{
    auto* e = ouvrir();
    // The page opens offline first, where both copies are offered; this gives the later absence
    // its meaning.
    EXPECT_TRUE(e->menu()->findChild<QAction*>("Importer")->isVisible());
    EXPECT_TRUE(e->menu()->findChild<QAction*>("Exporter")->isVisible());
    enLigne();
    // The entries are looked at after a refresh, once the page has loaded again in its new mode.
    trouver<QToolButton>(e, "actualiser")->click();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    QStringList visibles;
    // Hidden entries stay in the menu, so only the visible ones are collected. Comparing the whole
    // list would also reveal an unexpected entry.
    for (QAction* a : e->menu()->actions())
        if (a->isVisible()) visibles << a->text();
    EXPECT_EQ(visibles, QStringList({"Historique des soldes"}));
}
}

namespace {
// Shows that an import is all or nothing. In SQLite, ABORT undoes only the statement that failed
// and keeps the earlier ones of the transaction; the update of K1 and the addition of N1 disappear
// only if the whole merge is rolled back.
TEST_F(CopieCaisse, AWriteRefusedInTheMiddleOfTheMergeLeavesNothing)
{
    locale("K1", "0", "ok");
    // The database refuses one row of the answer, after others were already written.
    DatabaseService::instance().transaction([](Transaction& t) {
        t.execute("CREATE TRIGGER refus_import BEFORE INSERT ON caisse_change WHEN NEW.iu = 'BOOM' BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    });
    // K1 and N1 come before the refused row and N2 after it, which covers both what must be undone
    // and what must not be written.
    demo::stockerLignes(serveur(), "caisse_change", "M1", {recue("K1", "1"), recue("N1", "0"), recue("BOOM", "0"), recue("N2", "0")});
    auto* e = ouvrir("Admin");
    periode(e, "Importer", QDate(2026, 12, 1), QDate(2026, 12, 18));
    // Only the start is compared, since the database layer may add its own details after the
    // trigger's text.
    EXPECT_TRUE(attendreMessage(e, "Erreur import").startsWith(QString::fromUtf8("Erreur import : Exception: disque plein")))
            << BarreMessage::textesVisibles(e).join(" | ").toStdString();
    EXPECT_EQ(statut("K1"), "0") << "the status taken before the refusal is undone";
    // This row was acceptable in itself; it is missing because it shares the fate of the refused
    // one.
    EXPECT_EQ(statut("N1"), "absente");
    EXPECT_EQ(statut("N2"), "absente");
}
}
