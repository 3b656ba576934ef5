// Recorded exchange operations: the history of a period with an administrator's deletion, the
// report, and the copy of a period to and from the server.
#include "change/change_services.h"
#include "outils_change.h"
#include "capture_console.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

class HistoriqueChange : public ChangeTest {
protected:
    ChangeServicesPage* ouvrir() { return ouvrirEcran<ChangeServicesPage>(); }
    // Inserts straight into the table, so a test fixes the date, branch and status itself. The
    // defaults, status "0" and branch S1, make a row the history lists; "1" stands for a deleted
    // one. The profit is booked in the currency handed out (devise_profit takes vers), and the
    // rate is 2800 whatever the amounts.
    static void operation(const QString& iu, const QString& date, const QString& de, const QString& vers, double recu, double remis, double profit,
                          const QString& status = "0", const QString& idSuc = "S1")
    {
        DatabaseService::instance().insert("operations_changes", {{"iu", iu}, {"date_operation", date}, {"provenance", de}, {"restituer", vers},
                                                                  {"montant_recu", recu}, {"montant_remis", remis}, {"taux_applique", 2800.0},
                                                                  {"profit", profit}, {"devise_profit", vers}, {"user", "kasa@change.cd"},
                                                                  {"client", "Mbuyi"}, {"idm", "M1"}, {"id_suc", idSuc}, {"status", status}});
    }
    // Keeps the order of the list, so comparing its result checks the sort as well as the
    // selection.
    static QStringList cles(const QList<QVariantMap>& l)
    {
        QStringList r;
        for (const auto& o : l) r << o.value("iu").toString();
        return r;
    }
    // The ASSERT here leaves this helper only: when the dialog never appears, the calling test
    // goes on and fails at its own next check.
    void periode(const char* dialogueNom, const QString& debut, const QString& fin)
    {
        QDialog* d = nullptr;
        // The lambda assigns d while it polls, so d already points at the dialog once the wait
        // succeeds.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(dialogueNom)) != nullptr; }));
        saisir(d, "dateDebut", debut);
        saisir(d, "dateFin", fin);
        cliquer(d, "valider");
    }
};

TEST_F(HistoriqueChange, LoadsTheCurrentMonthOfTheBranchNewestFirst)
{
    // Inserted oldest first, so getting B before A shows a sort by date and not the insertion
    // order.
    operation("A", "2026-12-01 08:00:00", "USD", "FC", 10, 28000, 500);
    operation("B", "2026-12-18 09:00:00", "FC", "USD", 28500, 10, 0.2);
    operation("C", "2026-11-30 23:59:59", "USD", "FC", 1, 1, 1);   // last month
    operation("D", "2026-12-05 08:00:00", "USD", "FC", 1, 1, 1, "1");   // deleted
    operation("E", "2026-12-05 08:00:00", "USD", "FC", 1, 1, 1, "0", "S2");   // another branch
    auto* e = ouvrir();
    EXPECT_EQ(cles(attendre(e->_loadOperations(std::nullopt, std::nullopt))), QStringList({"B", "A"}));
    // The end of the period is the first argument and the start the second; a missing one is taken
    // from the current month. Here the period would run from 1 December back to 30 November, hence
    // nothing.
    EXPECT_TRUE(attendre(e->_loadOperations(QDate(2026, 11, 30), std::nullopt)).isEmpty());   // end before the month's start
    // Only the start is given: moving it back to 30 November lets C in, the row of 23:59:59 that
    // day.
    EXPECT_EQ(cles(attendre(e->_loadOperations(std::nullopt, QDate(2026, 11, 30)))), QStringList({"B", "A", "C"}));
    // The same day at both ends still finds A at 08:00, so the end bound covers the whole day and
    // not just its midnight.
    EXPECT_EQ(cles(attendre(e->_loadOperations(QDate(2026, 12, 1), QDate(2026, 12, 1)))), QStringList({"A"}));
}

TEST_F(HistoriqueChange, TextNumbersAreNormalisedWithoutCommaReading)
{
    // Needs no page, since the method is static. Text with a dot becomes a number, while "1,5"
    // becomes 0: the comma is read neither as a decimal mark (1.5) nor as a separator to drop
    // (15).
    const QVariantMap o = ChangeServicesPage::_coerceOperation({{"montant_recu", "1,5"}, {"montant_remis", "2.5"}, {"id", "12"}, {"profit", 3.0}, {"client", "x"}});
    EXPECT_DOUBLE_EQ(o.value("montant_recu").toDouble(), 0);
    EXPECT_DOUBLE_EQ(o.value("montant_remis").toDouble(), 2.5);
    EXPECT_EQ(o.value("id").toInt(), 12);
    EXPECT_EQ(o.value("client").toString(), "x");
}

