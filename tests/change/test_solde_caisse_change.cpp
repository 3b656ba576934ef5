// The per-cashier balances screen: what it loads for a cashier and for an administrator,
// locally and online, the hidden zero balances, and the server answers it refuses.
#include "change/solde_caisse_change.h"
#include "capture_console.h"
#include "mobile_money/ecrans_mobile_money.h"
#include "outils_change.h"
#include "pilotage_ecrans.h"
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QRegularExpression>
#include <QSet>

using namespace zolt;
using namespace zolt::test;

namespace {

// Movements are written to the local ledger or to the demo server, then the screen is opened and
// its balances are compared as short texts. The role and the online state are set before opening,
// because the screen loads as it opens.
class SoldesCaisse : public ChangeTest {
protected:
    SoldeCaisseChangePage* ouvrir() { return ouvrirEcran<SoldeCaisseChangePage>(); }
    static QStringList resume(const QList<QVariantMap>& l)
    {
        QStringList r;
        for (const auto& s : l)
            r << s.value("id_suc").toString() + "/" + s.value("caissier_iu").toString() + "/" + s.value("devise").toString() + "=" +
                         QString::number(s.value("solde").toDouble());
        return r;
    }
    static QStringList textes(QWidget* e, const QString& nom)
    {
        QStringList r;
        // isHidden() tells whether the label itself was hidden, so a label still counts when it is
        // merely inside a parent not on screen.
        for (auto* l : e->findChildren<QLabel*>(nom))
            if (!l->isHidden()) r << l->text();
        return r;
    }
    // Without further arguments a movement belongs to Kasa in branch S1 with status "0". The sums
    // expected are 100 - 150 = -50 USD and 0 FC for Kasa in S1, 70 USD in S2, and 30 USD for Lea,
    // whose 999 is left out by its status "1".
    void donnees()
    {
        mouvementLocal("USD", "entree", 100);
        mouvementLocal("USD", "sortie", 150);                                    // -50 stays
        mouvementLocal("FC", "entree", 500);
        mouvementLocal("FC", "sortie", 500);                                     // 0: hidden
        mouvementLocal("USD", "entree", 70, "kasa@change.cd", "S2");             // own row in another branch
        mouvementLocal("USD", "entree", 30, "autre@change.cd", "S1", "0", "Lea");
        mouvementLocal("USD", "entree", 999, "autre@change.cd", "S1", "1", "Lea");   // cancelled
    }
};

TEST_F(SoldesCaisse, CashierSeesOwnRowsInEveryBranchAndNoZeroBalance)
{
    donnees();
    auto* e = ouvrir();
    EXPECT_FALSE(e->isAdmin());
    // A negative balance is shown while the FC sum of zero is not, and the two branches stay apart
    // instead of adding up to 20 USD.
    EXPECT_EQ(resume(e->soldes()), QStringList({"S1/kasa@change.cd/USD=-50", "S2/kasa@change.cd/USD=70"}));
    EXPECT_EQ(trouver<QFrame>(e, "carteMonSolde")->findChild<QLabel*>("titreCarte")->text(), QString::fromUtf8("Mon solde — Kasa"));
    EXPECT_EQ(textes(e, "ligneSolde"), QStringList({"-50 USD", "70 USD"}));
    EXPECT_TRUE(textes(e, "titreSoldesAdmin").isEmpty());
}

TEST_F(SoldesCaisse, AdministratorSeesEveryCashierGroupedByBranch)
{
    donnees();
    prefs().setString("role", "Admin");
    auto* e = ouvrir();
    EXPECT_TRUE(e->isAdmin());
    // The branch comes first in the order: Lea's row in S1 stands between Kasa's two.
    EXPECT_EQ(resume(e->soldes()), QStringList({"S1/kasa@change.cd/USD=-50", "S1/autre@change.cd/USD=30", "S2/kasa@change.cd/USD=70"}));
    EXPECT_EQ(textes(e, "titreSoldesAdmin"), QStringList({"Soldes par caissier / succursale"}));
    // One card per cashier and branch, titled by the name alone: Kasa's two branches give two
    // cards of the same title, each with its own chips.
    QStringList groupes;
    // Each card is summed up as title:chips, which ties the balances to the card that holds them.
    for (auto* c : e->findChildren<QFrame*>("carteCaissier")) groupes << c->findChild<QLabel*>("titreCarte")->text() + ":" + textes(c, "ligneSolde").join(",");
    EXPECT_EQ(groupes, QStringList({"Kasa:-50 USD", "Lea:30 USD", "Kasa:70 USD"}));
    // The own card holds the administrator's rows only, in every branch.
    EXPECT_EQ(textes(trouver<QFrame>(e, "carteMonSolde"), "ligneSolde"), QStringList({"-50 USD", "70 USD"}));
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("soldes_caisse_1366.png"));
    // The role is changed with the screen open, so the refresh has to read it again rather than
    // reuse the one found at opening.
    prefs().setString("role", "admin");   // lower case is not an administrator
    trouver<QToolButton>(e, "actualiser")->click();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_FALSE(e->isAdmin());
    // Back to Kasa's own balances, one in S1 and one in S2.
    EXPECT_EQ(e->soldes().size(), 2);
}

