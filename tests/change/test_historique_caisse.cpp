// The cash ledger's history: which hand-entered movements each user sees, the search and the
// dates, overlapping loads, and an administrator's deletion of a movement (both rows of a
// transfer), locally and on the server.
#include "change/feuille_historique_caisse.h"
#include "change/journal_caisse.h"
#include "change/solde_caisse_change.h"
#include "components/barre_message.h"
#include "outils_change.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

// Covers the cash ledger's history, from the texts of one entry to the deletion of a movement.
// registre() writes a small local ledger, ouvrir() sets the role and opens the balances page, and
// feuille() opens the history sheet from that page's menu. The sheet shows lines and filters while
// the page reports the work in progress, so tests act on the sheet and then wait on the page's
// travailEnCours(). Online tests fill the demo server instead and read the requests it received.
TEST(TypesHistoriqueCaisse, LabelIconAndColourReadTheTypeInUpperCase)
{
    struct Cas {
        const char* type;
        const char* libelle;
        const char* icone;
        QRgb couleur;
    };
    // Types are recognised whatever their case, as "dispatch_out" and "Restitution_Out" show. An
    // unknown type becomes its own label exactly as written, "autre" staying in lower case, and
    // borrows the icon and colour of CHANGE_IN.
    const Cas cas[] = {{"INITIAL", "Solde initial", "savings", 0x3F51B5},           {"dispatch_out", "Dotation (sortie)", "call_split", 0x673AB7},
                       {"Restitution_Out", "Restitution (sortie)", "undo", 0xFF9800}, {"CHANGE_IN", "Change (entrée)", "swap_horiz", 0x607D8B},
                       {"AUTRE", "AUTRE", "swap_horiz", 0x607D8B},                  {"autre", "autre", "swap_horiz", 0x607D8B}};
    for (const Cas& c : cas) {
        EXPECT_EQ(JournalCaisse::libelleType(c.type), QString::fromUtf8(c.libelle)) << c.type;
        EXPECT_EQ(JournalCaisse::iconeType(c.type), QString(c.icone)) << c.type;
        // QColor::rgb() carries the opacity in its top byte; the mask removes it so that the value
        // compares with a plain six-digit colour.
        EXPECT_EQ(JournalCaisse::couleurType(c.type).rgb() & 0xFFFFFF, c.couleur) << c.type;
    }
}

TEST(TypesHistoriqueCaisse, EntryWithoutLabelShowsItsTypeTwice)
{
    // The amount arrives as text and the label as a null value. The label then falls back on the
    // type's name, hence the same text twice, and 1500.5 is written with a narrow no-break space
    // and a decimal comma.
    const QVariantMap sans{{"type", "initial"}, {"montant", "1500.5"}, {"devise", "USD"}, {"caissier_nom", "Kasa"}, {"date_operation", "2026-12-17"},
                           {"heure", "09:30:00"}, {"libelle", QVariant()}};
    EXPECT_EQ(FeuilleHistoriqueCaisse::textesEntree(sans),
              QStringList({"Solde initial", "Solde initial", QString::fromUtf8("Kasa • 2026-12-17 09:30:00"), QString::fromUtf8("1\u202F500,5 USD")}));
    QVariantMap avec = sans;
    avec.insert("libelle", "Dotation a Lea");
    EXPECT_EQ(FeuilleHistoriqueCaisse::textesEntree(avec).value(1), "Dotation a Lea");
}

