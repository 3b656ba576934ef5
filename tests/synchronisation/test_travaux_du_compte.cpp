// A work belongs to the merchant and branch it was started for: a sign-out (or a branch switch)
// made while a reception, the server import, the online copy or an upload is under way leaves
// nothing of that merchant written after it, no row and no preference; the work cut that way is
// completed by the next run once the merchant signs in again, each row once. Each case signs out
// at a place of the work it names by what the work has done (its first batch written, its second
// batch answered), never by the clock.
#include "comptes/logout_service.h"
#include "outils_sync.h"
#include "services/dashboard_import_service.h"
#include "services/ecriture_par_lots.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include "services/refs_pull_service.h"
#include "services/travail_pour.h"
#include "utilisateurs/succursale_switcher.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <optional>

using namespace zolt;
using namespace zolt::test;

namespace {

class TravauxDuCompte : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        seConnecter();
        // One unit to a batch: the first batch is a known part of the work, whatever the machine.
        EcritureParLots::fixerUnitesParLot(1);
    }
    void TearDown() override
    {
        TravailPour::observerVerifications({});
        EcritureParLots::fixerUnitesParLot(0);
        if (_deconnexion) attendre(std::move(*_deconnexion));
        SyncTest::TearDown();
    }

    // The merchant's sign-in as the works read it.
    void seConnecter(const QString& internetOnly = QStringLiteral("non"))
    {
        auto& p = prefs();
        p.setString("email", "kasa@boutique.cd");
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("secteur", "VENTE EN GROS ET DETAIL");
        p.setString("role", "Admin");
        p.setString("internet_only", internetOnly);
    }

    // Signs out, on the window's thread, the first time `quand` holds at a check of a work: the
    // work is then between two of its batches or before a write of its preferences.
    void deconnecterQuand(std::function<bool(TravailPour::Point)> quand)
    {
        _avantCoupure.reset();
        TravailPour::observerVerifications([this, quand = std::move(quand)](TravailPour::Point point) {
            if (_coupe.load() || !quand(point)) return;
            _coupe = true;
            const auto signer = [this] {
                _avantCoupure = lignes();
                _deconnexion.emplace(LogoutService::logout(nullptr));
            };
            if (QThread::currentThread() == qApp->thread())
                signer();
            else
                QMetaObject::invokeMethod(qApp, signer, Qt::BlockingQueuedConnection);
        });
    }
    // Switches the branch through the switcher of the home screens, the same way.
    void changerDeSuccursaleQuand(SuccursaleSwitcher& s, std::function<bool(TravailPour::Point)> quand)
    {
        TravailPour::observerVerifications([this, &s, quand = std::move(quand)](TravailPour::Point point) {
            if (_coupe.load() || !quand(point)) return;
            _coupe = true;
            _avantCoupure = lignes();
            s._appliquer("S2", "Deuxième", "VENTE EN GROS ET DETAIL");
        });
    }
    bool coupe() const { return _coupe.load(); }
    // Once cut, the next check is the next sign-in's.
    void oublierCoupure() { TravailPour::observerVerifications({}); }

    int compter(const QString& sql) { return bdd().db().scalaire(sql).toInt(); }
    int lignes()
    {
        return compter("SELECT (SELECT COUNT(*) FROM ventes) + (SELECT COUNT(*) FROM produits) + (SELECT COUNT(*) FROM entre_sorties)");
    }
    int recues() { return compter("SELECT COUNT(*) FROM ventes WHERE idm = 'M1' AND iu LIKE 'VR%'"); }
    int recuesDistinctes() { return compter("SELECT COUNT(DISTINCT iu) FROM ventes WHERE idm = 'M1' AND iu LIKE 'VR%'"); }
    int produitsRecus() { return compter("SELECT COUNT(*) FROM produits WHERE idm = 'M1' AND id_suc = 'S1' AND barcode LIKE 'P%'"); }
    // The preference keys of the merchant that a work keeps, left after the sign-out.
    QStringList clesDuMarchand()
    {
        QStringList r;
        const QStringList cles = prefs().cles();
        for (const QString& c : cles)
            if (c.contains(QLatin1String("M1")) || c == QLatin1String("mirror_last_ms") || c == QLatin1String("import_initial_fait")) r << c;
        return r;
    }

    std::optional<int> _avantCoupure;