TEST_F(HistoriqueChange, SheetListsCardsAndAnAdministratorDeletes)
{
    operation("A", "2026-12-10 08:00:00", "USD", "FC", 10, 28000, 500);
    auto* caissier = ouvrir();
    entreeMenu(caissier, "boutonMenu", QString::fromUtf8("Historique des Opérations"));
    // The sheet exists before its rows do, so the wait also covers the end of loading; counting
    // items earlier could see an unfinished list.
    ASSERT_TRUE(attendreQue([&] { return caissier->feuilleHistorique() && !caissier->historiqueEnChargement(); }));
    auto* liste = trouver<QListWidget>(caissier->feuilleHistorique(), "listeHistorique");
    ASSERT_EQ(liste->count(), 1);
    const QString carte = liste->item(0)->text();
    for (const char* attendu : {"USD → FC", "Date : 10/12/2026", "Montant reçu : 10,00 USD", "Montant remis : 28\u202F000,00 FC", "Taux appliqué : 2800.0",
                                "Client : Mbuyi", "Téléphone : Non spécifié", "Agent: kasa@change.cd"})
        EXPECT_TRUE(carte.contains(QString::fromUtf8(attendu))) << attendu << "\n" << carte.toStdString();
    // The cashier gets neither the profit line nor the delete button; the button exists but is
    // hidden, which is why it can be looked up.
    EXPECT_FALSE(carte.contains("Profit"));
    EXPECT_TRUE(trouver<QPushButton>(caissier->feuilleHistorique(), "boutonSupprimerOperation")->isHidden());

    // The first window goes before the role changes, and a new page is opened under the new role.
    // Nothing obtained from the cashier's page is used after this; liste is looked up again below.
    f.reset();
    prefs().setString("role", "Admin");
    auto* admin = ouvrir();
    admin->_showHistoryBottomSheet();
    ASSERT_TRUE(attendreQue([&] { return admin->feuilleHistorique() && !admin->historiqueEnChargement(); }));
    liste = trouver<QListWidget>(admin->feuilleHistorique(), "listeHistorique");
    EXPECT_TRUE(liste->item(0)->text().contains(QString::fromUtf8("Profit : 500,00 FC")));
    // The deletion applies to the selected card, so a row has to be current before the button is
    // pressed.
    liste->setCurrentRow(0);
    cliquer(admin->feuilleHistorique(), "boutonSupprimerOperation");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionOperation")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), "Confirmation");
    cliquer(d, "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Opération supprimée")); }));
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Opération supprimée avec succès")));
    // An emptied list holds one placeholder item, so item(0) exists here too and a count of 1
    // doesn't prove that there is an operation.
    EXPECT_EQ(liste->item(0)->text(), QString::fromUtf8("Aucune opération trouvée"));
    // Deleting keeps the row: status goes to "1", which hides it from the history, and etat is
    // "no" rather than the 'ok' of a row already sent.
    const Lignes l = requete("SELECT status, etat FROM operations_changes");
    EXPECT_EQ(l.value(0).value("status").toString(), "1");
    EXPECT_EQ(l.value(0).value("etat").toString(), "no");
}