namespace {

class HistoriqueCaisse : public ChangeTest {
protected:
    // A ledger row as the forms or the automatic movements write it.
    static void ligne(const QString& iu, const QString& type, const QString& sens, double montant, const QString& devise, const QString& date,
                      const QString& heure, const QString& caissier = "kasa@change.cd", const QString& nom = "Kasa", const QString& idSuc = "S1",
                      const QString& reference = {}, const QString& libelle = {}, const QString& status = "0")
    {
        // An empty label or reference is stored as null and not as empty text, like a movement
        // that has none.
        QVariantMap l{{"iu", iu},          {"idm", "M1"},     {"id_suc", idSuc},         {"caissier_iu", caissier},
                      {"caissier_nom", nom}, {"devise", devise}, {"sens", sens},           {"montant", montant},
                      {"type", type},      {"date_operation", date}, {"heure", heure},   {"status", status},
                      {"libelle", libelle.isEmpty() ? QVariant() : QVariant(libelle)}, {"reference", reference.isEmpty() ? QVariant() : QVariant(reference)}};
        DatabaseService::instance().insert("caisse_change", l);
    }
    // Kasa's opening balance, a dotation from the administrator Bob to Kasa, Kasa's restitution to
    // Bob, an exchange written automatically, and rows that no history shows.
    void registre()
    {
        ligne("I1", "INITIAL", "entree", 100, "USD", "2026-12-10", "08:00:00", "kasa@change.cd", "Kasa", "S1", {}, "Solde initial");
        // D1O and D1I are the two sides of one transfer, tied by the reference D1: the giver's row
        // goes out, the receiver's comes in.
        ligne("D1O", "DISPATCH_OUT", "sortie", 50, "FC", "2026-12-12", "09:00:00", "bob@change.cd", "Bob", "S1", "D1", "Dotation a Kasa");
        ligne("D1I", "DISPATCH_IN", "entree", 50, "FC", "2026-12-12", "09:00:00", "kasa@change.cd", "Kasa", "S1", "D1", "Dotation recue de Bob");
        ligne("R1O", "RESTITUTION_OUT", "sortie", 20, "USD", "2026-12-15", "10:00:00", "kasa@change.cd", "Kasa", "S1", "R1", "Restitution a Bob");
        ligne("R1I", "RESTITUTION_IN", "entree", 20, "USD", "2026-12-15", "10:00:00", "bob@change.cd", "Bob", "S1", "R1", "Restitution recue de Kasa");
        // Has no incoming row, unlike R1. The history lists transfers by their outgoing row, so it
        // still appears.
        ligne("R2O", "RESTITUTION_OUT", "sortie", 5, "USD", "2026-12-15", "11:00:00", "kasa@change.cd", "Kasa", "S1", "R2", "Restitution a Bob");
        ligne("X1", "CHANGE_IN", "entree", 10, "USD", "2026-12-16", "08:00:00", "kasa@change.cd", "Kasa", "S1", "OP1", QString::fromUtf8("Change reçu USD → FC"));
        // Belongs to the other branch S2, which separates what an administrator sees from what a
        // cashier of S1 sees. It is written after the December 16 row but dated the 11th, so a
        // list in insertion order would be caught.
        ligne("I2", "INITIAL", "entree", 7, "EURO", "2026-12-11", "08:00:00", "kasa@change.cd", "Kasa", "S2", {}, "Solde initial");
        // Already deleted by its status 1, so no role may see it.
        ligne("I3", "INITIAL", "entree", 9, "USD", "2026-12-11", "08:00:00", "kasa@change.cd", "Kasa", "S1", {}, "Solde initial", "1");
    }
    static QStringList cles(const QList<QVariantMap>& l)
    {
        QStringList r;
        for (const auto& o : l) r << o.value("iu").toString();
        return r;
    }
    // Reads the row whatever its status, so a deleted movement can still be checked.
    static Lignes etats(const QString& iu) { return requete("SELECT status, etat FROM caisse_change WHERE iu = ?", {iu}); }
    SoldeCaisseChangePage* ouvrir(const QString& role = "Caissier")
    {
        // Set before the page opens, so that its first load already runs under this role.
        prefs().setString("role", role);
        return ouvrirEcran<SoldeCaisseChangePage>();
    }
    // Opens the sheet from the menu and waits for its first list.
    FeuilleHistoriqueCaisse* feuille(SoldeCaisseChangePage* e)
    {
        entreeMenu(e, "boutonMenu", "Historique");
        // Waits for the sheet to exist and for its load to end. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value; callers check the pointer themselves.
        EXPECT_TRUE(attendreQue([&] { return e->feuilleHistorique() && !e->travailEnCours(); }));
        return e->feuilleHistorique();
    }
    // The parameter f hides the fixture's window of the same name, as the local f does in the
    // tests that name their sheet so.
    static QString message(FeuilleHistoriqueCaisse* f) { return trouver<QLabel>(f, "messageHistorique")->text(); }
    static QString dernierMessage(QWidget* e)
    {
        // Takes the last of the visible messages, or an empty text when none is shown, so that it
        // can be polled while waiting.
        const QStringList t = BarreMessage::textesVisibles(e);
        return t.isEmpty() ? QString() : t.last();
    }
};

TEST_F(HistoriqueCaisse, CashierSeesOwnOpeningBalancesAndRestitutionsOfTheBranchNewestFirst)
{
    registre();
    auto* e = ouvrir();
    // The dotation Kasa received is left out, as are the automatic exchange, the balance of branch
    // S2 and the deleted one. R2O precedes R1O because the hour decides within one day.
    EXPECT_EQ(cles(attendre(e->_loadHistory({}, {}, {}))), QStringList({"R2O", "R1O", "I1"}));
}

TEST_F(HistoriqueCaisse, AdministratorSeesEveryTransferOnceByItsOutgoingRow)
{
    registre();
    auto* e = ouvrir("Admin");
    // Both branches appear, and the incoming rows D1I and R1I are left out so that a transfer is
    // not listed twice.
    EXPECT_EQ(cles(attendre(e->_loadHistory({}, {}, {}))), QStringList({"R2O", "R1O", "D1O", "I2", "I1"}));
}

TEST_F(HistoriqueCaisse, SearchAndDatesFilterTheLocalList)
{
    registre();
    auto* e = ouvrir("Admin");
    struct Cas {
        const char* debut;
        const char* fin;
        const char* recherche;
        QStringList attendu;
    };
    // An empty string means no filter. "usd" drops D1O, in FC, and I2, in EURO; "bob" on the 15th
    // finds both restitutions through their labels, and giving one date twice selects that whole
    // day.
    const QList<Cas> cas{
        {"", "", "usd", {"R2O", "R1O", "I1"}},                 // the currency, whatever its case
        {"", "", "Kasa", {"R2O", "R1O", "D1O", "I2", "I1"}},    // the cashier's name and the labels
        {"", "", "dotation", {"D1O"}},                          // inside a label
        {"", "", "o'brien", {}},                                // a quote is a value, not SQL
        {"", "", "%", {"R2O", "R1O", "D1O", "I2", "I1"}},
        {"2026-12-11", "2026-12-12", "", {"D1O", "I2"}},        // both ends included
        {"2026-12-11", "", "", {"R2O", "R1O", "D1O", "I2", "I1"}},   // half a range filters nothing
        {"2026-12-15", "2026-12-15", "bob", {"R2O", "R1O"}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(cles(attendre(e->_loadHistory(c.debut, c.fin, c.recherche))), c.attendu) << c.debut << " " << c.fin << " " << c.recherche;
}

TEST_F(HistoriqueCaisse, SheetListsEntriesAndItsFiltersReload)
{
    registre();
    auto* e = ouvrir();
    FeuilleHistoriqueCaisse* f = feuille(e);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(trouver<QLabel>(f, "titreFeuille")->text(), "Historique des soldes");
    EXPECT_EQ(trouver<QLineEdit>(f, "rechercheHistorique")->placeholderText(), QString::fromUtf8("Rechercher (libellé, caissier, devise)…"));
    EXPECT_EQ(cles(f->lignes()), QStringList({"R2O", "R1O", "I1"}));
    // The third item is I1, the oldest. Its accessible text joins the same four texts as
    // textesEntree() with commas, and a whole amount shows no decimals.
    EXPECT_EQ(trouver<QListWidget>(f, "listeHistoriqueCaisse")->item(2)->data(Qt::AccessibleTextRole).toString(),
              QString::fromUtf8("Solde initial, Solde initial, Kasa • 2026-12-10 08:00:00, 100 USD"));
    EXPECT_FALSE(trouver<QPushButton>(f, "supprimerMouvement")->isVisible()) << "a cashier deletes nothing";
    EXPECT_FALSE(trouver<QToolButton>(f, "effacerFiltre")->isVisible());
    f->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("historique_caisse_1366.png"));
    saisir(f, "rechercheHistorique", "zzz");
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    EXPECT_TRUE(f->lignes().isEmpty());
    EXPECT_EQ(message(f), QString::fromUtf8("Aucune opération"));
    trouver<QLineEdit>(f, "rechercheHistorique")->clear();
    // Clearing the search and choosing the dates both change the filter before the wait. The range
    // drops I1, of the 10th, while the exchange of the 16th stays hidden although its date fits.
    f->choisirDates(QDate(2026, 12, 15), QDate(2026, 12, 16));
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    EXPECT_EQ(cles(f->lignes()), QStringList({"R2O", "R1O"}));
    EXPECT_EQ(trouver<QPushButton>(f, "filtreDates")->text(), QString::fromUtf8("15/12/26 – 16/12/26"));
    // Clearing the range brings back the button's caption and all three lines.
    cliquer(f, "effacerFiltre");
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    EXPECT_EQ(trouver<QPushButton>(f, "filtreDates")->text(), "Filtrer par dates");
    EXPECT_EQ(f->lignes().size(), 3);
}

TEST_F(HistoriqueCaisse, DeletingADotationCancelsBothRowsAndRestoresBothBalances)
{
    registre();
    auto* e = ouvrir("Admin");
    // Gives 0 when no line matches, so the checks after the deletion hold whether the balance is
    // listed as zero or no longer listed.
    const auto solde = [&](const QString& caissier, const QString& devise) {
        for (const auto& s : e->soldes())
            if (s.value("caissier_iu") == caissier && s.value("devise") == devise && s.value("id_suc") == "S1") return s.value("solde").toDouble();
        return 0.0;
    };
    // The dotation took 50 FC from Bob, who had none in the ledger, and gave them to Kasa.
    EXPECT_EQ(solde("bob@change.cd", "FC"), -50);
    EXPECT_EQ(solde("kasa@change.cd", "FC"), 50);
    FeuilleHistoriqueCaisse* f = feuille(e);
    ASSERT_NE(f, nullptr);
    auto* liste = trouver<QListWidget>(f, "listeHistoriqueCaisse");
    // Finds the line by its key, not by a fixed position. A missing key would give -1, which
    // selects nothing.
    liste->setCurrentRow(int(cles(f->lignes()).indexOf("D1O")));
    cliquer(f, "supprimerMouvement");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionMouvement")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Supprimer cette opération ?"));
    EXPECT_EQ(d->findChild<QLabel*>()->text(),
              QString::fromUtf8("« Dotation (sortie) » de 50 FC.\n\nElle sera retirée du calcul du solde. Action réservée à l'administrateur."));
    EXPECT_TRUE(trouver<QPushButton>(d, "oui")->styleSheet().contains("#d32f2f")) << "the deleting answer is red";
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return dernierMessage(e) == QString::fromUtf8("Opération supprimée"); }));
    // The message alone does not tell that the list and balances have been read again; both are
    // checked below.
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    // Only D1O was selected. D1I has to follow it through the shared reference, or Kasa would keep
    // 50 FC that nobody gave. Both return to "no" so that the cancellation is sent.
    for (const char* iu : {"D1O", "D1I"}) {
        ASSERT_EQ(etats(iu).size(), 1);
        EXPECT_EQ(etats(iu).first().value("status").toString(), "1") << iu;
        EXPECT_EQ(etats(iu).first().value("etat").toString(), "no") << iu;
    }
    EXPECT_EQ(etats("I1").first().value("status").toString(), "0");
    EXPECT_EQ(cles(f->lignes()), QStringList({"R2O", "R1O", "I2", "I1"}));
    EXPECT_EQ(solde("bob@change.cd", "FC"), 0);
    EXPECT_EQ(solde("kasa@change.cd", "FC"), 0);
}

