// The networks screen's operations history (period, scope, cards), the deletion of an operation
// with its fee row and ledger movements (locally in one transaction, online on the server), the
// import and export of a period's operations, and the operations report.
#include "mobile_money/resaux.h"
#include "components/feuille_bas.h"
#include "outils_agent.h"
#include "outils_impression.h"
#include "plateforme/dossiers.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// The script that answers the list, update_status, sync_import and sync_export actions in these
// tests. Forcing an error on it names no action, so a test that goes on to a successful call must
// lift the forcing first.
const QString scriptOps = "/zolt/mob/api_operations_mobile_money.php";

// Fixture for the history sheet, also the base of the import, export and report fixtures. Its rows
// default to company M1, branch S1 and live status "0", so a test states just what differs. Dates
// are fixed in December 2026, which the tests expect to be the current month.
class Historique : public AgentTest {
protected:
    // A local operation row; its key is its `iu`.
    static void operation(const QString& iu, const QString& genre, double montant, const QString& jour, const QVariantMap& plus = {})
    {
        // No `etat` is given here, and such a row counts as waiting to be uploaded: the export
        // test sends rows inserted without it. Pass `etat` in `plus` when a row must look already
        // synchronised.
        QVariantMap o{{"iu", iu},          {"operation", genre},   {"montant", montant},     {"devise", "FC"},   {"date_operation", jour},
                      {"reseau", "M-Pesa"}, {"id_reseau", "1"},    {"idm", "M1"},            {"id_suc", "S1"},  {"client", "Kabila"},
                      {"tel_client", "0990"}, {"nom_user", "Mbuyi"}, {"user", "agent@mm.cd"}, {"status", "0"}};
        // QVariantMap::insert replaces the value of an existing key, so `plus` overrides the
        // defaults as well as adding columns: {{"client", QVariant()}} turns the default client
        // into a null one.
        for (auto it = plus.cbegin(); it != plus.cend(); ++it) o.insert(it.key(), it.value());
        DatabaseService::instance().insert("operations_mobile_money", o);
    }
    static void mouvement(const QString& iu, const QString& reference, const QString& sens, double montant)
    {
        // A movement is tied to its operation by `reference`, which holds the operation's `iu`. It
        // starts with `etat` "yes", so a later 'no' shows that the deletion itself touched the
        // row.
        DatabaseService::instance().insert("caisse_change", {{"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "agent@mm.cd"}, {"devise", "FC"},
                                                             {"sens", sens}, {"montant", montant}, {"type", "RETRAIT"}, {"reference", reference},
                                                             {"date_operation", "2026-12-10"}, {"status", "0"}, {"etat", "yes"}});
    }
    static QString statutDe(const QString& table, const QString& iu)
    {
        // The table name is concatenated because SQL cannot bind an identifier; the key is bound.
        // A missing row gives an empty string, which fails a comparison with "0" or "1" instead of
        // crashing. When two rows share an `iu`, the first one returned is read.
        return requete("SELECT status FROM " + table + " WHERE iu = ?", {iu}).value(0).value("status").toString();
    }
    ReseauxPage* ouvrir() { return ouvrirEcran<ReseauxPage>(); }
    FeuilleBas* historique(ReseauxPage* e)
    {
        // The sheet is reached through the menu as a user would, then the call waits for the
        // loading indicator to go, since the rows arrive asynchronously. Reading the cards before
        // that could find an empty list.
        entreeMenu(e, "boutonMenu", QString::fromUtf8("Historique des opérations"));
        FeuilleBas* h = e->feuilleHistorique();
        EXPECT_NE(h, nullptr);
        // The test on `h` comes first so that a sheet that did not open ends as a failed
        // expectation and not as a null dereference inside the polling.
        EXPECT_TRUE(attendreQue([&] { return h && !trouver<QWidget>(h, "chargementHistorique")->isVisible(); }));
        return h;
    }
    static QStringList cartes(QWidget* h)
    {
        // Gives one "kind amount" string per card, in the order the sheet holds them, so comparing
        // the list checks content and sort order together. isVisibleTo leaves out cards hidden
        // within the sheet without requiring the window itself to be on screen.
        QStringList r;
        for (auto* c : h->findChildren<QFrame*>("carteOperation")) {
            if (!c->isVisibleTo(h)) continue;
            r << trouver<QLabel>(c, "genreOperation")->text() + " " + lisibleAgent(trouver<QLabel>(c, "valeurMontant")->text());
        }
        return r;
    }
    void attendreRechargement(QWidget* h)
    {
        // The condition holds at once when no load is running, so this belongs right after the
        // action that starts one.
        EXPECT_TRUE(attendreQue([&] { return !trouver<QWidget>(h, "chargementHistorique")->isVisible(); }));
    }
    // Presses the delete icon of the card of that kind, and answers the confirmation.
    void supprimer(QWidget* h, const QString& genre, bool confirmer = true)
    {
        // The loop does not stop at the first match: with several cards of the same kind, the last
        // one is pressed. The pointer stays null when no card matches or when the card has no
        // delete icon, as for a user who is not an administrator.
        QToolButton* bouton = nullptr;
        for (auto* c : h->findChildren<QFrame*>("carteOperation"))
            if (trouver<QLabel>(c, "genreOperation")->text() == genre) bouton = trouver<QToolButton>(c, "supprimerOperation");
        ASSERT_NE(bouton, nullptr) << genre.toStdString();
        bouton->click();
        // The dialog opens after the click, once events have been processed, so the pointer is
        // assigned inside the polled condition and keeps the value of the successful try.
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionOperation")) != nullptr; }));
        cliquer(d, confirmer ? "Supprimer" : "Annuler");
    }
};

TEST_F(Historique, ServerRowsAndDatesReadLikeLocalOnes)
{
    // Numeric columns may arrive as text. "12" becomes the integer 12 and "15.5" the number 15.5,
    // text that is no number ("x", "douze") becomes 0, and a column such as `client` passes
    // through unchanged.
    const QVariantMap o = ReseauxPage::_coerceOp({{"id", "12"}, {"montant", "15.5"}, {"montant_retrait", "x"}, {"pourcentage_retrait", 2}, {"client", "K"}});
    EXPECT_EQ(o.value("id").typeId(), QMetaType::Int);
    EXPECT_EQ(o.value("id").toInt(), 12);
    EXPECT_DOUBLE_EQ(o.value("montant").toDouble(), 15.5);
    EXPECT_DOUBLE_EQ(o.value("montant_retrait").toDouble(), 0);
    EXPECT_DOUBLE_EQ(o.value("pourcentage_retrait").toDouble(), 2);
    EXPECT_EQ(o.value("client").toString(), "K");
    EXPECT_EQ(ReseauxPage::_coerceOp({{"id", "douze"}}).value("id").toInt(), 0);
    // A day without a time reads as midnight, a space or a "T" may separate the two parts, text
    // that is no date comes back as it is, and a null value gives an empty string.
    const QList<QPair<QVariant, QString>> dates{{"2026-12-18", "18/12/2026 00:00"},
                                                {"2026-12-18 14:05:00", "18/12/2026 14:05"},
                                                {"2026-12-18T14:05:00", "18/12/2026 14:05"},
                                                {"18 décembre", QString::fromUtf8("18 décembre")},
                                                {QVariant(), ""}};
    for (const auto& [brut, attendu] : dates) EXPECT_EQ(ReseauxPage::_formatDate(brut), attendu) << brut.toString().toStdString();
}

TEST_F(Historique, ListsTheMonthBothEndsIncludedAndFollowsThePeriod)
{
    // A and B sit on the first and last days of the month, so an exclusive bound at either end
    // would lose one. C falls one day before the month, and D lies inside it but is marked deleted
    // by status "1".
    operation("A", "DEPOT", 10, "2026-12-01", {{"client", QVariant()}, {"idtrans_reseau", "TX9"}});
    operation("B", "RETRAIT", 20, "2026-12-31");
    operation("C", "DEPOT", 30, "2026-11-30");
    operation("D", "DEPOT", 40, "2026-12-10", {{"status", "1"}});
    auto* e = ouvrir();
    ASSERT_TRUE(aEntreeMenu(e, "boutonMenu", QString::fromUtf8("Historique des opérations")));
    FeuilleBas* h = historique(e);
    // Latest date first: the withdrawal of the 31st comes before the deposit of the 1st, although
    // the deposit was inserted first. The last card is therefore the oldest operation, which the
    // next checks rely on.
    EXPECT_EQ(cartes(h), QStringList({"RETRAIT 20,00 FC", "DEPOT 10,00 FC"}));
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("historique_mm_1366.png"));
    // The deposit without client says so, and shows its network reference.
    QFrame* depot = h->findChildren<QFrame*>("carteOperation").last();
    EXPECT_EQ(trouver<QLabel>(depot, "valeurClient")->text(), QString::fromUtf8("Non spécifié"));
    EXPECT_EQ(trouver<QLabel>(depot, "valeurIDTrans")->text(), "TX9");
    EXPECT_EQ(trouver<QLabel>(depot, "valeurDate")->text(), "01/12/2026 00:00");
    EXPECT_EQ(trouver<QLabel>(depot, "agentOperation")->text(), "Agent: Mbuyi");
    // The withdrawal has no network reference, and its card then has no such label at all, rather
    // than an empty one.
    EXPECT_EQ(trouver<QLabel>(h->findChildren<QFrame*>("carteOperation").first(), "valeurIDTrans"), nullptr);
    // Not an administrator: no delete icon.
    EXPECT_EQ(h->findChild<QToolButton*>("supprimerOperation"), nullptr);