private:
    std::atomic<bool> _coupe{false};
    std::optional<QCoro::Task<>> _deconnexion;
};

constexpr int ventesServeur = 500;
constexpr int produitsServeur = 300;
const QString aujourdhui() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }

TEST_F(TravauxDuCompte, UneDeconnexionPendantLaReceptionDuJournalArreteSonEcritureEtLaConnexionSuivanteLaTermine)
{
    demo::stockerLignes(serveur(), "ventes", "M1", ventesDUnAutreAppareil(ventesServeur, aujourdhui()));
    // Cut once its first batch of lines is in.
    deconnecterQuand([this](TravailPour::Point p) { return p == TravailPour::Point::Lot && recues() > 0; });
    attendre(JournalPullService::instance().pullDelta(true));

    ASSERT_TRUE(coupe());
    ASSERT_TRUE(_avantCoupure);
    EXPECT_EQ(lignes(), *_avantCoupure) << "no row written after the sign-out";
    EXPECT_GT(recues(), 0);
    EXPECT_LT(recues(), ventesServeur);
    EXPECT_EQ(clesDuMarchand(), QStringList{});
    EXPECT_FALSE(prefs().contient("idm"));

    // The next sign-in of the merchant receives the rest, each line once.
    oublierCoupure();
    seConnecter();
    attendre(JournalPullService::instance().pullDelta(true));
    EXPECT_EQ(recues(), ventesServeur);
    EXPECT_EQ(recuesDistinctes(), ventesServeur);
    EXPECT_TRUE(prefs().contient(JournalPullService::cleDelta("M1", "S1")));
    EXPECT_EQ(ecartsDesTotaux(), QString());
}

TEST_F(TravauxDuCompte, UneDeconnexionPendantLaReceptionDesReferencesArreteSonEcritureEtLaConnexionSuivanteLaTermine)
{
    QList<QJsonObject> clients;
    for (int i = 0; i < 6; ++i) clients << QJsonObject{{"iu", QStringLiteral("CR%1").arg(i)}, {"client", QStringLiteral("Client %1").arg(i)}, {"id_suc", "S1"}};
    demo::stockerLignes(serveur(), "clients", "M1", clients);
    demo::definirTaillePage(serveur(), 2);
    const auto recus = [this] { return compter("SELECT COUNT(*) FROM clients WHERE idm = 'M1' AND iu LIKE 'CR%'"); };
    // Cut once its first page is in, as the second page's answer comes.
    deconnecterQuand([&](TravailPour::Point p) { return p == TravailPour::Point::Lot && recus() > 0; });
    RefsPullService::instance().reinitialiser();
    attendre(RefsPullService::instance().pull());

    ASSERT_TRUE(coupe());
    EXPECT_EQ(recus(), 2) << "no page written after the sign-out";
    EXPECT_EQ(clesDuMarchand(), QStringList{}) << "nor its cursor";

    oublierCoupure();
    seConnecter();
    attendre(RefsPullService::instance().pull());
    EXPECT_EQ(recus(), 6);
    EXPECT_EQ(compter("SELECT COUNT(DISTINCT iu) FROM clients WHERE idm = 'M1' AND iu LIKE 'CR%'"), 6);
}