TEST_F(HistoriqueCaisse, DeletingAnOpeningBalanceChangesOnlyItsRowAndCancellingNothing)
{
    registre();
    // A second opening balance with the same cashier, currency and day. Like I1 it has no
    // reference, so a deletion that matched rows on an absent reference would take it too.
    ligne("I4", "INITIAL", "entree", 3, "USD", "2026-12-10", "07:00:00", "kasa@change.cd", "Kasa", "S1", {}, "Solde initial");
    auto* e = ouvrir("Admin");
    FeuilleHistoriqueCaisse* f = feuille(e);
    ASSERT_NE(f, nullptr);
    auto* liste = trouver<QListWidget>(f, "listeHistoriqueCaisse");
    liste->setCurrentRow(int(cles(f->lignes()).indexOf("I1")));
    cliquer(f, "supprimerMouvement");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionMouvement")) != nullptr; }));
    cliquer(d, "non");
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    EXPECT_EQ(etats("I1").first().value("status").toString(), "0") << "Annuler deletes nothing";
    // The line is still selected after the refusal, so the button is pressed again without
    // choosing it anew.
    cliquer(f, "supprimerMouvement");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionMouvement")) != nullptr; }));
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return dernierMessage(e) == QString::fromUtf8("Opération supprimée") && !e->travailEnCours(); }));
    EXPECT_EQ(etats("I1").first().value("status").toString(), "1");
    // I4 and I2 have no reference either and must stay live: the partner row is cancelled only for
    // a real transfer.
    EXPECT_EQ(etats("I4").first().value("status").toString(), "0");
    EXPECT_EQ(etats("I2").first().value("status").toString(), "0");
}

