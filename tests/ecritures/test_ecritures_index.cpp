#include "route_ecriture.h"
#include "cles_synchronisees.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/ecriture_en_fond.h"
#include "services/preferences_service.h"
#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace zolt::test::ecritures {

// Rows a road does not touch on the first base; the second holds ten times as many.
constexpr int taille = 1000;

void Banc::semer(const QString& table, int debut, int n, const QVariantMap& valeurs, const QMap<QString, QString>& expressions)
{
    if (n <= 0) return;
    QStringList colonnes, choix;
    QVariantList args{debut, debut + n - 1};
    for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it) {
        if (expressions.contains(it.key())) continue;
        colonnes << identifiant(it.key());
        choix << QStringLiteral("?");
        args << it.value();
    }
    for (auto it = expressions.cbegin(); it != expressions.cend(); ++it) {
        colonnes << identifiant(it.key());
        choix << it.value();
    }
    db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO %1 (%2) SELECT %3 FROM n")
                   .arg(identifiant(table), colonnes.join(QStringLiteral(", ")), choix.join(QStringLiteral(", "))),
               args);
}

ReleveDePas::ReleveDePas(QString fichier) : _fichier(std::move(fichier))
{
    SqliteDb::observerPas([this](const PasInstruction& m) {
        if (m.fichier != _fichier) return;
        QMutexLocker l(&_verrou);
        PasInstruction& garde = _instructions[m.sql];
        garde.sql = m.sql;
        garde.fichier = m.fichier;
        garde.pas = std::max(garde.pas, m.pas);
        garde.balayage = std::max(garde.balayage, m.balayage);
    });
}

ReleveDePas::~ReleveDePas() { SqliteDb::observerPas({}); }

QMap<QString, PasInstruction> ReleveDePas::instructions() const
{
    QMutexLocker l(&_verrou);
    return _instructions;
}

SynchronisationTenue::SynchronisationTenue(bool passeDeLaRoute) : _passeDeLaRoute(passeDeLaRoute)
{
    PreferencesStore& p = PreferencesService::instance().init();
    if (_passeDeLaRoute) {
        _envoiAutomatique = p.texte(QStringLiteral("auto_sync_active"));
        p.setString(QStringLiteral("auto_sync_active"), QStringLiteral("non"));
        return;
    }
    // Waits for a pass already running (the seeding's writes may have started one) to end.
    Attente::attendre(AutoSyncService::pauserEnvoi());
}

SynchronisationTenue::~SynchronisationTenue()
{
    if (!_passeDeLaRoute) {
        AutoSyncService::reprendreEnvoi();
        return;
    }
    PreferencesStore& p = PreferencesService::instance().init();
    if (_envoiAutomatique.isEmpty())
        p.remove(QStringLiteral("auto_sync_active"));
    else
        p.setString(QStringLiteral("auto_sync_active"), _envoiAutomatique);
}

QMap<QString, PasInstruction> mesurerRoute(const Route& route, Banc& b, int k)
{
    if (route.avant) route.avant(b, k);
    AutoSyncService& sync = AutoSyncService::instance();
    // The cap only stops a pass that never ends: one that ends is waited for, however slow.
    if (!Attente::attendreQue([&] { return !sync.passeEnCours(); }, 120000))
        ADD_FAILURE() << "une passe de synchronisation est restée en cours avant la route « " << route.nom << " »";
    QMap<QString, PasInstruction> lu;
    {
        ReleveDePas releve(DatabaseService::instance().chemin());
        route.parcourir(b, k);
        lu = releve.instructions();
    }
    if (sync.estDemarre())
        ADD_FAILURE() << "la synchronisation automatique tourne pendant la route « " << route.nom
                      << " » : ses passes de réception se liraient avec elle";
    return lu;
}

QStringList instructionsQuiCroissent(const QMap<QString, PasInstruction>& petit, const QMap<QString, PasInstruction>& grand)
{
    QStringList fautes;
    for (const PasInstruction& g : grand) {
        const PasInstruction p = petit.value(g.sql);
        // An index lookup takes the same steps on both bases (a deeper tree costs no step); a
        // little slack covers a key or a number that comes out otherwise on the second run.
        if (g.pas <= p.pas + p.pas / 2 + 200) continue;
        fautes << QStringLiteral("%1 → %2 pas (balayage %3 → %4) : %5")
                      .arg(p.pas)
                      .arg(g.pas)
                      .arg(p.balayage)
                      .arg(g.balayage)
                      .arg(g.sql.simplified().left(400));
    }
    return fautes;
}