    // Only the start moves. The end stays on the last day of December, so the operation of 30
    // November joins the two others at the bottom of the list.
    cliquer(h, "boutonDebut");
    choisirJourCalendrier(QDate(2026, 11, 30));
    attendreRechargement(h);
    EXPECT_EQ(trouver<QPushButton>(h, "boutonDebut")->text(), "30/11/2026");
    EXPECT_EQ(cartes(h), QStringList({"RETRAIT 20,00 FC", "DEPOT 10,00 FC", "DEPOT 30,00 FC"}));
    cliquer(h, "boutonFin");
    // The end now falls before the start (1 November against 30 November). Such a period is
    // accepted and simply matches nothing, which shows the empty text.
    choisirJourCalendrier(QDate(2026, 11, 1));
    attendreRechargement(h);
    EXPECT_TRUE(trouver<QLabel>(h, "texteVideHistorique")->isVisible());
    EXPECT_EQ(trouver<QLabel>(h, "texteVideHistorique")->text(), QString::fromUtf8("Aucune opération trouvée"));
    // Resetting puts the neutral captions back on both buttons and returns to the current month,
    // hence two cards again and not three.
    cliquer(h, "boutonReinitialiser");
    attendreRechargement(h);
    EXPECT_EQ(trouver<QPushButton>(h, "boutonDebut")->text(), QString::fromUtf8("Début"));
    EXPECT_EQ(trouver<QPushButton>(h, "boutonFin")->text(), "Fin");
    EXPECT_EQ(cartes(h).size(), 2);
}