TEST_F(HistoriqueCaisse, OnlineAsksTheServerWithItsFiltersAndDeletesThere)
{
    enLigne();
    demo::stockerLignes(serveur(), "caisse_change", "M1",
                        {QJsonObject{{"iu", "S1O"}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "bob@change.cd"}, {"caissier_nom", "Bob"},
                                     {"devise", "USD"}, {"sens", "sortie"}, {"montant", "40"}, {"type", "DISPATCH_OUT"}, {"reference", "S1K"},
                                     {"libelle", "Dotation a Kasa"}, {"date_operation", "2026-12-17"}, {"heure", "09:00:00"}, {"status", "0"}},
                         QJsonObject{{"iu", "S1I"}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "kasa@change.cd"}, {"caissier_nom", "Kasa"},
                                     {"devise", "USD"}, {"sens", "entree"}, {"montant", "40"}, {"type", "DISPATCH_IN"}, {"reference", "S1K"},
                                     {"libelle", "Dotation recue de Bob"}, {"date_operation", "2026-12-17"}, {"heure", "09:00:00"}, {"status", "0"}}});
    auto* e = ouvrir("Admin");
    FeuilleHistoriqueCaisse* f = feuille(e);
    ASSERT_NE(f, nullptr);
    // The server holds both rows of the transfer, and the sheet shows only the outgoing one.
    EXPECT_EQ(cles(f->lignes()), QStringList({"S1O"}));
    auto p = postes(CaisseChangeService::script(), "get_history");
    ASSERT_FALSE(p.isEmpty());
    // For an administrator the branch and the cashier go out empty, which asks for every branch
    // and every cashier.
    EXPECT_EQ(p.last().champ("id_suc"), "");
    EXPECT_EQ(p.last().champ("caissier_iu"), "");
    EXPECT_TRUE(p.last().champs.contains("search")) << "sent even when empty";
    // The dates are left out of the request altogether until a range is chosen, unlike the search.
    EXPECT_FALSE(p.last().champs.contains("date_debut"));
    f->choisirDates(QDate(2026, 12, 1), QDate(2026, 12, 17));
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    // Read again because p still holds the requests collected before the new load.
    p = postes(CaisseChangeService::script(), "get_history");
    EXPECT_EQ(p.last().champ("date_debut"), "2026-12-01");
    EXPECT_EQ(p.last().champ("date_fin"), "2026-12-17");
    trouver<QListWidget>(f, "listeHistoriqueCaisse")->setCurrentRow(0);
    cliquer(f, "supprimerMouvement");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionMouvement")) != nullptr; }));
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return dernierMessage(e) == QString::fromUtf8("Opération supprimée") && !e->travailEnCours(); }));
    const auto sup = postes(CaisseChangeService::script(), "delete_operation");
    ASSERT_EQ(sup.size(), 1);
    EXPECT_EQ(sup.first().champ("iu"), "S1O");
    // The reference goes along with the key, so that the server can cancel the other row of the
    // transfer; the loop below checks that both are marked.
    EXPECT_EQ(sup.first().champ("reference"), "S1K");
    for (const auto& o : demo::lignesStockees(serveur(), "caisse_change", "M1")) EXPECT_EQ(o.value("status").toString(), "1") << o.value("iu").toString().toStdString();
    EXPECT_TRUE(f->lignes().isEmpty());
    EXPECT_TRUE(requete("SELECT * FROM caisse_change").isEmpty()) << "online writes nothing locally";
}