std::vector<Route> toutesLesRoutes()
{
    std::vector<Route> r;
    for (auto groupe : {routesStock, routesVente, routesHotelHopital, routesEpargne, routesEcoleGuichets, routesServices, routesReceptions})
        for (Route& x : groupe()) r.push_back(std::move(x));
    return r;
}

void BancDeRoutes::SetUp()
{
    ZoltTest::SetUp();
    ouvrirBase();
    prefs().setString("idm", "1001");
    prefs().setString("idsuc", "2001");
    prefs().setString("nom", "Kasa Mbuyi");
    prefs().setString("role", "Admin");
    prefs().setString("internet_only", "non");
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
}

void BancDeRoutes::TearDown()
{
    Horloge::liberer();
    ZoltTest::TearDown();
}

Banc BancDeRoutes::banc() { return Banc{DatabaseService::instance().db(), prefs(), QStringLiteral("1001"), QStringLiteral("2001")}; }

namespace {

class EcrituresAIndex : public BancDeRoutes, public ::testing::WithParamInterface<Route> {};

// Each road runs once to warm up, once among `taille` rows it does not touch and once among ten
// times as many; no statement it runs may take more steps on the larger base.
TEST_P(EcrituresAIndex, ChaqueInstructionTrouveSesLignesParUnIndex)
{
    const Route& route = GetParam();
    Banc b = banc();
    if (route.preparer) route.preparer(b);
    route.semer(b, 0, taille);
    // The file as a device that has synchronised holds it: the indexes the first upload pass
    // makes are there, and a statement that would take one of them instead of its own is seen.
    AutoSyncService::instance().preparerTables(b.db);
    const SynchronisationTenue tenue(route.passeDEnvoi);
    mesurerRoute(route, b, 0);
    const QMap<QString, PasInstruction> petit = mesurerRoute(route, b, 1);
    ASSERT_FALSE(petit.isEmpty()) << "la route n'a lancé aucune instruction";
    route.semer(b, taille, 9 * taille);
    const QMap<QString, PasInstruction> grand = mesurerRoute(route, b, 2);
    const QStringList fautes = instructionsQuiCroissent(petit, grand);
    EXPECT_TRUE(fautes.isEmpty()) << "instructions qui parcourent les lignes qu'elles ne touchent pas :\n"
                                  << fautes.join(QLatin1Char('\n')).toStdString();
    // Every row the road left for the upload carries its key: the server refuses one without.
    EXPECT_TRUE(clesSynchronisees(b.db));
}

INSTANTIATE_TEST_SUITE_P(Routes, EcrituresAIndex, ::testing::ValuesIn(toutesLesRoutes()),
                         [](const ::testing::TestParamInfo<Route>& i) { return i.param.nom; });

// The reading holds the road's statements only: an upload pass that the write quiet period's
// timer starts in the middle of a road is not read with it, whichever way the synchronisation is
// held, while the same road read bare shows that pass's batch reads beside the road's write.
class MesureSansLaSynchronisation : public BancDeRoutes, public ::testing::WithParamInterface<bool> {
protected:
    // The batch reads of an upload pass: one per table of the synchronisation, each ending with
    // the batch's size.
    static QStringList lectures(const QMap<QString, PasInstruction>& lu)
    {
        return QStringList(lu.keyBegin(), lu.keyEnd()).filter(QStringLiteral(" LIMIT %1").arg(AutoSyncService::tailleLot));
    }
    static bool venteEcrite(const QMap<QString, PasInstruction>& lu)
    {
        return !QStringList(lu.keyBegin(), lu.keyEnd()).filter(QStringLiteral("INSERT INTO \"ventes\"")).isEmpty();
    }
};

TEST_P(MesureSansLaSynchronisation, UnePasseQuiPartPendantLaRouteNEstPasLueAvecElle)
{
    libererMinuteries();   // the pass the write's quiet period starts is the case's subject
    Banc b = banc();
    // The road: a sale recorded through the gateway, which tells the synchronisation; then the
    // event loop runs until the write's quiet period is over and its timer has fired, and until
    // the pass that timer started, if it started one, has ended.
    const Route route{"vente_puis_passe", {}, {}, {}, [](Banc& b, int k) {
                          DatabaseService::instance().insert(
                              QStringLiteral("ventes"), {{"produit", "Article"}, {"qte", 1}, {"pv", 1000}, {"tot_pv", 1000}, {"facture", "FP"},
                                                         {"date_operation", "2026-12-18"}, {"status", "0"}, {"idm", b.idm}, {"id_suc", b.idsuc},
                                                         {"iu", QStringLiteral("VP%1").arg(k)}, {"barcode", "600100"}, {"nature", "Produit"},
                                                         {"devise", "FC"}, {"etat", "no"}});
                          AutoSyncService& sync = AutoSyncService::instance();
                          EXPECT_TRUE(Attente::attendreQue([&] { return !sync.debounceArme(); }, 60000)) << "le minuteur de l'écriture n'a pas sonné";
                          EXPECT_TRUE(Attente::attendreQue([&] { return !sync.passeEnCours(); }, 120000)) << "la passe ne finit pas";
                      }};

    QMap<QString, PasInstruction> nu;
    {
        ReleveDePas releve(DatabaseService::instance().chemin());
        route.parcourir(b, 1);
        nu = releve.instructions();
    }
    ASSERT_TRUE(venteEcrite(nu));
    ASSERT_FALSE(lectures(nu).isEmpty()) << "lue sans tenue, la route ne montre pas la passe :\n" << nu.keys().join('\n').toStdString();

    QMap<QString, PasInstruction> tenu;
    {
        const SynchronisationTenue tenue(GetParam());
        tenu = mesurerRoute(route, b, 2);
    }
    EXPECT_TRUE(venteEcrite(tenu)) << tenu.keys().join('\n').toStdString();
    EXPECT_TRUE(lectures(tenu).isEmpty()) << "lues avec la route :\n" << lectures(tenu).join('\n').toStdString();
    // Held, the pass the timer asked for is not lost: it runs once the hold is over, and sends the sale.
    if (!GetParam())
        EXPECT_TRUE(attendreQue([&] { return b.db.scalaire("SELECT etat FROM ventes WHERE iu = 'VP2'").toString() == QLatin1String("ok"); }, 120000));
}

INSTANTIATE_TEST_SUITE_P(Tenues, MesureSansLaSynchronisation, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "envoi_automatique_coupe" : "passes_tenues"; });