TEST_F(HistoriqueChange, ReportListsTheOperationsAndTotalsPerCurrency)
{
    // The three times surround the end of 10 December: B at 23:30 belongs to that day, C at
    // midnight already to the next. C's 99s would also change the totals if it slipped in.
    operation("A", "2026-12-10 08:00:00", "USD", "FC", 10, 28000, 500);
    operation("B", "2026-12-10 23:30:00", "FC", "USD", 28500, 10, 0.25);
    operation("C", "2026-12-11 00:00:00", "USD", "FC", 99, 99, 99);
    prefs().setString("role", "Admin");
    auto* e = ouvrir();
    const QList<QVariantMap> ops = attendre(e->_loadOperations(QDate(2026, 12, 10), QDate(2026, 12, 10)));
    ASSERT_EQ(cles(ops), QStringList({"B", "A"}));   // the whole day, up to 23:59:59
    const QByteArray pdf = e->rapportOperations(ops, "2026-12-10", "2026-12-10");
    // simplified() turns every run of whitespace, line breaks and no-break spaces included, into
    // one plain space, so the expected texts can be written with ordinary spaces, as in "28
    // 500,00".
    const QString t = pdftotext(pdf).simplified();
    for (const char* attendu : {"Rapport des opérations de change", "Période: 10/12/2026 - 10/12/2026", "Généré par: Kasa", "Synthèse par devise",
                                "Total reçu par devise", "Montant total reçu", "28 500,00", "Total restitué par devise", "Profit par devise", "Profit total",
                                "500,00", "Signature"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // 841.89 points is the long side of an A4 sheet, so a page this wide is in landscape.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 841.89, 1);
    // Totals follow the order in which each currency first occurs (B first: FC received).
    const QString recus = t.mid(t.indexOf(QString::fromUtf8("Montant total reçu")), 80);
    // A missing FC would give -1 and pass the comparison below, so its presence is checked first.
    // A missing USD needs no such check: nothing found at 0 or later is below -1.
    ASSERT_GE(recus.indexOf("FC"), 0) << recus.toStdString();
    EXPECT_LT(recus.indexOf("FC"), recus.indexOf("USD")) << recus.toStdString();

    entreeMenu(e, "boutonMenu", QString::fromUtf8("Rapport des Opérations"));
    // Without an end date the dialog refuses and stays open, so it has to be cancelled before the
    // menu can open a fresh one.
    periode("dialogueRapport", "2026-01-01", "");
    EXPECT_TRUE(f->aAffiche("Veuillez sélectionner les deux dates"));
    ASSERT_NE(dialogue<QDialog>("dialogueRapport"), nullptr);
    cliquer(dialogue<QDialog>("dialogueRapport"), "annuler");
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Rapport des Opérations"));
    // Both dates are valid but January holds no operation: the answer is a message instead of an
    // empty report.
    periode("dialogueRapport", "2026-01-01", "2026-01-31");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Aucune opération de change pour cette période.")); }));
}

TEST_F(HistoriqueChange, CashierReportHasNoProfit)
{
    operation("A", "2026-12-10 08:00:00", "USD", "FC", 10, 28000, 500);
    auto* e = ouvrir();
    // The role preference is left alone here, unlike in the test above; the report then keeps the
    // totals per currency and drops the whole profit part.
    const QString t = pdftotext(e->rapportOperations(attendre(e->_loadOperations(std::nullopt, std::nullopt)), "2026-12-01", "2026-12-31")).simplified();
    EXPECT_TRUE(t.contains("Total restitué par devise"));
    EXPECT_FALSE(t.contains("Profit"));
}

TEST_F(HistoriqueChange, ImportUpsertsByKeySkipsKeylessRowsAndDropsUnknownColumns)
{
    operation("K1", "2026-12-10 08:00:00", "USD", "FC", 10, 28000, 500);
    // Already sent: the server's copy, deleted since, now wins.
    DatabaseService::instance().rawUpdate("UPDATE operations_changes SET etat = 'ok' WHERE iu = 'K1'");
    // K1 comes back with only some of its columns and status "1". K2 is new, carries its amount as
    // text and has a column the local table lacks; SQLite would refuse the insert if that name
    // were not dropped.
    demo::stockerLignes(serveur(), "operations_changes", "M1",
                        {QJsonObject{{"iu", "K1"}, {"date_operation", "2026-12-10 08:00:00"}, {"status", "1"}, {"id_suc", "S1"}},
                         QJsonObject{{"iu", "K2"}, {"date_operation", "2026-12-12 10:00:00"}, {"provenance", "EURO"}, {"restituer", "FC"},
                                     {"montant_recu", "5"}, {"colonne_du_serveur", "x"}, {"status", "0"}, {"id_suc", "S1"}, {"idm", "M1"}}});
    auto* e = ouvrir();
    CaptureConsole console;
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Importer les Opérations"));
    periode("dialogueEchange", "2026-12-01", "2026-12-31");
    // K1 is found by its iu and counts as an update, K2 as the one addition.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Import terminé : 1 ajout(s), 1 mise(s) à jour")); }));
    EXPECT_EQ(requete("SELECT status FROM operations_changes WHERE iu = 'K1'").value(0).value("status").toString(), "1");
    const Lignes k2 = requete("SELECT * FROM operations_changes WHERE iu = 'K2'");
    ASSERT_EQ(k2.size(), 1);
    EXPECT_DOUBLE_EQ(k2[0].value("montant_recu").toDouble(), 5);
    // One request serves the whole import and names the branch and the chosen period.
    const auto p = postes("/zolt/mob/api_operations_change.php", "sync_import");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].champ("id_suc"), "S1");
    EXPECT_EQ(p[0].champ("date_fin"), "2026-12-31");
    // A second import adds nothing.
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Importer les Opérations"));
    periode("dialogueEchange", "2026-12-01", "2026-12-31");
    // Both keys exist by now, so the same two rows count as updates and the table stays at two.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Import terminé : 0 ajout(s), 2 mise(s) à jour")); }));
    EXPECT_EQ(requete("SELECT * FROM operations_changes").size(), 2);
}