TEST_F(HistoriqueCaisse, ServerRefusalsShowInTheSheetAndInRedWithoutReloading)
{
    enLigne();
    demo::stockerLignes(serveur(), "caisse_change", "M1",
                        {QJsonObject{{"iu", "A"}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "kasa@change.cd"}, {"caissier_nom", "Kasa"},
                                     {"devise", "USD"}, {"sens", "entree"}, {"montant", "40"}, {"type", "INITIAL"}, {"date_operation", "2026-12-17"},
                                     {"heure", "09:00:00"}, {"status", "0"}}});
    auto* e = ouvrir("Admin");
    FeuilleHistoriqueCaisse* f = feuille(e);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->lignes().size(), 1);
    trouver<QListWidget>(f, "listeHistoriqueCaisse")->setCurrentRow(0);
    // Forced once the sheet is filled, so the deletion is the first request to be refused.
    serveur().forcer(CaisseChangeService::script(), demo::Reponse::erreur("Suppression interdite"));
    // Counted before the deletion, to show afterwards that a refusal does not read the balances
    // again.
    const int chargements = int(postes(CaisseChangeService::script(), "get_soldes").size());
    cliquer(f, "supprimerMouvement");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionMouvement")) != nullptr; }));
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return dernierMessage(e) == "Erreur : Exception: Suppression interdite"; }));
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    EXPECT_EQ(int(postes(CaisseChangeService::script(), "get_soldes").size()), chargements) << "nothing reloaded";
    EXPECT_EQ(f->lignes().size(), 1);
    // The answer is still forced, so this load fails too. A failed load writes its error in the
    // sheet's own label, whereas the failed deletion showed it in the page's message bar.
    saisir(f, "rechercheHistorique", "x");
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    EXPECT_EQ(message(f), "Erreur : Exception: Suppression interdite");
    // A reply that is not JSON and carries status 500 gets a different text, with the HTTP code
    // and the script's name.
    serveur().forcer(CaisseChangeService::script(), demo::Reponse::brut("oops", "text/html", 500));
    saisir(f, "rechercheHistorique", "y");
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    EXPECT_EQ(message(f), QString::fromUtf8("Erreur : Exception: Serveur indisponible (HTTP 500). Vérifiez que api_caisse_change.php est bien déployé."));
    serveur().nePlusForcer(CaisseChangeService::script());
    // Emptying the field is itself a change of filter and starts the load that succeeds.
    trouver<QLineEdit>(f, "rechercheHistorique")->clear();
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    EXPECT_EQ(f->lignes().size(), 1) << "any change retries";
}