TEST_F(Historique, ThePeriodChosenLastIsTheOneShown)
{
    enLigne();
    // The current month answers late; the period picked meanwhile answers at once and stays.
    serveur().routeAction(scriptOps, "list", [](const demo::Requete& r, demo::ServeurDemo&) {
        // The start date tells the two requests apart: the month opened by default gets a deposit
        // after 600 ms, the period picked later gets a withdrawal at once. The answers thus arrive
        // in the reverse order of the requests.
        const bool lent = r.champ("date_debut") == "2026-12-01";
        demo::Reponse rep = demo::Reponse::json(QJsonObject{
                {"status", "success"},
                {"data", QJsonArray{QJsonObject{{"id", "1"}, {"operation", lent ? "DEPOT" : "RETRAIT"}, {"montant", "5"}, {"devise", "FC"}}}}});
        rep.delaiMs = lent ? 600 : 0;
        return rep;
    });
    auto* e = ouvrir();
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Historique des opérations"));
    FeuilleBas* h = e->feuilleHistorique();
    // The first request must have left before the period changes; otherwise there would be no late
    // answer to discard and the test would prove nothing.
    ASSERT_TRUE(attendreQue([&] { return postes(scriptOps, "list").size() == 1; }));
    cliquer(h, "boutonDebut");
    choisirJourCalendrier(QDate(2026, 11, 1));
    ASSERT_TRUE(attendreQue([&] { return cartes(h) == QStringList({"RETRAIT 5,00 FC"}); }));
    // Waits beyond the 600 ms of the slow answer, so that it has arrived by the time the cards are
    // read again. Two requests went out, and the late deposit must not replace the withdrawal.
    patienter(900);
    EXPECT_EQ(postes(scriptOps, "list").size(), 2);
    EXPECT_EQ(cartes(h), QStringList({"RETRAIT 5,00 FC"}));
    EXPECT_FALSE(trouver<QWidget>(h, "chargementHistorique")->isVisible());
}

TEST_F(Historique, AnAdministratorSeesEveryBranchAnAgentHisOwn)
{
    // A and B belong to company M1 in branches S1 and S2. C is in branch S1 but in company M2, so
    // it must be missing from each count below, even an administrator's.
    operation("A", "DEPOT", 10, "2026-12-05");
    operation("B", "DEPOT", 20, "2026-12-06", {{"id_suc", "S2"}});
    operation("C", "DEPOT", 30, "2026-12-07", {{"idm", "M2"}});
    struct Cas {
        QString role, idsuc;
        int cartes;
    };
    // The administrator's own branch S1 is ignored: A and B give 2. A cashier of S1 sees A and one
    // of S2 sees B, while a cashier with no branch set is not limited and sees both.
    for (const Cas& c : QList<Cas>{{"Admin", "S1", 2}, {"Caissier", "S1", 1}, {"Caissier", "S2", 1}, {"Caissier", "", 2}}) {
        prefs().setString("role", c.role);
        prefs().setString("idsuc", c.idsuc);
        auto* e = ouvrir();
        EXPECT_EQ(e->_scopedIdSuc(), c.role == "Admin" ? QString() : c.idsuc);
        EXPECT_EQ(cartes(historique(e)).size(), c.cartes) << c.role.toStdString() << " " << c.idsuc.toStdString();
        // Drops the window so that the next case opens a new screen under the role and branch just
        // written to the preferences.
        f.reset();
    }
}

TEST_F(Historique, DeletingAWithdrawalTakesItsFeeRowAndMovementsTogether)
{
    prefs().setString("role", "Admin");
    operation("W", "RETRAIT", 100, "2026-12-10");
    // The fee row points to its withdrawal through `iu_retrait`, while the movement MF refers to
    // the fee F and not to W. Deleting W must therefore go through F to reach MF; following the
    // withdrawal's key alone would leave that entry in the ledger.
    operation("F", "FRAIS DE RETRAIT", 1.5, "2026-12-10", {{"iu_retrait", "W"}});
    operation("D", "DEPOT", 50, "2026-12-09");
    mouvement("MW", "W", "sortie", 100);
    mouvement("MF", "F", "entree", 1.5);
    mouvement("MD", "D", "entree", 50);
    auto* e = ouvrir();
    FeuilleBas* h = historique(e);
    ASSERT_EQ(cartes(h).size(), 3);
    // First the confirmation is refused. The short wait gives a wrongly started deletion time to
    // reach the database before the status is read.
    supprimer(h, "RETRAIT", false);
    patienter(50);
    EXPECT_EQ(statutDe("operations_mobile_money", "W"), "0");

    supprimer(h, "RETRAIT");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Opération supprimée")); }));
    EXPECT_EQ(cartes(h), QStringList({"DEPOT 50,00 FC"}));
    // Deleting marks rows with status "1" and keeps them in the table, which lets the deletion be
    // uploaded later. The deposit and its movement act as witnesses that nothing unrelated is
    // marked.
    for (const auto& [table, iu, statut] : QList<std::tuple<QString, QString, QString>>{{"operations_mobile_money", "W", "1"},
                                                                                      {"operations_mobile_money", "F", "1"},
                                                                                      {"operations_mobile_money", "D", "0"},
                                                                                      {"caisse_change", "MW", "1"},
                                                                                      {"caisse_change", "MF", "1"},
                                                                                      {"caisse_change", "MD", "0"}})
        EXPECT_EQ(statutDe(table, iu), statut) << table.toStdString() << " " << iu.toStdString();
    // The deleted rows wait for upload again. The status filter is needed here because deposit D,
    // inserted without `etat`, is waiting too; the movements all began as "yes", so there 'no'
    // alone singles out MW and MF.
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM operations_mobile_money WHERE etat = 'no' AND status = '1'")[0].value("n").toInt(), 2);
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM caisse_change WHERE etat = 'no'")[0].value("n").toInt(), 2);
}

