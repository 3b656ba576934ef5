// The cash ledger's statement: opening balances before the period, the period's movements,
// entries, outflows and closing balances per currency in the order currencies first appear, the
// landscape page, the settings each role may change, and what happens to the finished PDF.
#include "change/feuille_rapport_caisse.h"
#include "change/journal_caisse.h"
#include "change/solde_caisse_change.h"
#include "components/barre_message.h"
#include "outils_change.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryFile>

using namespace zolt;
using namespace zolt::test;

namespace {

// Checks the cash statement from the ledger rows to the finished PDF. The first two tests insert
// rows with ligne, compute the figures with JournalCaisse::rapportLocal and read the page back as
// text through texte. The others open the balance screen with ouvrir, which sets the role
// beforehand, reach its report sheet through feuille and press its button. They then look at the
// messages, the dialog, the saved file or the parameters posted to the server.
class RapportCaisse : public ChangeTest {
protected:
    // Writes a ledger row straight into the table, bypassing the screens. The defaults make it a
    // live row of Kasa in branch S1; status "1" marks a deleted one, which reports leave out.
    static void ligne(const QString& iu, const QString& type, const QString& sens, double montant, const QString& devise, const QString& date,
                      const QString& heure, const QString& libelle, const QString& caissier = "kasa@change.cd", const QString& idSuc = "S1",
                      const QString& status = "0")
    {
        DatabaseService::instance().insert("caisse_change", {{"iu", iu},          {"idm", "M1"},          {"id_suc", idSuc},   {"caissier_iu", caissier},
                                                             {"caissier_nom", caissier.section('@', 0, 0)}, {"devise", devise}, {"sens", sens},
                                                             {"montant", montant}, {"type", type},       {"date_operation", date}, {"heure", heure},
                                                             {"libelle", libelle.isEmpty() ? QVariant() : QVariant(libelle)}, {"status", status}});
    }
    // The worked case: 100 USD opened on 28 February, one exchange on 3 March.
    static void mars()
    {
        // Dated before March, so it counts only in the opening balance. The March rows then lead
        // to 100 − 10 = 90 USD and 0 + 100 = 100 FC at closing.
        ligne("A", "INITIAL", "entree", 100, "USD", "2026-02-28", "08:00:00", "Solde initial");
        ligne("B", "CHANGE_IN", "entree", 100, "FC", "2026-03-03", "10:00:00", QString::fromUtf8("Change reçu FC → USD"));
        ligne("C", "CHANGE_OUT", "sortie", 10, "USD", "2026-03-03", "10:00:00", QString::fromUtf8("Change remis FC → USD"));
    }
    static QString texte(const DonneesRapportCaisse& d, const QString& debut = "2026-03-01", const QString& fin = "2026-03-31")
    {
        // Collapsing line breaks and runs of spaces lets an expected string run across several
        // table cells, whatever the column spacing.
        return pdftotext(JournalCaisse::rapportPdf({"Change Lumière", "Av. du Commerce 12", "0811"}, "Kasa", debut, fin, d, "Gombe")).simplified();
    }
    SoldeCaisseChangePage* ouvrir(const QString& role = "Caissier")
    {
        prefs().setString("role", role);
        return ouvrirEcran<SoldeCaisseChangePage>();
    }
    // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    // After a timeout the result may be null, so callers test it before use.
    FeuilleRapportCaisse* feuille(SoldeCaisseChangePage* e)
    {
        // A report reloads the balances, which rebuilds the actions row.
        EXPECT_TRUE(attendreQue([&] { return !e->chargement() && !e->travailEnCours(); }));
        cliquer(e, "boutonRapport");
        // A visible sheet is not enough: the screen must also have finished its work before a test
        // presses anything.
        EXPECT_TRUE(attendreQue([&] { return e->feuilleRapport() && e->feuilleRapport()->isVisible() && !e->travailEnCours(); }));
        return e->feuilleRapport();
    }
    // Gives an empty string when no message is visible, so polling conditions can compare it
    // directly.
    static QString dernierMessage(QWidget* e)
    {
        const QStringList t = BarreMessage::textesVisibles(e);
        return t.isEmpty() ? QString() : t.last();
    }
};

TEST_F(RapportCaisse, MarchOpensWithTheDollarsOfFebruaryAndClosesPerCurrency)
{
    mars();
    const DonneesRapportCaisse d = JournalCaisse::rapportLocal("M1", "kasa@change.cd", "2026-03-01", "2026-03-31", "S1");
    // Only USD moved before March, so FC has no opening line even though it appears in the period.
    ASSERT_EQ(d.ouverture.size(), 1);
    EXPECT_EQ(d.ouverture.first().first, "USD");
    EXPECT_EQ(d.ouverture.first().second, 100);
    ASSERT_EQ(d.mouvements.size(), 2);
    const QString t = texte(d);
    // USD comes first because it is in the opening balance, and FC follows with the first
    // movement. Each currency appears in both totals, with 0 where nothing moved, hence "0 USD |
    // 100 FC" for entries and "10 USD | 0 FC" for outflows.
    for (const char* attendu :
         {"RAPPORT DE SOLDE DE CAISSE", "Change Lumière", "Av. du Commerce 12", "Tel: 0811", "Periode : du 2026-03-01 au 2026-03-31", "Portee : Gombe",
          "Caissier : Kasa", "Soldes d'ouverture 100 USD", "N° Date Heure Caissier Libelle Type Devise Entree Sortie",
          "1 2026-03-03 10:00:00 kasa Change reçu FC → USD Change (entrée) FC 100", "2 2026-03-03 10:00:00 kasa Change remis FC → USD Change (sortie) USD 10",
          "Totaux de la periode", "Entrees : 0 USD | 100 FC", "Sorties : 10 USD | 0 FC", "Soldes de cloture 90 USD | 100 FC"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // A copy to look at, written to ZOLT_CAPTURES when that is set; a file that cannot be opened
    // does not fail the test.
    QFile copie(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("rapport_solde_caisse.pdf"));
    if (copie.open(QIODevice::WriteOnly)) copie.write(JournalCaisse::rapportPdf({"Change Lumière", "Av. du Commerce 12", "0811"}, "Kasa", "2026-03-01", "2026-03-31", d, "Gombe"));
    copie.close();
    // Empty company details must leave no bare "Tel:" line. The expected size is A4 landscape in
    // points, with a tolerance of one point for rounding.
    const QByteArray pdf = JournalCaisse::rapportPdf({}, "Kasa", "2026-03-01", "2026-03-31", d, "Gombe");
    EXPECT_NEAR(taillePagePdf(pdf).width(), 841.89, 1);
    EXPECT_NEAR(taillePagePdf(pdf).height(), 595.28, 1);
    EXPECT_FALSE(pdftotext(pdf).contains("Tel:")) << "no empty company lines";
}

TEST_F(RapportCaisse, PeriodEndsAreIncludedAndFiltersApply)
{
    ligne("D0", "INITIAL", "entree", 5, "USD", "2026-03-01", "07:00:00", "Solde initial");           // on the start: listed, not opening
    ligne("D9", "RESTITUTION_OUT", "sortie", 2, "USD", "2026-03-31", "23:00:00", "");                 // on the end, without label
    ligne("DX", "INITIAL", "entree", 50, "USD", "2026-04-01", "07:00:00", "Solde initial");           // after
    ligne("Z1", "dispatch_out", "sortie", 1, "FC", "2026-03-10", "07:00:00", "Dotation a Lea");     // lower case type
    ligne("Z2", "BIZARRE", "entree", 1, "FC", "2026-03-11", "07:00:00", "Autre");                    // no label for the type
    ligne("X1", "INITIAL", "entree", 40, "USD", "2026-02-01", "07:00:00", "", "lea@change.cd");      // another cashier
    ligne("X2", "INITIAL", "entree", 60, "USD", "2026-02-01", "07:00:00", "", "kasa@change.cd", "S2"); // another branch
    ligne("X3", "INITIAL", "entree", 70, "USD", "2026-02-01", "07:00:00", "", "kasa@change.cd", "S1", "1");   // deleted
    ligne("E1", "INITIAL", "entree", 3, "EURO", "2026-02-01", "07:00:00", "Solde initial");
    ligne("E2", "CHANGE_OUT", "sortie", 3, "EURO", "2026-02-02", "07:00:00", "Change");                 // EURO cancels out before March
    DonneesRapportCaisse d = JournalCaisse::rapportLocal("M1", "kasa@change.cd", "2026-03-01", "2026-03-31", "S1");
    // D9 was inserted second but must come last: the report follows the dates, not the order of
    // insertion.
    QStringList cles;
    for (const auto& m : d.mouvements) cles << m.value("iu").toString();
    EXPECT_EQ(cles, QStringList({"D0", "Z1", "Z2", "D9"}));
    ASSERT_EQ(d.ouverture.size(), 1);
    // 3 − 3 = 0 EURO before March. The currency is kept because it has moved, even though nothing
    // is left of it.
    EXPECT_EQ(d.ouverture.first(), qMakePair(QString("EURO"), 0.0)) << "a cancelled currency still opens at 0";
    const QString t = texte(d);
    EXPECT_TRUE(t.contains("Dotation (sortie)")) << t.toStdString();
    EXPECT_TRUE(t.contains("Autre BIZARRE FC 1")) << "a type without label as stored\n" << t.toStdString();
    EXPECT_TRUE(t.contains("RESTITUTION_OUT Restitution (sortie) USD 2")) << "the type code stands for a missing label\n" << t.toStdString();
    EXPECT_TRUE(t.contains("Soldes d'ouverture 0 EURO")) << t.toStdString();
    // EURO leads because it was already in the opening balance, then come the currencies of the
    // period: 5 − 2 = 3 USD and 1 − 1 = 0 FC.
    EXPECT_TRUE(t.contains("Soldes de cloture 0 EURO | 3 USD | 0 FC")) << t.toStdString();
    // Every cashier and branch when none is named.
    d = JournalCaisse::rapportLocal("M1", "", "2026-01-01", "2026-02-28", "");
    double total = 0;
    for (const auto& m : d.mouvements) total += m.value("montant").toDouble();
    // The 40 of the other cashier, the 60 of the other branch and the two EURO rows of 3, 106 in
    // all. The deleted 70 stays out, and the outflow adds up like an entry because amounts are
    // stored without a sign.
    EXPECT_EQ(total, 40 + 60 + 3 + 3);
    // A start after the end lists nothing but still opens.
    d = JournalCaisse::rapportLocal("M1", "kasa@change.cd", "2026-03-20", "2026-03-10", "S1");
    EXPECT_TRUE(d.mouvements.isEmpty());
    EXPECT_FALSE(d.ouverture.isEmpty());
    // The totals follow the column headings directly, which shows that the table has no row.
    EXPECT_TRUE(texte(d, "2026-03-20", "2026-03-10").contains("N° Date Heure Caissier Libelle Type Devise Entree Sortie Totaux de la periode"));
}

TEST_F(RapportCaisse, CashierReportsOwnCashOfTheBranchAndChoosesTheFinishedPdf)
{
    // The branch name printed as the scope of the report comes from this preference.
    prefs().setString("nomsuccursale", "Gombe");
    ligne("A", "INITIAL", "entree", 100, "USD", "2026-12-02", "08:00:00", "Solde initial");
    // Same branch and same day but another cashier: if the filter failed, the closing balance
    // would be 1000 USD instead of 100.
    ligne("B", "INITIAL", "entree", 900, "USD", "2026-12-02", "08:00:00", "Solde initial", "lea@change.cd");
    auto* e = ouvrir();
    FeuilleRapportCaisse* fe = feuille(e);
    ASSERT_NE(fe, nullptr);
    // The period offered runs from the first of the month to the current day of the test, 18
    // December 2026, and the end cannot go beyond that day.
    EXPECT_EQ(trouver<QDateEdit>(fe, "champDebut")->date(), QDate(2026, 12, 1));
    EXPECT_EQ(trouver<QDateEdit>(fe, "champFin")->date(), QDate(2026, 12, 18));
    EXPECT_EQ(trouver<QDateEdit>(fe, "champFin")->maximumDate(), QDate(2026, 12, 18));
    EXPECT_EQ(trouver<QDateEdit>(fe, "champDebut")->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(trouver<QWidget>(fe, "champSuccursale"), nullptr) << "a cashier keeps the branch";
    EXPECT_EQ(trouver<QWidget>(fe, "champCaissier"), nullptr);
    fe->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("rapport_caisse_feuille_1366.png"));
    cliquer(fe, "enregistrer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Rapport généré"));
    EXPECT_EQ(dernierMessage(e), QString::fromUtf8("Rapport généré"));
    cliquer(d, "sauvegarder");
    // The message carries the full path after its prefix, and the lines below cut the prefix off
    // to find the file.
    ASSERT_TRUE(attendreQue([&] { return dernierMessage(e).startsWith(QString::fromUtf8("Enregistré : ")) && !e->travailEnCours(); }));
    const QString chemin = dernierMessage(e).mid(QString::fromUtf8("Enregistré : ").size());
    // The file name holds the day as year, month and day in two digits each: 261218.
    EXPECT_TRUE(chemin.contains("/Norvanta/rapport_solde_caisse_261218_")) << chemin.toStdString();
    QFile fichier(chemin);
    // Reads the saved file itself, so the text checked below is what the user would open.
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QString t = pdftotext(fichier.readAll()).simplified();
    EXPECT_TRUE(t.contains("Portee : Gombe")) << t.toStdString();
    EXPECT_TRUE(t.contains("Caissier : Kasa"));
    EXPECT_TRUE(t.contains("Soldes de cloture 100 USD")) << "Lea's cash is not Kasa's\n" << t.toStdString();
}

TEST_F(RapportCaisse, AnEmptyPeriodKeepsTheSheetOpenAndOnlineAsksTheServer)
{
    auto* e = ouvrir();
    FeuilleRapportCaisse* fe = feuille(e);
    ASSERT_NE(fe, nullptr);
    cliquer(fe, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return dernierMessage(e) == QString::fromUtf8("Aucune donnée pour cette période") && !e->travailEnCours(); }));
    EXPECT_TRUE(fe->isVisible());
    // The button must come back after an empty result, so that another period can be tried on the
    // same sheet.
    EXPECT_TRUE(trouver<QPushButton>(fe, "enregistrer")->isEnabled());
    fe->fermer();
    f.reset();
    enLigne();
    // One movement is enough for the server's report not to be empty, which lets the dialog open.
    mouvementServeur("USD", "entree", 40);
    // From here on this name is the screen and hides the fixture's helper of the same name, which
    // is why the helper is called before this line.
    auto* enLigne = ouvrir();
    fe = feuille(enLigne);
    ASSERT_NE(fe, nullptr);
    cliquer(fe, "enregistrer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    const auto p = postes(CaisseChangeService::script(), "get_report");
    ASSERT_EQ(p.size(), 1);
    // A cashier's request names both the branch and the cashier, although the sheet offers neither
    // choice.
    EXPECT_EQ(p.first().champ("id_suc"), "S1");
    EXPECT_EQ(p.first().champ("caissier_iu"), "kasa@change.cd");
    EXPECT_EQ(p.first().champ("date_debut"), "2026-12-01");
    EXPECT_EQ(p.first().champ("date_fin"), "2026-12-18");
    // The screen stays busy while the dialog is open; feuille could not press the report button
    // again before it is closed.
    d->reject();
    ASSERT_TRUE(attendreQue([&] { return !enLigne->travailEnCours(); }));
    // The whole ledger script now answers with an error. The sheet must stay open as it does for
    // an empty period, but with the server's message.
    serveur().forcer(CaisseChangeService::script(), demo::Reponse::erreur("Rapport indisponible"));
    fe = feuille(enLigne);
    ASSERT_NE(fe, nullptr);
    cliquer(fe, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return dernierMessage(enLigne) == "Erreur: Exception: Rapport indisponible" && !enLigne->travailEnCours(); }));
    EXPECT_TRUE(fe->isVisible());
}