TEST_F(HistoriqueCaisse, TheLoadStartedLastIsShownWhenAnEarlierOneAnswersLater)
{
    enLigne();
    demo::stockerLignes(serveur(), "caisse_change", "M1",
                        {QJsonObject{{"iu", "NEUF"}, {"idm", "M1"}, {"id_suc", "S1"}, {"caissier_iu", "kasa@change.cd"}, {"caissier_nom", "Kasa"},
                                     {"devise", "USD"}, {"sens", "entree"}, {"montant", "40"}, {"type", "INITIAL"}, {"libelle", "Solde initial"},
                                     {"date_operation", "2026-12-17"}, {"heure", "09:00:00"}, {"status", "0"}}});
    auto* e = ouvrir("Admin");
    FeuilleHistoriqueCaisse* f = feuille(e);
    ASSERT_NE(f, nullptr);
    // The late answer carries a key of its own, VIEUX, so the final list tells which of the two
    // loads was kept.
    demo::Reponse lente = demo::Reponse::json(QJsonObject{{"status", "success"}, {"data", QJsonArray{QJsonObject{{"iu", "VIEUX"}, {"type", "INITIAL"}}}}});
    lente.delaiMs = 800;
    serveur().forcer(CaisseChangeService::script(), lente);
    // Waiting until the request for "s" is recorded makes sure that it met the slow answer.
    // Released earlier, the server could answer both loads normally and the test would prove
    // nothing.
    saisir(f, "rechercheHistorique", "s");
    ASSERT_TRUE(attendreQue([&] { return !postes(CaisseChangeService::script(), "get_history").isEmpty() &&
                                         postes(CaisseChangeService::script(), "get_history").last().champ("search") == "s"; }));
    serveur().nePlusForcer(CaisseChangeService::script());
    // The second load finds NEUF by its label "Solde initial" and can answer well within the 800
    // ms of the first.
    trouver<QLineEdit>(f, "rechercheHistorique")->setText("solde");
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    // Would read VIEUX if the late answer replaced the newer list.
    EXPECT_EQ(cles(f->lignes()), QStringList({"NEUF"}));
}
}

