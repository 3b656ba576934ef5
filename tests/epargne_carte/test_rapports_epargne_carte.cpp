// The period reports of the card-savings members screen: each report's lines and per-currency
// totals read back from its PDF, the empty period, amounts sent as text, the right that opens
// the menu, and the way from the menu to the document, on the device and on the server.
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "epargne_carte/rapports_epargne_carte.h"
#include "outils_epargne_carte.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "plateforme/dossiers.h"
#include "scripts_epargne_carte.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;
using zolt::epargne_carte::EnteteRapport;

namespace {

// Checks the period reports at two levels by reading the text of the PDF back. The RapportsPdf
// tests hand rows made by op() straight to the functions that build the documents, to check lines,
// totals and page breaks. The RapportsEcran tests go through the menu, the period dialog and the
// dialog that announces the document, then read the newest file in the temporary folder. That
// folder is emptied of its PDFs before a run, or an older report could be taken for the new one.
const EnteteRapport entete{"Epargne Lumière", "Agence Lac", "Jean", "Av. du Lac 12", "0810000000"};

// Builds one operation row with a fixed card number and date. The amount is a QVariant so that a
// row can also carry it as text, readable or not.
QVariantMap op(const QString& operation, const QVariant& montant, const QString& devise, const QString& membre = "Kasa Lea", double mise = 500)
{
    return {{"operation", operation}, {"montant", montant}, {"devise", devise}, {"membre", membre}, {"numero", "C-1"}, {"mise", mise}, {"date_operation", "2026-12-18"}};
}

// simplified() turns line breaks and runs of spaces into one space, so an expected string can span
// the columns of a row or several lines of the page.
QString texte(const QByteArray& pdf) { return pdftotext(pdf).simplified(); }

// Checks the fragments one by one without stopping, so a single run names all those missing. The
// literals are UTF-8 because of the accents.
void contient(const QString& t, std::initializer_list<const char*> attendus)
{
    for (const char* a : attendus) EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
}

class RapportsPdf : public EpargneCarteTest {};

TEST_F(RapportsPdf, DepositsAreNumberedAndTotalledPerCurrencyInTheOrderMet)
{
    // The amounts cover a number, a number as text and an unreadable text. The last one keeps its
    // numbered line and counts as 0, so FC makes 1500 + 2500 + 0 = 4000 and USD 6.
    const Lignes ops{op("depot", 1500.0, "FC"), op("depot", 6.0, "USD", "Mbuyi Eric"), op("depot", QString("2500"), "FC"), op("depot", QString("abc"), "FC")};
    const QByteArray pdf = epargne_carte::pdfRapportOperations(entete, "Rapport de dépôts", "2026-12-01", "2026-12-18", ops);
    const QSizeF a4 = taillePagePdf(pdf);
    // A4 measured in points, 210 mm by 297 mm, within one point.
    EXPECT_NEAR(a4.width(), 595.28, 1);
    EXPECT_NEAR(a4.height(), 841.89, 1);
    const QString t = texte(pdf);
    contient(t, {"Epargne Lumière Agence Lac", "RAPPORT DE DÉPÔTS", "Période: 2026-12-01 au 2026-12-18", "Agent: Jean", "Adresse: Av. du Lac 12", "Tél: 0810000000",
                 "Date: 2026-12-18 10:00", "# Date Membre N° carte Montant", "1 2026-12-18 Kasa Lea C-1 1 500,00 FC", "2 2026-12-18 Mbuyi Eric C-1 6,00 USD",
                 "3 2026-12-18 Kasa Lea C-1 2 500,00 FC", "4 2026-12-18 Kasa Lea C-1 0,00 FC", "ZOLT par Norvanta - Page 1/1"});
    // Totals without the currency code, FC first since it came first.
    const int fc = t.indexOf("Total FC"), usd = t.indexOf("Total USD");
    // Only the first position needs this check: a missing "Total USD" gives -1, which already
    // fails the comparison below.
    ASSERT_GE(fc, 0);
    EXPECT_LT(fc, usd);
    // The totals are a small table, so the two headings are read first and the two amounts after
    // them.
    EXPECT_TRUE(t.mid(fc).contains("Total FC Total USD 4 000,00 6,00")) << t.toStdString();
}

TEST_F(RapportsPdf, AnEmptyPeriodGivesTheHeaderAloneAndLongOnesRunOverPages)
{
    const QString vide = texte(epargne_carte::pdfRapportOperations(entete, "Rapport de retraits", "2026-12-01", "2026-12-18", {}));
    contient(vide, {"RAPPORT DE RETRAITS", "# Date Membre N° carte Montant", "Page 1/1"});
    // With no operation there is no currency, and so no totals at all, not even at zero.
    EXPECT_FALSE(vide.contains("Total"));
    Lignes beaucoup;
    // Sixty rows do not fit on one page. The numbering must run on to 60 across the break and the
    // total cover both pages: 60 x 1000 = 60 000.
    for (int i = 0; i < 60; ++i) beaucoup << op("retrait", 1000.0, "FC");
    const QByteArray pdf = epargne_carte::pdfRapportOperations(entete, "Rapport de retraits", "2026-12-01", "2026-12-18", beaucoup);
    ASSERT_EQ(pagesPdf(pdf), 2);
    contient(texte(pdf), {"Page 1/2", "Page 2/2", "60 2026-12-18", "Total FC 60 000,00"});
}

TEST_F(RapportsPdf, TheSituationKeepsAColumnPerCurrencyAndLeavesSalesOut)
{
    struct Cas {
        Lignes operations;
        QList<const char*> attendus;
        QList<const char*> absents;
    };
    // No operation gives a sentence in place of the table. In the second case the only FC row is a
    // card sale: it opens the FC column but adds to none of its lines, which stay at 0,00. The USD
    // balance is the deposit less the withdrawal and the fee: 3000 - 1000 - 500 = 1500.
    const QList<Cas> cas = {
        {{}, {"SITUATION GLOBALE", "Aucune opération sur la période."}, {"Rubrique"}},
        {{op("carte", 2000.0, "FC"), op("depot", 3000.0, "USD"), op("frais", 500.0, "USD"), op("retrait", 1000.0, "USD")},
         {"Rubrique FC USD", "Dépôt 0,00 FC 3 000,00 USD", "Retrait 0,00 FC 1 000,00 USD", "Frais 0,00 FC 500,00 USD", "Solde 0,00 FC 1 500,00 USD"},
         {"Aucune opération"}},
    };
    for (const Cas& c : cas) {
        const QString t = texte(epargne_carte::pdfSituation(entete, "2026-12-01", "2026-12-18", c.operations));
        contient(t, {"Période: 2026-12-01 au 2026-12-18", "Agent: Jean"});
        for (const char* a : c.attendus) EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
        for (const char* a : c.absents) EXPECT_FALSE(t.contains(QString::fromUtf8(a))) << a;
    }
}

TEST_F(RapportsPdf, TheProfitSetsFeesAndSalesAgainstExpenses)
{
    struct Cas {
        Lignes operations, depenses;
        QList<const char*> attendus;
    };
    // Income in FC is the fee and the sale, 500 + 1000 = 1500, with the 9000 deposit left out;
    // less 300 of expenses it gives 1200. USD has expenses only, 0 - 40 = -40. Amounts sent as
    // text count on both sides. FC has the first column although the expenses name USD first: the
    // currencies of the operations come before those of the expenses.
    const QList<Cas> cas = {
        {{}, {}, {"Aucune donnée sur la période."}},
        // Deposits are the members' savings, not income; expenses in a currency without income
        // give a negative profit.
        {{op("depot", 9000.0, "FC"), op("frais", 500.0, "FC"), op("carte", QString("1000"), "FC")},
         {QVariantMap{{"devise", "USD"}, {"total", 40.0}}, QVariantMap{{"devise", "FC"}, {"total", "300"}}},
         {"Entrées: Frais + achats de cartes", "Sorties: Dépenses", "Rubrique FC USD", "Entrées 1 500,00 FC 0,00 USD", "Sorties 300,00 FC 40,00 USD",
          "Bénéfice 1 200,00 FC -40,00 USD"}},
    };
    for (const Cas& c : cas) {
        const QString t = texte(epargne_carte::pdfProfit(entete, "2026-12-01", "2026-12-18", c.operations, c.depenses));
        contient(t, {"RAPPORT DE PROFIT"});
        for (const char* a : c.attendus) EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
    }
}

TEST_F(RapportsPdf, TheAgentReportCountsEveryStakeAndTheCardsSold)
{
    // One card sold, three deposits and its fee: the stake counts five times.
    const Lignes ops{op("carte", 1000.0, "FC"), op("depot", 1000.0, "FC"), op("frais", 500.0, "FC"), op("depot", 1500.0, "FC"),
                     op("depot", 500.0, "FC"), op("depot", 4.0, "USD", "Mbuyi Eric", 2)};
    const QByteArray pdf = epargne_carte::pdfRapportAgent(entete, "agent@ec.cd", "2026-12-01", "2026-12-18", ops);
    const QString t = texte(pdf);
    // The savings are the deposits less the fee, without the sale: 1000 + 1500 + 500 - 500 = 2500
    // in FC. The sum of the stakes reaches 2500 by another way, 5 rows x 500. The USD figures tell
    // the two apart, 4 saved for a stake of 2. The cards sold are one count for the whole report,
    // not one per currency.
    contient(t, {"RAPPORT DES OPÉRATIONS PAR AGENT", "Agent: agent@ec.cd", "Opérations: 6", "# Date Membre N° Mise Opération Montant",
                 "1 2026-12-18 Kasa Lea C-1 500,00 FC carte 1 000,00 FC", "6 2026-12-18 Mbuyi Eric C-1 2,00 USD depot 4,00 USD", "Statistiques",
                 "Indicateur Valeur", "carte (FC) 1 000,00 FC", "depot (FC) 3 000,00 FC", "frais (FC) 500,00 FC", "Total épargne (FC) 2 500,00 FC",
                 "Valeur cartes (FC) 1 000,00 FC", "Somme des mises (FC) 2 500,00 FC", "depot (USD) 4,00 USD", "Total épargne (USD) 4,00 USD",
                 "Valeur cartes (USD) 0,00 USD", "Somme des mises (USD) 2,00 USD", "Cartes vendues 1"});
    // Kinds in the order met, FC's lines before USD's.
    EXPECT_LT(t.indexOf("carte (FC)"), t.indexOf("depot (FC)"));
    EXPECT_LT(t.indexOf("Somme des mises (FC)"), t.indexOf("depot (USD)"));
}

// The newest document the screen wrote to the temporary folder under that prefix.
QByteArray dernierRapport(const QString& prefixe)
{
    const QDir d(Dossiers::temporaire());
    // QDir::Time sorts the newest file first, so first() is the latest report of that kind.
    const QStringList l = d.entryList({prefixe + "_*.pdf"}, QDir::Files, QDir::Time);
    // A missing or unreadable file gives empty bytes, and the test then fails on the text it
    // expected.
    if (l.isEmpty()) return {};
    QFile fichier(d.filePath(l.first()));
    if (!fichier.open(QIODevice::ReadOnly)) return {};
    return fichier.readAll();
}

// Opens the members screen in a window and runs its reports from the menu. A test may open the
// screen several times, to have it built again under another right, role or mode.
class RapportsEcran : public EpargneCarteTest {
protected:
    std::unique_ptr<Fenetre> f;
    // A QPointer becomes null when the window deletes the screen, which is what lets fermer() ask
    // whether there is still one to wait for.
    QPointer<MembresEpargneCarteScreen> ecran;
    void TearDown() override
    {
        fermer();
        EpargneCarteTest::TearDown();
    }
    // Waits for the report or exchange under way before dropping the window. It does nothing when
    // no window is open, so both the teardown and ouvrir() can call it at any time.
    void fermer()
    {
        if (f) attendreQue([&] { return !ecran || !ecran->synchronisationEnCours(); }, 20000);
        f.reset();
    }
    MembresEpargneCarteScreen* ouvrir()
    {
        // The former window is closed here, while ecran still points to its screen; once ecran is
        // replaced, its work could no longer be waited for.
        fermer();
        f = std::make_unique<Fenetre>(1366, 800);
        ecran = new MembresEpargneCarteScreen;
        f->nav->push(ecran);
        EXPECT_TRUE(attendreQue([&] { return ecran->demarre(); }));
        return ecran;
    }
    // Opens the reports menu by its button, runs one entry and answers the period dialog.
    void lancer(const QString& entree, bool valider = true)
    {
        // Done before the menu opens, so that the files found afterwards come from this run.
        effacerRapports();
        cliquer(ecran, "rapports");
        ASSERT_TRUE(attendreQue([&] { return f->superpose("RapportsEpargneCarteSheet") != nullptr; }));
        cliquer(f->superpose("RapportsEpargneCarteSheet"), entree);
        ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("periodeEpargneCarte") != nullptr; }));
        // With valider at false the period dialog is cancelled, and no document should follow. On
        // success the call returns as soon as the dialog is answered, so the caller still has to
        // wait for the outcome.
        cliquer(dialogue<QDialog>("periodeEpargneCarte"), valider ? "validerPeriode" : "annulerPeriode");
    }
    // Earlier documents go, so that the one read back is the last run's.
    static void effacerRapports()
    {
        QDir d(Dossiers::temporaire());
        // Removes every PDF of the temporary folder, whatever its prefix, and not only those of
        // the report about to run.
        for (const QString& n : d.entryList({"*.pdf"}, QDir::Files)) d.remove(n);
    }
    // Waits for the dialog that announces the document, then closes it. The screen finishes its
    // work only after that, so the second wait is needed before the next report starts. A failure
    // prints the messages shown, which tell why no document came.
    void attendreDocument()
    {
        ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; })) << f->messages().join("|").toStdString();
        dialogue<QDialog>("DialogueRapportGenere")->reject();
        ASSERT_TRUE(attendreQue([&] { return !ecran->synchronisationEnCours(); }));
    }
};