TEST_F(TravauxDuCompte, UneDeconnexionPendantLImportDeLAnneeArreteSonEcritureEtLaConnexionSuivanteLeTermine)
{
    demo::stockerLignes(serveur(), "produits", "M1", produitsDuServeur(produitsServeur));
    demo::stockerLignes(serveur(), "ventes", "M1", ventesDUnAutreAppareil(ventesServeur, aujourdhui()));
    auto& sync = AutoSyncService::instance();
    // Cut once the sales step wrote its first group.
    deconnecterQuand([this](TravailPour::Point p) { return p == TravailPour::Point::Lot && recues() > 0; });
    EXPECT_FALSE(attendre(sync.lancerImportInitial()));

    ASSERT_TRUE(coupe());
    ASSERT_TRUE(_avantCoupure);
    EXPECT_EQ(lignes(), *_avantCoupure) << "no row written after the sign-out";
    EXPECT_LT(recues(), ventesServeur);
    EXPECT_EQ(clesDuMarchand(), QStringList{}) << "neither its offsets, its step nor its marks";
    EXPECT_FALSE(sync.importEnCours());

    // The next sign-in starts its own import, which completes the year.
    oublierCoupure();
    seConnecter();
    EXPECT_TRUE(attendre(sync.lancerImportInitial()));
    EXPECT_EQ(recues(), ventesServeur);
    EXPECT_EQ(recuesDistinctes(), ventesServeur);
    EXPECT_EQ(produitsRecus(), produitsServeur);
    EXPECT_TRUE(prefs().getBool("import_suc_M1|S1").value_or(false));
    EXPECT_EQ(ecartsDesTotaux(), QString());
}

TEST_F(TravauxDuCompte, UnChangementDeSuccursalePendantLImportArreteLEcritureDeLaSuccursaleQuitteeQuiSeTermineAuRetour)
{
    demo::stockerLignes(serveur(), "produits", "M1", produitsDuServeur(produitsServeur));
    demo::stockerLignes(serveur(), "ventes", "M1", ventesDUnAutreAppareil(ventesServeur, aujourdhui()));
    auto& sync = AutoSyncService::instance();
    SuccursaleSwitcher switcher({});
    changerDeSuccursaleQuand(switcher, [this](TravailPour::Point p) { return p == TravailPour::Point::Lot && recues() > 0; });
    EXPECT_FALSE(attendre(sync.lancerImportInitial()));

    ASSERT_TRUE(coupe());
    ASSERT_TRUE(_avantCoupure);
    EXPECT_EQ(prefs().texte("idsuc"), "S2");
    EXPECT_EQ(lignes(), *_avantCoupure) << "no row of the branch left written after the switch";
    EXPECT_LT(recues(), ventesServeur);
    EXPECT_FALSE(prefs().contient("import_suc_M1|S1"));
    EXPECT_FALSE(prefs().contient("import_initial_fait"));
    EXPECT_FALSE(sync.importEnCours());
    // The first branch's position names no branch: it is not left for the other one's import.
    EXPECT_EQ(prefs().cles().filter(QRegularExpression("^import_(step2|off)_")), QStringList{});

    // The other branch's import begins at its own first step.
    oublierCoupure();
    serveur().oublierRequetes();
    EXPECT_TRUE(attendre(sync.lancerImportInitial()));
    QStringList demandesS2;
    for (const auto& r : serveur().requetesVers("/zolt/mob/api_dashboard_import.php"))
        if (r.champ("id_suc") == "S2") demandesS2 << r.champ("action");
    EXPECT_EQ(demandesS2.value(0), "get_categories");
    EXPECT_TRUE(demandesS2.contains("get_produits"));
    EXPECT_LT(recues(), ventesServeur) << "nothing of the first branch written by the other's import";

    // Back on the first branch, its import completes it.
    prefs().setString("idsuc", "S1");
    EXPECT_TRUE(attendre(sync.lancerImportInitial()));
    EXPECT_EQ(recues(), ventesServeur);
    EXPECT_EQ(recuesDistinctes(), ventesServeur);
    EXPECT_EQ(produitsRecus(), produitsServeur);
    EXPECT_EQ(ecartsDesTotaux(), QString());
}

// The online copy, cut at either of its two writes: a batch of its products, or its two keys.
struct CasCopie {
    const char* nom;
    TravailPour::Point point;
    bool produitsEnPartie;   // cut before the last product is written
};
void PrintTo(const CasCopie& c, std::ostream* os) { *os << c.nom; }