namespace {
TEST_F(HistoriqueCaisse, NarrowWindowKeepsTheActionsAndTheSheetWhole)
{
    registre();
    prefs().setString("role", "Admin");
    // Opened at a width of 819 instead of through ouvrir(), which passes no width; the role is
    // therefore set by hand above.
    auto* e = ouvrirEcran<SoldeCaisseChangePage>(819);
    const QString captures = qEnvironmentVariable("ZOLT_CAPTURES", dossier());
    f->fenetre->grab().save(QDir(captures).filePath("soldes_caisse_819.png"));
    for (const char* nom : {"boutonSoldeInitial", "boutonDotation", "boutonRestitution", "boutonRapport"}) {
        auto* b = trouver<QPushButton>(e, nom);
        ASSERT_NE(b, nullptr) << nom;
        // Puts the button's rectangle in window coordinates. A button partly outside the window
        // still reports itself visible, so the test asks for the whole rectangle to lie inside.
        const QRect dansFenetre(b->mapTo(f->fenetre.get(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), f->fenetre->size()).contains(dansFenetre)) << nom;
    }
    // Not called f here, because the window f is needed again for the capture.
    FeuilleHistoriqueCaisse* fe = feuille(e);
    ASSERT_NE(fe, nullptr);
    f->fenetre->grab().save(QDir(captures).filePath("historique_caisse_819.png"));
    auto* supprimer = trouver<QPushButton>(fe, "supprimerMouvement");
    EXPECT_TRUE(supprimer->isVisible());
    // The same test against the sheet's panel: the button must lie wholly within it, not merely be
    // visible.
    EXPECT_TRUE(fe->panneau()->rect().contains(QRect(supprimer->mapTo(fe->panneau(), QPoint(0, 0)), supprimer->size())));
}
}