TEST_F(Historique, AFailingLedgerWriteLeavesTheOperationStanding)
{
    prefs().setString("role", "Admin");
    operation("W", "RETRAIT", 100, "2026-12-10");
    operation("F", "FRAIS DE RETRAIT", 1.5, "2026-12-10", {{"iu_retrait", "W"}});
    mouvement("MW", "W", "sortie", 100);
    // The trigger makes an update of a ledger row fail midway through the deletion. In SQLite,
    // ABORT undoes the failing statement but leaves the transaction open, so the operation and its
    // fee stay live only if the whole transaction is rolled back.
    DatabaseService::instance().execute("CREATE TRIGGER verrou_caisse BEFORE UPDATE ON caisse_change BEGIN SELECT RAISE(ABORT, 'caisse verrouillée'); END");
    auto* e = ouvrir();
    FeuilleBas* h = historique(e);
    supprimer(h, "RETRAIT");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("L'opération n'a pas été supprimée. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez."); })) << f->messages().join('|').toStdString();
    // The database's own text must not reach the user, who gets the general sentence instead; the
    // trigger's message is worded so that it would be recognised here.
    EXPECT_FALSE(f->messages().join('|').contains(QString::fromUtf8("caisse verrouillée"))) << f->messages().join('|').toStdString();
    EXPECT_EQ(statutDe("operations_mobile_money", "W"), "0");
    EXPECT_EQ(statutDe("operations_mobile_money", "F"), "0");
    EXPECT_EQ(cartes(h).size(), 2);
}