TEST_F(RapportCaisse, AdministratorChoosesBranchAndCashier)
{
    enLigne();
    mouvementServeur("USD", "entree", 40);
    DatabaseService::instance().insert("login", {{"idm", "M1"}, {"email", "lea@change.cd"}, {"nom", "Lea"}, {"role", "Caissier"}, {"idsuc", "S1"}});
    auto* e = ouvrir("Admin");
    FeuilleRapportCaisse* fe = feuille(e);
    ASSERT_NE(fe, nullptr);
    EXPECT_EQ(trouver<QPushButton>(fe, "champSuccursale")->text(), "Toutes les succursales");
    auto* caissier = trouver<QComboBox>(fe, "champCaissier");
    ASSERT_NE(caissier, nullptr);
    // Only the first entry is relied on here, the one that stands for all cashiers.
    ASSERT_GE(caissier->count(), 1);
    EXPECT_EQ(caissier->itemText(0), "Tous les caissiers");
    cliquer(fe, "enregistrer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    // Empty strings are how the request asks for every branch and every cashier.
    EXPECT_EQ(postes(CaisseChangeService::script(), "get_report").last().champ("id_suc"), "");
    EXPECT_EQ(postes(CaisseChangeService::script(), "get_report").last().champ("caissier_iu"), "");
    d->reject();
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
    fe = feuille(e);
    ASSERT_NE(fe, nullptr);
    // A branch is picked first so that going back to all branches has something to clear.
    fe->choisirSuccursale("S1", "Gombe");
    fe->choisirSuccursale("", "Toutes les succursales");
    EXPECT_EQ(fe->idSuc(), "") << "all branches is a choice here";
    EXPECT_EQ(fe->portee(), "Toutes les succursales");
    fe->choisirSuccursale("S1", "Gombe");
    // Fetched again from the sheet just opened, instead of reusing the pointer taken before the
    // first report.
    caissier = trouver<QComboBox>(fe, "champCaissier");
    // Index 0 is the entry for all cashiers and findText gives −1 when nothing matches, so a named
    // cashier must be at 1 or above.
    ASSERT_GE(caissier->findText("Kasa"), 1);
    caissier->setCurrentIndex(caissier->findText("Kasa"));
    cliquer(fe, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    // last() is needed because the first report of this test has already posted a request of the
    // same kind.
    EXPECT_EQ(postes(CaisseChangeService::script(), "get_report").last().champ("id_suc"), "S1");
    EXPECT_EQ(postes(CaisseChangeService::script(), "get_report").last().champ("caissier_iu"), "kasa@change.cd");
    d->reject();
    ASSERT_TRUE(attendreQue([&] { return !e->travailEnCours(); }));
}

TEST_F(RapportCaisse, AnUnwritableTemporaryFileIsSaidInRed)
{
    // Without a movement in the period the report would stop at the empty result and never reach
    // the file.
    ligne("A", "INITIAL", "entree", 100, "USD", "2026-12-02", "08:00:00", "Solde initial");
    auto* e = ouvrir();
    FeuilleRapportCaisse* fe = feuille(e);
    ASSERT_NE(fe, nullptr);
    // A temporary folder that is a plain file: nothing can be written under it, even as root.
    QTemporaryFile bouchon;
    ASSERT_TRUE(bouchon.open());
    // Saved before the change, as the variable applies to the whole process and would affect later
    // tests.
    const QByteArray avant = qgetenv("TMPDIR");
    qputenv("TMPDIR", bouchon.fileName().toUtf8());
    cliquer(fe, "enregistrer");
    // The result is kept in a variable instead of being asserted at once, so that TMPDIR is
    // restored even when the message never comes.
    const bool vu = attendreQue([&] { return dernierMessage(e).startsWith(QString::fromUtf8("Erreur : fichier du rapport non écrit")) && !e->travailEnCours(); });
    // qgetenv gives an empty array for a variable that was not set, so it is removed again rather
    // than set to an empty path.
    if (avant.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", avant);
    EXPECT_TRUE(vu) << dernierMessage(e).toStdString();
    EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere"), nullptr);
    EXPECT_TRUE(trouver<QPushButton>(e, "boutonRapport")->isEnabled()) << "the screen stays usable";
}
}