TEST_F(HistoriqueChange, ImportSkipsRowsWithoutKeyAndSaysSo)
{
    // Forces a successful reply whose only row has no iu. Without that key the row can't be
    // matched with a local one, so it must be left out, not inserted.
    serveur().forcer("/zolt/mob/api_operations_change.php",
                     demo::Reponse::json(QJsonObject{{"status", "success"},
                                                     {"data", QJsonArray{QJsonObject{{"date_operation", "2026-12-12 10:00:00"}, {"provenance", "USD"}}}}}));
    auto* e = ouvrir();
    CaptureConsole console;
    attendre(e->_importOperations(QDate(2026, 12, 1), QDate(2026, 12, 31)));
    // The skipped row appears in neither counter; the console line is what tells that something
    // was left out.
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Import terminé : 0 ajout(s), 0 mise(s) à jour")));
    EXPECT_TRUE(console.texte().contains(QString::fromUtf8("opération importée sans iu ignorée"))) << console.texte().toStdString();
    EXPECT_TRUE(requete("SELECT * FROM operations_changes").isEmpty());
}

TEST_F(HistoriqueChange, ExportSendsBatchesOf400AndCountsTheRows)
{
    DatabaseService::instance().transaction([](Transaction& t) {
        // 401 rows are one more than a full batch, giving requests of 400 and 1. Row X0 has status
        // "1": it must be counted too, so that deletions reach the server.
        for (int i = 0; i < 401; ++i)
            t.insert("operations_changes", {{"iu", QString("X%1").arg(i)}, {"date_operation", "2026-12-10 08:00:00"}, {"idm", "M1"}, {"id_suc", "S1"},
                                            {"status", i == 0 ? "1" : "0"}});
    });
    auto* e = ouvrir();
    // Start first, then end, as for the import and the reverse of _loadOperations.
    attendre(e->_exporterOperations(QDate(2026, 12, 1), QDate(2026, 12, 31)));
    const auto p = postes("/zolt/mob/api_operations_change.php", "sync_export");
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(p[0].champ("operations").toUtf8()).array().size(), 400);
    EXPECT_EQ(QJsonDocument::fromJson(p[1].champ("operations").toUtf8()).array().size(), 1);
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Export terminé : 401 ajout(s), 0 mise(s) à jour (401 opération(s))")));
    // A period without rows still ends with its message but sends no request: the number of
    // recorded exports stays at 2.
    attendre(e->_exporterOperations(QDate(2025, 1, 1), QDate(2025, 1, 31)));
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Export terminé : 0 ajout(s), 0 mise(s) à jour (0 opération(s))")));
    EXPECT_EQ(postes("/zolt/mob/api_operations_change.php", "sync_export").size(), 2);
}

TEST_F(HistoriqueChange, OnlineMenuHasNoServerExchange)
{
    enLigne();
    auto* e = ouvrir();
    EXPECT_FALSE(aEntreeMenu(e, "boutonMenu", QString::fromUtf8("Importer les Opérations")));
    EXPECT_FALSE(aEntreeMenu(e, "boutonMenu", QString::fromUtf8("Exporter les Opérations")));
    EXPECT_TRUE(aEntreeMenu(e, "boutonMenu", QString::fromUtf8("Historique des Opérations")));
    prefs().setString("role", "Admin");
    // Reopens the page so that it starts with the administrator's role.
    f.reset();
    auto* admin = ouvrir();
    attendre(admin->_loadOperations(std::nullopt, std::nullopt));
    // The administrator's request names no branch, so the list isn't narrowed to S1. last() picks
    // the most recent request, as opening the pages may have sent others.
    EXPECT_EQ(postes("/zolt/mob/api_operations_change.php", "list").last().champ("id_suc"), "");
}
}