TEST_F(Historique, OnlineDeletionMarksTheServersRowsAndARefusalIsSaid)
{
    enLigne();
    prefs().setString("role", "Admin");
    // Amounts are text here, and each row has an `id_serveur` distinct from its `iu`. Again F
    // refers to W, and the movement MF below refers to F, so the server has the same chain to
    // follow as the local database.
    demo::stockerLignes(serveur(), "operations_mobile_money", "M1",
                        {QJsonObject{{"iu", "W"}, {"operation", "RETRAIT"}, {"montant", "100"}, {"devise", "USD"}, {"date_operation", "2026-12-10"},
                                     {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"id_serveur", 12}},
                         QJsonObject{{"iu", "F"}, {"operation", "FRAIS DE RETRAIT"}, {"montant", "1.5"}, {"devise", "USD"}, {"date_operation", "2026-12-10"},
                                     {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu_retrait", "W"}, {"id_serveur", 13}},
                         QJsonObject{{"iu", "D"}, {"operation", "DEPOT"}, {"montant", "7"}, {"devise", "USD"}, {"date_operation", "2026-12-11"},
                                     {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"id_serveur", 14}}});
    caisseServeur("USD", 500);
    demo::stockerLignes(serveur(), "caisse_change", "M1",
                        {QJsonObject{{"iu", "MW"}, {"reference", "W"}, {"idm", "M1"}, {"status", "0"}},
                         QJsonObject{{"iu", "MF"}, {"reference", "F"}, {"idm", "M1"}, {"status", "0"}}});
    auto* e = ouvrir();
    // Online the screen works directly on the server's rows, so the menu has no import entry,
    // while the report stays available.
    EXPECT_FALSE(aEntreeMenu(e, "boutonMenu", QString::fromUtf8("Importer les opérations")));
    EXPECT_TRUE(aEntreeMenu(e, "boutonMenu", "Rapport"));
    FeuilleBas* h = historique(e);
    // The cards keep the order in which the rows were stored on the server, although the deposit
    // has the latest date.
    ASSERT_EQ(cartes(h), QStringList({"RETRAIT 100,00 USD", "FRAIS DE RETRAIT 1,50 USD", "DEPOT 7,00 USD"}));
    const auto liste = postes(scriptOps, "list").last();
    // An empty branch asks for all of them, since the user is an administrator, and the bounds
    // sent are the first and last days of the current month.
    EXPECT_EQ(liste.champ("id_suc"), "");
    EXPECT_EQ(liste.champ("date_debut"), "2026-12-01");
    EXPECT_EQ(liste.champ("date_fin"), "2026-12-31");

    // Forced after the list has loaded, so that the refusal hits the deletion and not the opening
    // of the sheet. The server's reason is shown after the prefix and the three cards stay.
    serveur().forcer(scriptOps, demo::Reponse::erreur(QString::fromUtf8("Opération verrouillée")));
    supprimer(h, "DEPOT");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Erreur suppression: Opération verrouillée")); }));
    EXPECT_EQ(cartes(h).size(), 3);
    serveur().nePlusForcer(scriptOps);

    supprimer(h, "RETRAIT");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Opération supprimée")); }));
    // Online an operation is designated by its server id: 12 is the `id_serveur` of W, not its
    // `iu`.
    EXPECT_EQ(postes(scriptOps, "update_status").last().champ("id"), "12");
    EXPECT_EQ(cartes(h), QStringList({"DEPOT 7,00 USD"}));
    // One map can hold both tables because no `iu` is used in the two of them; a shared key would
    // let the second loop overwrite the first.
    QHash<QString, QString> statuts;
    for (const auto& o : demo::lignesStockees(serveur(), "caisse_change", "M1")) statuts.insert(o.value("iu").toString(), o.value("status").toString());
    for (const auto& o : demo::lignesStockees(serveur(), "operations_mobile_money", "M1")) statuts.insert(o.value("iu").toString(), o.value("status").toString());
    // The withdrawal, its fee and their movements go; the deposit and the opening balance stay.
    for (const auto& [iu, statut] : QList<QPair<QString, QString>>{{"W", "1"}, {"F", "1"}, {"D", "0"}, {"MW", "1"}, {"MF", "1"}, {"SRVUSD", "0"}})
        EXPECT_EQ(statuts.value(iu), statut) << iu.toStdString();
}

// ---- Import and export ----

class EchangeOperations : public Historique {
protected:
    // Answers the period dialog: both days picked, then "Valider".
    void periode(const QDate& debut, const QDate& fin)
    {
        // Expects a freshly opened dialog with no day chosen: the first "Valider" must be refused
        // with a message and leave the dialog open. Both days are then picked and the second
        // "Valider" lets the import or export start.
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialoguePeriode")) != nullptr; }));
        cliquer(d, "Valider");
        EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Sélectionnez les deux dates")));
        EXPECT_NE(dialogue<QDialog>("dialoguePeriode"), nullptr);
        cliquer(d, "champDebut");
        choisirJourCalendrier(debut);
        cliquer(d, "champFin");
        choisirJourCalendrier(fin);
        EXPECT_EQ(trouver<QPushButton>(d, "champDebut")->text(), debut.toString("dd/MM/yyyy"));
        cliquer(d, "Valider");
    }
    static QJsonObject ligneServeur(const QString& iu, const QString& statut, const QString& suc = "S1")
    {
        // The amount is text, as in the other server rows of these tests, so the import is also
        // checked on the conversion when the amount is read back as a number.
        return QJsonObject{{"iu", iu},          {"operation", "DEPOT"}, {"montant", "5"}, {"devise", "FC"}, {"date_operation", "2026-12-05"},
                           {"idm", "M1"},       {"id_suc", suc},        {"status", statut}, {"reseau", "M-Pesa"}, {"id_reseau", "1"}};
    }
};

TEST_F(EchangeOperations, ImportAddsNewKeysUpdatesKnownOnesAndKeepsPendingLocalChanges)
{
    // B has already been synchronised, so the server's copy may replace its amount of 99 with 5. C
    // still waits for upload, so the deletion the server announces for it must not overwrite the
    // local state.
    operation("B", "DEPOT", 5, "2026-12-05", {{"etat", "yes"}, {"montant", 99}});
    operation("C", "DEPOT", 5, "2026-12-05", {{"etat", "no"}});
    QJsonArray data{ligneServeur("A", "0"), ligneServeur("A", "0"), ligneServeur("B", "1"), ligneServeur("C", "1"), ligneServeur("", "0"),
                    ligneServeur("B", "0", "S2")};
    // A row lacking the `iu` column altogether, beside the one whose `iu` is empty: neither can be
    // matched later, so neither may be stored.
    QJsonObject sansCle = ligneServeur("x", "0");
    sansCle.remove("iu");
    data.append(sansCle);
    serveur().routeAction(scriptOps, "sync_import", [data](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json(QJsonObject{{"status", "success"}, {"data", data}});
    });
    auto* e = ouvrir();
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Importer les opérations"));
    periode(QDate(2026, 12, 1), QDate(2026, 12, 31));
    ASSERT_TRUE(attendreQue([&] { return f->messages().join('|').contains("Import"); }));
    // Of the seven rows received, A and the B of branch S2 are the two additions; the second A,
    // the B of S1 and C make the three updates. The two rows without a key count in neither
    // figure.
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Import terminé : 2 ajoutées, 3 mises à jour"))) << f->messages().join('|').toStdString();
    const auto r = postes(scriptOps, "sync_import").last();
    EXPECT_EQ(r.champ("id_suc"), "S1");
    EXPECT_EQ(r.champ("date_debut"), "2026-12-01");
    EXPECT_EQ(r.champ("date_fin"), "2026-12-31");
    EXPECT_EQ(requete("SELECT * FROM operations_mobile_money WHERE iu = 'A'").size(), 1);
    // Received, it is not sent back by the next upload pass.
    EXPECT_EQ(requete("SELECT etat FROM operations_mobile_money WHERE iu = 'A'")[0].value("etat").toString(), "ok");
    const Lignes b = requete("SELECT status, montant, etat FROM operations_mobile_money WHERE iu = 'B' AND id_suc = 'S1'");
    EXPECT_EQ(b[0].value("status").toString(), "1");
    EXPECT_DOUBLE_EQ(b[0].value("montant").toDouble(), 5);   // the server's copy, found by its key
    EXPECT_EQ(b[0].value("etat").toString(), "ok");
    EXPECT_EQ(statutDe("operations_mobile_money", "C"), "0");   // a change not yet uploaded wins
    // The same `iu` in another branch is another operation: the import matches on key and branch
    // together, so S2 gets its own row and the B of S1 is not overwritten by it.
    EXPECT_EQ(requete("SELECT * FROM operations_mobile_money WHERE iu = 'B' AND id_suc = 'S2'").size(), 1);
    EXPECT_EQ(requete("SELECT * FROM operations_mobile_money WHERE IFNULL(iu, '') = ''").size(), 0);

    // An administrator asks for every branch; a refusal is said.
    f.reset();
    prefs().setString("role", "Admin");
    serveur().routeAction(scriptOps, "sync_import", [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::erreur("Serveur en maintenance"); });
    e = ouvrir();
    // Called directly rather than through the menu; the period dialog follows in the same way.
    e->_importerOperations();
    periode(QDate(2026, 12, 1), QDate(2026, 12, 31));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur import: Serveur en maintenance"); }));
    EXPECT_EQ(dialogue<QDialog>("dialogueChargement"), nullptr);
}

// Only the operations waiting to go up leave, each marked sent once the server took it: one this
// device did not change since it took the server's copy would put that older copy back over
// another device's later change.
TEST_F(EchangeOperations, ExportSendsTheOperationsWaitingToGoUpInBatchesOfFourHundredAndMarksThemSent)
{
    // Keeps automatic synchronisation from taking the waiting rows first, which would upset the
    // number of requests and of rows counted below.
    prefs().setString("auto_sync_active", "non");
    auto& b = DatabaseService::instance();
    b.transaction([](Transaction& t) {
        // 401 rows are one more than a batch holds, which forces a second request with a single
        // row. Days run from 1 to 9 (i = 8 gives the 9th, i = 9 the 1st again), so the "2026-12-0"
        // prefix stays valid. Branches alternate and K0 is already deleted: all of them must
        // leave.
        for (int i = 0; i < 401; ++i)
            t.insert("operations_mobile_money", {{"iu", QString("K%1").arg(i)}, {"operation", "DEPOT"}, {"montant", 1.0}, {"devise", "FC"},
                                                  {"date_operation", "2026-12-0" + QString::number(1 + i % 9)}, {"idm", "M1"},
                                                  {"id_suc", i % 2 ? "S1" : "S2"}, {"status", i == 0 ? "1" : "0"}});
    });
    // HORS waits but falls one day before the period; RECUE is inside it but already matches the
    // server. Sending either would raise the total above 401.
    operation("HORS", "DEPOT", 1, "2026-11-30");
    operation("RECUE", "DEPOT", 1, "2026-12-05", {{"etat", "ok"}});
    auto* e = ouvrir();
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Exporter les opérations"));
    periode(QDate(2026, 12, 1), QDate(2026, 12, 9));
    ASSERT_TRUE(attendreQue([&] { return f->messages().join('|').contains("Export"); }, 20000));
    const auto envois = postes(scriptOps, "sync_export");
    ASSERT_EQ(envois.size(), 2);
    const QJsonArray premier = QJsonDocument::fromJson(envois[0].champ("operations").toUtf8()).array();
    const QJsonArray second = QJsonDocument::fromJson(envois[1].champ("operations").toUtf8()).array();
    EXPECT_EQ(premier.size(), 400);
    EXPECT_EQ(second.size(), 1);
    // Rows leave as the local table holds them, synchronisation column included, and the amount
    // stays a JSON number rather than becoming text.
    EXPECT_TRUE(premier[0].toObject().contains("etat"));
    EXPECT_TRUE(premier[0].toObject().value("montant").isDouble());
    EXPECT_EQ(envois[0].champ("idm"), "M1");
    // The message adds up the results of both batches, 400 and 1, instead of reporting the last
    // one.
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Export terminé : 401 ajoutées, 0 mises à jour"))) << f->messages().join('|').toStdString();
    EXPECT_EQ(demo::nombreEnregistrements(serveur(), "operations_mobile_money", "M1"), 401) << "neither the row received nor the one out of the period";
    EXPECT_EQ(requete("SELECT * FROM operations_mobile_money WHERE etat = 'no' AND date_operation >= '2026-12-01'").size(), 0);

    // Again: nothing waits, nothing goes; a deletion made here goes over the server's copy.
    e->_exporterOperations();
    periode(QDate(2026, 12, 1), QDate(2026, 12, 9));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Aucune opération à exporter sur cette période")); }));
    EXPECT_EQ(postes(scriptOps, "sync_export").size(), 2);
    // Only the status is written, yet the next export picks the row up: a local update puts it
    // back among those waiting. K5 is dated 6 December, inside the period asked for.
    b.update("operations_mobile_money", {{"status", "1"}}, "iu = 'K5'");
    e->_exporterOperations();
    periode(QDate(2026, 12, 1), QDate(2026, 12, 9));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Export terminé : 0 ajoutées, 1 mises à jour")); }, 20000));
    EXPECT_EQ(demo::ligneStockee(serveur(), "operations_mobile_money", "M1", "K5").value_or(QJsonObject{}).value("status").toString(), "1");

    // A refused batch is said, the waiting dialog is gone, and its rows still wait.
    b.update("operations_mobile_money", {{"status", "1"}}, "iu = 'K7'");
    serveur().forcer(scriptOps, demo::Reponse::erreur("Lot refusé"));
    e->_exporterOperations();
    periode(QDate(2026, 12, 1), QDate(2026, 12, 9));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Erreur export: Lot refusé")); }));
    EXPECT_EQ(dialogue<QDialog>("dialogueChargement"), nullptr);
    EXPECT_EQ(statutDe("operations_mobile_money", "K7"), "1");
    // The row must still be waiting after the refusal, or the deletion of K7 would be lost to the
    // server; a later export can send it again.
    EXPECT_EQ(requete("SELECT etat FROM operations_mobile_money WHERE iu = 'K7'").value(0).value("etat").toString(), "no");
    serveur().nePlusForcer(scriptOps);

    // A period without operations sends nothing.
    e->_exporterOperations();
    periode(QDate(2025, 1, 1), QDate(2025, 1, 31));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Aucune opération à exporter sur cette période")); }));
    // Four requests in all: two batches for the 401 rows, one for K5 and the refused one for K7.
    // The exports that found nothing to send added none.
    EXPECT_EQ(postes(scriptOps, "sync_export").size(), 4);
}

// ---- Report ----

class RapportReseaux : public Historique {};

TEST_F(RapportReseaux, RunningBalancesPerCurrencyAndTotals)
{
    prefs().setString("entreprise", "Kin Change");
    // In FC the balance goes 100, then 70 after the withdrawal of 30, then 71.50 because a
    // withdrawal fee counts as an entry. The USD deposit of 7 falls between them and must leave
    // the FC balance untouched.
    QList<QVariantMap> ops{{{"date_operation", "2026-12-01"}, {"operation", "DEPOT"}, {"montant", 100.0}, {"devise", "FC"}, {"iu", "I1"}, {"nom_user", "Mbuyi"}},
                           {{"date_operation", "2026-12-02"}, {"operation", "DEPOT"}, {"montant", 7.0}, {"devise", "USD"}, {"iu", "I2"}},
                           {{"date_operation", "2026-12-03"}, {"operation", "RETRAIT"}, {"montant", 30.0}, {"devise", "FC"}, {"iu", "I3"}},
                           {{"date_operation", "2026-12-03"}, {"operation", "FRAIS DE RETRAIT"}, {"montant", 1.5}, {"devise", "FC"}, {"iu", "I4"}}};
    const QByteArray pdf = ReseauxPage::rapportOperationsPdf(ops, QDate(2026, 12, 1), QDate(2026, 12, 31), "2026-12-18 10:00:00");
    QFile apercu(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("rapport_reseaux_mm.pdf"));
    // The preview is there to be looked at; if the file cannot be opened, the test carries on.
    if (apercu.open(QIODevice::WriteOnly)) apercu.write(pdf);
    const QSizeF page = taillePagePdf(pdf);
    // A4 in landscape, in points: 297 mm / 25.4 x 72 = 841.89 wide and 210 mm gives 595.28 high.
    EXPECT_NEAR(page.width(), 841.89, 1);
    EXPECT_NEAR(page.height(), 595.28, 1);
    const QString t = lisibleAgent(pdftotext(pdf));
    for (const QString& attendu : {QString("Kin Change"), QString::fromUtf8("RAPPORT DES OPÉRATIONS MOBILE MONEY"), QString::fromUtf8("Période: 01/12/2026 - 31/12/2026"),
                                   QString::fromUtf8("Généré le: 2026-12-18 10:00:00"), QString("Agent: Mbuyi"),
                                   QString("1 2026-12-01 DEPOT I1"), QString("100,00 0,00 100,00"), QString("0,00 30,00 70,00"),
                                   QString("1,50 0,00 71,50"), QString("7,00 0,00 7,00"), QString("TOTAUX 101,50 30,00 71,50 7,00 0,00 7,00"),
                                   QString("Signature")})
        EXPECT_TRUE(t.contains(attendu)) << attendu.toStdString() << "\n" << t.toStdString();
    // One entry, exit and balance group per currency, FC before USD.
    EXPECT_EQ(t.count(QString::fromUtf8("Entrée")), 2);
    EXPECT_EQ(t.count("Solde"), 2);
    EXPECT_LT(t.indexOf("FC"), t.indexOf("USD"));
    // A row without its currency cannot be reported.
    ops.append({{"date_operation", "2026-12-04"}, {"operation", "DEPOT"}, {"montant", 1.0}});
    // An amount with no currency belongs to neither group of columns, so the report is refused as
    // a whole rather than printed with totals that leave a row out.
    EXPECT_THROW(ReseauxPage::rapportOperationsPdf(ops, QDate(2026, 12, 1), QDate(2026, 12, 31), "x"), std::runtime_error);
}

TEST_F(RapportReseaux, TheSheetAsksForDatesThenSavesACopyInTheDocumentsFolder)
{
    DatabaseService::instance().insert("resaux", {{"libelle", "M-Pesa"}, {"pourcentage_retrait", 1.0}, {"idm", "M1"}, {"status", "0"}, {"iu", "R1"}});
    // The network's id is assigned by the database, so it is read back to make A and C belong to
    // the network offered in the list. B carries another id and must be filtered out.
    const QString idMpesa = requete("SELECT id FROM resaux")[0].value("id").toString();
    operation("A", "DEPOT", 100, "2026-12-05", {{"id_reseau", idMpesa}});
    operation("B", "DEPOT", 9, "2026-12-06", {{"id_reseau", "99"}});
    operation("C", "DEPOT", 50, "2026-12-07", {{"id_reseau", idMpesa}, {"status", "1"}});
    auto* e = ouvrir();
    // Goes through the whole sheet each time: generating without dates must be refused and leave
    // the sheet open, then the dates and the network are chosen. The list holds "Tous" and the
    // single network inserted above, hence two entries.
    auto genere = [&](const QDate& debut, const QDate& fin, const QString& reseau) {
        entreeMenu(e, "boutonMenu", "Rapport");
        QWidget* s = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (s = f->superpose("feuilleRapport")) != nullptr; }));
        auto* choix = trouver<QComboBox>(s, "choixReseau");
        EXPECT_EQ(choix->itemText(0), "Tous");
        EXPECT_EQ(choix->count(), 2);
        cliquer(s, "boutonGenerer");
        EXPECT_TRUE(f->aAffiche("Veuillez sélectionner les dates"));
        EXPECT_NE(f->superpose("feuilleRapport"), nullptr);
        cliquer(s, "champDebut");
        choisirJourCalendrier(debut);
        cliquer(s, "champFin");
        choisirJourCalendrier(fin);
        // This sheet writes its dates year first, unlike the history and the period dialog, which
        // use dd/MM/yyyy.
        EXPECT_EQ(trouver<QPushButton>(s, "champDebut")->text(), debut.toString("yyyy-MM-dd"));
        f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("rapport_reseaux_1366.png"));
        choisir(s, "choixReseau", reseau);
        cliquer(s, "boutonGenerer");
    };
    // The only operation of 7 December is C, which is deleted, so the report finds nothing; the
    // waiting dialog must still be closed.
    genere(QDate(2026, 12, 7), QDate(2026, 12, 7), "M-Pesa");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Aucune opération trouvée pour cette période")); }));
    EXPECT_EQ(dialogue<QDialog>("dialogueChargement"), nullptr);

    genere(QDate(2026, 12, 1), QDate(2026, 12, 31), "M-Pesa");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    cliquer(d, "sauvegarder");
    // The name carries the moment of generation as yyMMdd_HHmmss: 2026-12-18 10:00:00 gives
    // 261218_100000. The test therefore depends on the clock standing at that moment.
    const QString copie = ReseauxPage::dossierRapports() + "/rapport_mobilemoney_261218_100000.pdf";
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Rapport sauvegardé") && f->route() == "LirePDF"; }));
    QFile fichier(copie);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly)) << copie.toStdString();
    const QString t = lisibleAgent(pdftotext(fichier.readAll()));
    EXPECT_TRUE(t.contains("TOTAUX 100,00 0,00 100,00")) << t.toStdString();
    // B's 9,00 must appear nowhere. The search would also catch a total of 109,00, had its amount
    // been added to A's 100,00.
    EXPECT_FALSE(t.contains("9,00")) << t.toStdString();
    // One temporary PDF in all: the attempt that found no operation left none behind, and saving
    // made its copy elsewhere.
    EXPECT_EQ(QDir(Dossiers::temporaire()).entryList({"rapport_mobilemoney_*.pdf"}).size(), 1);
}