TEST_F(RapportsEcran, TheMenuLeadsToEachReportOnTheDeviceAndOnTheServer)
{
    // The stake tells the stores apart: each mode reads its own only.
    struct Cas {
        bool serveur;
        double mise;
        const char *depot, *frais, *autre;
    };
    // Two boxes make 2 x 500 = 1 000 on the device and 2 x 700 = 1 400 on the server, each with a
    // fee of one stake. autre is the deposit of the other mode: finding it would mean that the
    // wrong store was read.
    for (const Cas& c : QList<Cas>{{false, 500, "1 000,00 FC", "500,00 FC", "1 400,00"}, {true, 700, "1 400,00 FC", "700,00 FC", "1 000,00"}}) {
        SCOPED_TRACE(c.serveur ? "server" : "device");
        // The mode is set before the member, card and deposit are recorded, so that they go to the
        // store the report will read.
        enLigne(c.serveur);
        depot(membreEtCarte("Kasa", c.mise, "FC"), 2, c.mise);
        ouvrir();
        lancer("Rapport de dépôts");
        attendreDocument();
        const QString t = texte(dernierRapport("depots"));
        // The period dialog is accepted as it opens, on one month up to the current day: 18
        // November to 18 December.
        contient(t, {"RAPPORT DE DÉPÔTS", "Période: 2026-11-18 au 2026-12-18", "1 2026-12-18 Kasa Lea C-1", "Total FC"});
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.depot))) << t.toStdString();
        EXPECT_FALSE(t.contains(QString::fromUtf8(c.autre))) << t.toStdString();
        // One line only: the fee recorded with the deposit is not listed as a deposit.
        EXPECT_FALSE(t.contains("2 2026-12-18")) << t.toStdString();
        lancer("Situation globale (par devise)");
        attendreDocument();
        const QString s = texte(dernierRapport("situation_globale"));
        EXPECT_TRUE(s.contains(QStringLiteral("Dépôt ") + c.depot)) << s.toStdString();
        EXPECT_TRUE(s.contains(QStringLiteral("Frais ") + c.frais)) << s.toStdString();
        // The balance is the deposit less the fee. With two boxes and a fee of one stake that is
        // one stake again, the same figure as the fee: 1000 - 500 = 500, or 1400 - 700 = 700.
        EXPECT_TRUE(s.contains(QStringLiteral("Solde ") + c.frais)) << s.toStdString();
        lancer("Rapport de profit");
        attendreDocument();
        const QString p = texte(dernierRapport("profit"));
        // The fee is the only income, since the card was recorded without a sale and a deposit
        // does not count. There are no expenses, so the profit is the same figure.
        EXPECT_TRUE(p.contains(QStringLiteral("Entrées ") + c.frais)) << p.toStdString();
        EXPECT_TRUE(p.contains(QStringLiteral("Bénéfice ") + c.frais)) << p.toStdString();
    }
}

