// The stock comparison a background pass runs while one is asked for: it is a merchant's work, so
// on a profile nobody signed in to yet it waits for one (no comparison, no line about it, the
// request kept); signed in, it runs once the pass's reception of the journal is over; and the pass
// says the server cannot be reached only when the server did not answer.
#include "capture_console.h"
#include "outils_sync.h"
#include "services/journal_pull_service.h"
#include "services/stock_reconciliation_service.h"
#include <QSignalSpy>

using namespace zolt;
using namespace zolt::test;

namespace {

class ComparaisonEnPasse : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        libererMinuteries();
        prefs().setBool("stock_rebase_requis", true);
        StockReconciliationService::brancherSurSynchronisation();
    }
    void seConnecter()
    {
        prefs().setString("email", "kasa@boutique.cd");
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("internet_only", "non");
    }
    int demandesDuJournal()
    {
        int n = 0;
        for (const auto& r : serveur().requetesVers("/zolt/mob/api_dashboard_import.php")) n += r.champ("action") == "get_journal_depuis";
        return n;
    }
    QStringList lignesDeComparaison(const QString& console)
    {
        QStringList r;
        for (const QString& l : console.split(QLatin1Char('\n')))
            if (l.contains(QStringLiteral("réconciliation stock"))) r << l.mid(l.indexOf(QStringLiteral("réconciliation stock")));
        return r;
    }
};

TEST_F(ComparaisonEnPasse, SansCompteConnecteLaComparaisonAttendUnMarchandEtNeDitRienDuServeur)
{
    CaptureConsole console;
    QSignalSpy passes(&AutoSyncService::instance(), &AutoSyncService::passeTerminee);
    AutoSyncService::instance().kick();
    // A pass's steps begin before it ends: a comparison begun would have spoken by then.
    ASSERT_TRUE(attendreQue([&] { return passes.count() >= 1; }, 20000));
    EXPECT_EQ(lignesDeComparaison(console.texte()), QStringList{});
    EXPECT_EQ(demandesDuJournal(), 0);
    EXPECT_FALSE(StockReconciliationService::comparaisonEnCours());
    EXPECT_TRUE(prefs().getBool("stock_rebase_requis").value_or(false)) << "kept for the merchant who signs in";
}

// Signed in, with the server answering or not.
struct CasServeur {
    const char* nom;
    bool repond;
    const char* ligne;
    bool demandeLevee;
};
void PrintTo(const CasServeur& c, std::ostream* os) { *os << c.nom; }

class ComparaisonConnectee : public ComparaisonEnPasse, public ::testing::WithParamInterface<CasServeur> {};

TEST_P(ComparaisonConnectee, LaComparaisonSuitLaReceptionDeLaPasseEtNeDitLeServeurInjoignableQueSIlNeRepondPas)
{
    const CasServeur& c = GetParam();
    seConnecter();
    // A product of the branch the server holds, so that the comparison has sheets to compare.
    demo::stockerLignes(serveur(), "produits", "M1", produitsDuServeur(3));
    if (!c.repond)
        for (const char* action : {"get_journal_depuis", "get_produits"})
            demo::ajouterPanne(serveur(), "api_dashboard_import.php", action, {demo::Panne::Type::CouperAvant, 0, 0, {}, 1000});
    CaptureConsole console;
    AutoSyncService::instance().kick();
    ASSERT_TRUE(attendreQue([&] { return !lignesDeComparaison(console.texte()).isEmpty(); }, 30000)) << console.texte().toStdString();
    EXPECT_EQ(lignesDeComparaison(console.texte()), QStringList{QString::fromUtf8(c.ligne)});
    EXPECT_EQ(prefs().getBool("stock_rebase_requis").value_or(true), !c.demandeLevee);
}

const CasServeur casServeur[] = {
    {"serveur_joignable", true, "réconciliation stock : réconciliation : 0 ligne(s) de journal ajoutée(s), 0 écart(s) à décider", true},
    {"serveur_injoignable", false, "réconciliation stock : reportée (serveur injoignable)", false},
};
INSTANTIATE_TEST_SUITE_P(Serveur, ComparaisonConnectee, ::testing::ValuesIn(casServeur), [](const auto& i) { return std::string(i.param.nom); });
}