TEST_F(RapportReseaux, OnlineTheServersRowsAreSortedAndFilteredByNetwork)
{
    enLigne();
    DatabaseService::instance().insert("resaux", {{"libelle", "M-Pesa"}, {"pourcentage_retrait", 1.0}, {"idm", "M1"}, {"status", "0"}, {"iu", "R1"}});
    // The later operation is stored first, so a report that kept the server's order would print
    // TARD before TOT and compute its running balance in the wrong order. AUTRE lies within the
    // period but on network 8.
    demo::stockerLignes(serveur(), "operations_mobile_money", "M1",
                        {QJsonObject{{"iu", "TARD"}, {"operation", "RETRAIT"}, {"montant", "40"}, {"devise", "FC"}, {"date_operation", "2026-12-09"},
                                     {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"id_reseau", "7"}, {"id_serveur", 1}},
                         QJsonObject{{"iu", "TOT"}, {"operation", "DEPOT"}, {"montant", "100"}, {"devise", "FC"}, {"date_operation", "2026-12-02"},
                                     {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"id_reseau", "7"}, {"id_serveur", 2}},
                         QJsonObject{{"iu", "AUTRE"}, {"operation", "DEPOT"}, {"montant", "3"}, {"devise", "FC"}, {"date_operation", "2026-12-05"},
                                     {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"id_reseau", "8"}, {"id_serveur", 3}}});
    auto* e = ouvrir();
    e->_genererRapportPDF(QDate(2026, 12, 1), QDate(2026, 12, 31), "7");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    // This user is not an administrator, so the list is requested for his own branch. The network
    // filter is checked separately, on the content of the report.
    EXPECT_EQ(postes(scriptOps, "list").last().champ("id_suc"), "S1");
    cliquer(d, "sauvegarder");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LirePDF"; }));
    QFile fichier(ReseauxPage::dossierRapports() + "/rapport_mobilemoney_261218_100000.pdf");
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QString t = lisibleAgent(pdftotext(fichier.readAll()));
    EXPECT_LT(t.indexOf("TOT"), t.indexOf("TARD")) << t.toStdString();
    EXPECT_FALSE(t.contains("AUTRE")) << t.toStdString();
    // Entries of 100 less exits of 40 leave 60; the 3 of the other network would have given 103
    // and 63.
    EXPECT_TRUE(t.contains("TOTAUX 100,00 40,00 60,00")) << t.toStdString();

    // A refusal of the list is said; no dialog follows.
    f->nav->pop();
    serveur().forcer(scriptOps, demo::Reponse::erreur("Serveur indisponible"));
    e->_genererRapportPDF(QDate(2026, 12, 1), QDate(2026, 12, 31), "tous");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Erreur génération rapport: Serveur indisponible")); }));
    EXPECT_EQ(dialogue<QDialog>("dialogueChargement"), nullptr);
}