// A cashier without a name is grouped by e-mail; with neither, the card says "(sans nom)".
TEST_F(SoldesCaisse, AdministratorCardsOfCashiersWithoutAName)
{
    prefs().setString("role", "Admin");
    mouvementLocal("USD", "entree", 12, "muet@change.cd", "S1", "0", "");
    mouvementLocal("FC", "entree", 1500, "", "S2", "0", "");
    auto* e = ouvrir();
    QStringList titres;
    for (auto* c : e->findChildren<QFrame*>("carteCaissier")) titres << c->findChild<QLabel*>("titreCarte")->text();
    EXPECT_EQ(titres, QStringList({"muet@change.cd", "(sans nom)"}));
}

// At 819 px the own balances of eight currencies wrap onto several lines, every tile inside
// its card and the window.
TEST_F(SoldesCaisse, OwnTilesWrapInsideTheCardOnANarrowWindow)
{
    // Long, non-zero amounts: they make the tiles wide enough to wrap, and a zero balance would be
    // hidden and upset the count of eight.
    for (const QString d : {"FC", "USD", "EURO", "FCFA", "GBP", "ZAR", "RWF", "XAF"}) mouvementLocal(d, "entree", 1234567.5);
    auto* e = ouvrirEcran<SoldeCaisseChangePage>(819);
    auto* carte = trouver<QFrame>(e, "carteMonSolde");
    // Holds the distinct vertical positions of the tiles, so its size is the number of lines they
    // occupy.
    QSet<int> lignes;
    for (auto* t : carte->findChildren<QLabel*>("ligneSolde")) {
        // The tile's corner is converted to the card's coordinates first, as its own position is
        // relative to its direct parent.
        EXPECT_TRUE(carte->rect().contains(QRect(t->mapTo(carte, QPoint(0, 0)), t->size()))) << t->text().toStdString();
        EXPECT_LE(t->mapTo(f->fenetre.get(), QPoint(t->width(), 0)).x(), 819) << t->text().toStdString();
        lignes.insert(t->y());
    }
    EXPECT_EQ(carte->findChildren<QLabel*>("ligneSolde").size(), 8);
    EXPECT_GE(lignes.size(), 2);
}

// The load's failure stays on screen until it is closed or copied.
TEST_F(SoldesCaisse, TheLoadFailureStaysUntilClosedOrCopied)
{
    enLigne();
    // Forced before the screen opens, so the first load already fails. The refresh further down
    // fails again without a new call: the forced answer serves more than one request.
    serveur().forcer(CaisseChangeService::script(), demo::Reponse::erreur("Marchand inconnu"));
    auto* e = ouvrir();
    auto* barre = trouver<QFrame>(e, "barreErreur");
    ASSERT_TRUE(barre->isVisible());
    trouver<QToolButton>(e, "fermerErreur")->click();
    EXPECT_FALSE(barre->isVisible());
    trouver<QToolButton>(e, "actualiser")->click();
    // Both conditions are needed: the end of the load alone would not show that the closed bar
    // came back.
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && barre->isVisible(); }));
    // Copying also closes the bar, so no separate click on the close button is needed.
    cliquer(e, "copierErreur");
    EXPECT_FALSE(barre->isVisible());
}

TEST_F(SoldesCaisse, EmptyLedgerSaysSo)
{
    prefs().setString("role", "Admin");
    auto* e = ouvrir();
    EXPECT_EQ(textes(e, "aucunSolde"), QStringList({QString::fromUtf8("Aucun solde enregistré")}));
    // The own card has its own wording for an empty ledger. It is read as the card's last label,
    // so a label added after it would break this check.
    EXPECT_TRUE(e->findChild<QFrame*>("carteMonSolde")->findChildren<QLabel*>().last()->text() == "Aucun solde pour le moment");
}