TEST_F(RapportsEcran, OnlyAnAdministratorGetsTheAgentReportOfTheChosenAgent)
{
    depot(membreEtCarte("Kasa", 500, "FC"), 2);
    auto* e = ouvrir();
    EXPECT_FALSE(e->entreesRapports().contains("Rapport par agent"));
    prefs().setString("role", "admin");
    // The screen is opened again after the change of role, and its menu now has the entry.
    e = ouvrir();
    ASSERT_TRUE(e->entreesRapports().contains("Rapport par agent"));
    effacerRapports();
    cliquer(ecran, "rapports");
    ASSERT_TRUE(attendreQue([&] { return f->superpose("RapportsEpargneCarteSheet") != nullptr; }));
    // The picture is taken only when ZOLT_CAPTURES is set, and before the entry is clicked, while
    // the menu is still on screen.
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) f->fenetre->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/rapports_epargne_carte.png");
    cliquer(f->superpose("RapportsEpargneCarteSheet"), "Rapport par agent");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("choixAgentEpargneCarte") != nullptr; }));
    auto* liste = trouver<QListWidget>(dialogue<QDialog>("choixAgentEpargneCarte"), "listeAgents");
    // The deposit and its fee carry the same user, who must be offered once.
    ASSERT_EQ(liste->count(), 1);
    EXPECT_EQ(liste->item(0)->text(), "agent@ec.cd");
    // Sends the list's signal directly, in place of a mouse click on the row.
    emit liste->itemClicked(liste->item(0));
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("periodeEpargneCarte") != nullptr; }));
    cliquer(dialogue<QDialog>("periodeEpargneCarte"), "validerPeriode");
    attendreDocument();
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) {
        QFile pdf(qEnvironmentVariable("ZOLT_CAPTURES") + "/rapport_agent.pdf");
        if (pdf.open(QIODevice::WriteOnly)) pdf.write(dernierRapport("rapport_agent"));
    }
    // The two operations are the deposit and its fee, so the stakes make 2 x 500 = 1 000. The card
    // was recorded without a sale operation, hence no card sold.
    contient(texte(dernierRapport("rapport_agent")), {"Agent: agent@ec.cd", "Opérations: 2", "Somme des mises (FC) 1 000,00 FC", "Cartes vendues 0"});
}