TEST_F(Historique, ClosingTheScreenDuringALoadDropsItsAnswer)
{
    enLigne();
    serveur().routeAction(scriptOps, "list", [](const demo::Requete&, demo::ServeurDemo&) {
        // The row is minimal because it should not be displayed: both times, its destination is
        // closed before the 300 ms are over.
        demo::Reponse rep = demo::Reponse::json(QJsonObject{{"status", "success"}, {"data", QJsonArray{QJsonObject{{"id", "1"}, {"operation", "DEPOT"}}}}});
        rep.delaiMs = 300;
        return rep;
    });
    auto* e = ouvrir();
    // The sheet closed while its rows are on their way: the screen stays usable.
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Historique des opérations"));
    ASSERT_TRUE(attendreQue([&] { return postes(scriptOps, "list").size() == 1; }));
    e->feuilleHistorique()->fermer();
    // Twice the server's delay, so the answer has come back to a sheet already closed. The screen
    // must then hold no sheet, show no message and not remain in its loading state.
    patienter(600);
    EXPECT_EQ(e->feuilleHistorique(), nullptr);
    EXPECT_TRUE(f->messages().isEmpty());
    EXPECT_FALSE(e->chargement());
    // The screen itself closed while the sheet loads: nothing is drawn after it.
    entreeMenu(e, "boutonMenu", QString::fromUtf8("Historique des opérations"));
    ASSERT_TRUE(attendreQue([&] { return postes(scriptOps, "list").size() == 2; }));
    // From here on `e` is no longer used, since closing the page may destroy it; the outcome is
    // read from the window's messages, which outlive the screen.
    f->nav->pop();
    patienter(600);
    EXPECT_TRUE(f->messages().isEmpty());
}
}