TEST_F(SoldesCaisse, OnlineRequestCarriesTheCashierOrNothingForAnAdministrator)
{
    enLigne();
    mouvementServeur("USD", "entree", 40);
    mouvementServeur("EURO", "entree", 15, "autre@change.cd", "S2", "Lea");
    auto* e = ouvrir();
    EXPECT_EQ(resume(e->soldes()), QStringList({"S1/kasa@change.cd/USD=40"}));
    // Reads the requests the demo server recorded for this action; last() below is the one sent by
    // the latest load.
    auto p = postes(CaisseChangeService::script(), "get_soldes");
    ASSERT_FALSE(p.isEmpty());
    EXPECT_EQ(p.last().champ("id_suc"), "S1");
    EXPECT_EQ(p.last().champ("caissier_iu"), "kasa@change.cd");
    // The cashier's window is closed before the role changes, so the next request recorded comes
    // from the administrator's screen.
    f.reset();
    prefs().setString("role", "Admin");
    auto* admin = ouvrir();
    EXPECT_EQ(admin->soldes().size(), 2);
    p = postes(CaisseChangeService::script(), "get_soldes");
    // Both fields are empty for an administrator, and the two cashiers' balances come back, from
    // S1 and S2.
    EXPECT_EQ(p.last().champ("id_suc"), "");
    EXPECT_EQ(p.last().champ("caissier_iu"), "");
}

TEST_F(SoldesCaisse, ServerAnswersThatAreNotTheLedgersSayWhyAndCanBeCopied)
{
    enLigne();
    mouvementServeur("USD", "entree", 40);
    // 360 characters long, so that the cut shows: the message must quote the first 200, which are
    // the 46 of the opening tags and title and then 154 of the 300 "x".
    const QString page = "<html><head><title>Erreur</title></head><body>" + QString(300, 'x') + "</body></html>";
    struct Cas {
        demo::Reponse reponse;
        QString attendu;
    };
    // Three kinds of refusal: a body that is not JSON, an HTTP error, and a well-formed error
    // whose own message is passed on. The 404 also has a body that is not JSON, yet the status is
    // what gets reported.
    const QList<Cas> cas{
        {demo::Reponse::brut(page.toUtf8(), "text/html"),
         QString::fromUtf8("Réponse non-JSON du serveur (api_caisse_change.php absent ou en erreur). Début de la réponse : ") + page.left(200)},
        {demo::Reponse::brut("introuvable", "text/html", 404),
         QString::fromUtf8("Serveur indisponible (HTTP 404). Vérifiez que api_caisse_change.php est bien déployé.")},
        {demo::Reponse::erreur("Marchand inconnu"), "Marchand inconnu"},
    };
    // A first load succeeds with one balance, so the empty list after the first refused answer
    // shows that old figures are not left on screen.
    auto* e = ouvrir();
    ASSERT_EQ(e->soldes().size(), 1);
    for (const Cas& c : cas) {
        serveur().forcer(CaisseChangeService::script(), c.reponse);
        // Created before the click, so that the line logged by the failing load is captured.
        CaptureConsole console;
        trouver<QToolButton>(e, "actualiser")->click();
        ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
        EXPECT_TRUE(e->soldes().isEmpty());
        EXPECT_TRUE(trouver<QFrame>(e, "barreErreur")->isVisible());
        EXPECT_EQ(trouver<QLabel>(e, "texteErreur")->text(), QString::fromUtf8("Erreur de chargement des soldes: ") + c.attendu);
        cliquer(e, "copierErreur");
        // The clipboard receives the reason alone, without the prefix shown on the screen.
        EXPECT_EQ(QApplication::clipboard()->text(), c.attendu);
        EXPECT_TRUE(console.texte().contains("[CAISSE] Erreur _loadSoldes: "));
    }
}

TEST_F(SoldesCaisse, HomeShowsTheCardWhileTheLedgerIsInUseAndStoresOuiWhenMissing)
{
    // Removed rather than emptied, to test the missing preference: showing the home must treat the
    // ledger as in use and write "oui" back.
    prefs().remove("gestion_solde_caisse");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* accueil = new DashboardMobileMoney;
    f->nav->push(accueil);
    EXPECT_EQ(prefs().texte("gestion_solde_caisse"), "oui");
    EXPECT_TRUE(trouverAffiche<QFrame>(accueil, "carteSoldeCaisse") != nullptr);
    cliquer(accueil, "ouvrirSoldeCaisse");
    EXPECT_EQ(f->route(), "SoldeCaisseChangePage");
    EXPECT_EQ(f->nav->profondeur(), 2);   // on top of the home
    // Returns to the home, whose tile is clicked next. The depth tells the two kinds of opening
    // apart: 2 when a page is stacked on the home, 1 when it replaces it.
    f->nav->pop();
    cliquer(accueil, "tuileDevises");
    EXPECT_EQ(f->route(), "DevisesPage");
    EXPECT_EQ(f->nav->profondeur(), 1);   // in place of the home
    f.reset();
    prefs().setString("gestion_solde_caisse", "non");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* sans = new DashboardMobileMoney;
    f->nav->push(sans);
    // With "non" the card is absent, but the exchange tile below must still open its page.
    EXPECT_EQ(trouverAffiche<QFrame>(sans, "carteSoldeCaisse"), nullptr);
    cliquer(sans, "tuileChanges");
    EXPECT_EQ(f->route(), "ChangeServicesPage");
}
}