class CopieEnLigneCoupee : public TravauxDuCompte, public ::testing::WithParamInterface<CasCopie> {};

TEST_P(CopieEnLigneCoupee, UneDeconnexionPendantLaCopieNeLaisseNiSesLignesNiSesClesEtLaConnexionSuivanteLaRefait)
{
    const CasCopie& c = GetParam();
    seConnecter(QStringLiteral("oui"));
    demo::stockerLignes(serveur(), "produits", "M1", produitsDuServeur(produitsServeur));
    deconnecterQuand([this, c](TravailPour::Point p) { return p == c.point && (c.point != TravailPour::Point::Lot || produitsRecus() > 0); });
    MirrorService::instance().reinitialiser();
    attendre(MirrorService::instance().importSilencieux());

    ASSERT_TRUE(coupe());
    ASSERT_TRUE(_avantCoupure);
    EXPECT_EQ(lignes(), *_avantCoupure) << "no row written after the sign-out";
    if (c.produitsEnPartie)
        EXPECT_LT(produitsRecus(), produitsServeur);
    else
        EXPECT_EQ(produitsRecus(), produitsServeur);
    EXPECT_FALSE(prefs().contient(MirrorService::cleMaj("M1", "S1")));
    EXPECT_FALSE(prefs().contient(MirrorService::cleComplet("M1", "S1")));
    EXPECT_EQ(clesDuMarchand(), QStringList{});

    oublierCoupure();
    seConnecter(QStringLiteral("oui"));
    attendre(MirrorService::instance().importSilencieux());
    EXPECT_EQ(produitsRecus(), produitsServeur);
    EXPECT_EQ(compter("SELECT COUNT(DISTINCT barcode) FROM produits WHERE idm = 'M1' AND barcode LIKE 'P%'"), produitsServeur);
    EXPECT_TRUE(prefs().contient(MirrorService::cleMaj("M1", "S1")));
    EXPECT_TRUE(prefs().contient(MirrorService::cleComplet("M1", "S1")));
}

const CasCopie casCopie[] = {
    {"apres_son_premier_lot", TravailPour::Point::Lot, true},
    {"avant_ses_cles", TravailPour::Point::Preference, false},
};
INSTANTIATE_TEST_SUITE_P(Points, CopieEnLigneCoupee, ::testing::ValuesIn(casCopie), [](const auto& i) { return std::string(i.param.nom); });

TEST_F(TravauxDuCompte, UneDeconnexionPendantLEnvoiNeMarqueRienApresElleEtLaPasseSuivanteEnvoieLeResteUneFois)
{
    constexpr int ventes = AutoSyncService::tailleLot * 2 + 100;
    for (int i = 0; i < ventes; ++i) vente(1, 100, QStringLiteral("123"), QStringLiteral("VL%1").arg(i, 5, 10, QLatin1Char('0')));
    prefs().setInt("auto_sync_last_ok_ms", 1234);
    const auto lotsDeVentes = [this] {
        int n = 0;
        for (const auto& r : serveur().requetesVers("/zolt/mob/api_auto_sync.php")) n += r.champ("action") == "sync_ventes";
        return n;
    };
    // Cut once the answer to the second batch of sales came back, before it is marked.
    deconnecterQuand([&](TravailPour::Point p) { return p == TravailPour::Point::Lot && lotsDeVentes() == 2; });
    passe();

    ASSERT_TRUE(coupe());
    EXPECT_EQ(enAttente("ventes"), ventes - AutoSyncService::tailleLot) << "only the first batch is marked sent";
    EXPECT_EQ(lotsDeVentes(), 2) << "no batch sent after the sign-out";
    EXPECT_EQ(prefs().getInt("auto_sync_last_ok_ms"), 1234) << "the pass cut does not count as done";
    EXPECT_FALSE(sync().passeEnCours());

    oublierCoupure();
    seConnecter();
    passe();
    EXPECT_EQ(enAttente("ventes"), 0);
    EXPECT_EQ(stockees("ventes"), ventes) << "the rows sent twice are stored once";
}
}