// The check itself: a statement that searches an unindexed column is named, one that finds its row
// through an index is not, and a worker's own connection to the file is counted too.
class ReleveDePasTest : public ZoltTest {};

TEST_F(ReleveDePasTest, NommeLInstructionQuiParcourtEtPasCelleQuiTrouve)
{
    SqliteDb& db = ouvrirBase();
    db.exec("CREATE TABLE essai_pas (id INTEGER PRIMARY KEY, cle TEXT, libre TEXT); CREATE INDEX idx_essai_pas ON essai_pas (cle)");
    Banc b{db, prefs(), {}, {}};
    const QString parcours = QStringLiteral("UPDATE essai_pas SET libre = 'x' WHERE libre = ?");
    const QString index = QStringLiteral("UPDATE essai_pas SET libre = 'y' WHERE cle = ?");
    const QString enFond = QStringLiteral("SELECT COUNT(*) FROM essai_pas WHERE libre = 'z'");
    auto mesurer = [&](int n) {
        b.semer("essai_pas", n, n == 0 ? taille : 9 * taille, {}, {{"cle", "'C' || i"}, {"libre", "'L' || i"}});
        ReleveDePas releve(DatabaseService::instance().chemin());
        db.execute(parcours, {"L5"});
        db.execute(index, {"C5"});
        attendre(ecrireEnFond(DatabaseService::instance().chemin(), [enFond](Transaction& t, const RapportEcriture&) {
            return t.rawQuery(enFond).size();
        }));
        return releve.instructions();
    };
    const auto petit = mesurer(0);
    const auto grand = mesurer(taille);
    ASSERT_TRUE(petit.contains(parcours) && petit.contains(index) && petit.contains(enFond));
    EXPECT_GT(grand.value(parcours).balayage, 9 * taille);
    const QStringList fautes = instructionsQuiCroissent(petit, grand);
    ASSERT_EQ(fautes.size(), 2) << fautes.join('\n').toStdString();
    EXPECT_TRUE(fautes.filter(parcours).size() == 1 && fautes.filter(enFond).size() == 1) << fautes.join('\n').toStdString();
    EXPECT_TRUE(fautes.filter(index).isEmpty());
}
}
}