TEST_F(RapportsEcran, WithNoAgentTheReportSaysSoAndStops)
{
    prefs().setString("role", "Admin");
    auto* e = ouvrir();
    // The method is run to its end here, so the message can be read at once and a dialog still to
    // come cannot be missed.
    attendre(e->_rapportAgent());
    EXPECT_TRUE(f->aAffiche("Aucune opération à attribuer.")) << f->messages().join("|").toStdString();
    EXPECT_EQ(dialogue<QDialog>("choixAgentEpargneCarte"), nullptr);
}

TEST_F(RapportsEcran, TheRightTheCancelledPeriodAndAServerFailure)
{
    prefs().setString("ec_rapports", "non");
    auto* e = ouvrir();
    EXPECT_FALSE(trouver<QWidget>(e, "rapports")->isVisible());
    // The button is hidden, so the method is called directly: it must refuse by itself and open no
    // menu.
    e->_showRapportsMenu();
    EXPECT_TRUE(f->aAffiche("Vous n'êtes pas autorisé à consulter les rapports. Demandez l'accès à votre administrateur.")) << f->messages().join("|").toStdString();
    EXPECT_EQ(f->superpose("RapportsEpargneCarteSheet"), nullptr);

    prefs().setString("ec_rapports", "oui");
    enLigne();
    ouvrir();
    serveur().garderRequetes(20);
    lancer("Rapport de retraits", false);
    ASSERT_TRUE(attendreQue([&] { return !ecran->synchronisationEnCours(); }));
    // A cancelled period must stop before the server is asked: none of the requests kept since the
    // screen opened may be for the operations of a period.
    for (const auto& r : serveur().requetesVers(EpargneCarteService::script)) EXPECT_NE(r.champs.value("action"), "get_operations_periode");
    EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere"), nullptr);

    // The failure is set up once the screen has opened, so that it meets the report's own request.
    serveur().forcer(EpargneCarteService::script, demo::Reponse::json({}, 404));
    lancer("Rapport de retraits");
    ASSERT_TRUE(attendreQue([&] { return !ecran->synchronisationEnCours(); }));
    EXPECT_TRUE(f->aAffiche("Erreur : Exception: HTTP 404")) << f->messages().join("|").toStdString();
    EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere"), nullptr);
    // The waiting dialog must go after a failure too, or it would stay over the screen. It may
    // close a little after the message, hence the wait.
    EXPECT_TRUE(attendreQue([] { return dialogue<QDialog>("loaderEpargneCarte") == nullptr; }));
}
}
