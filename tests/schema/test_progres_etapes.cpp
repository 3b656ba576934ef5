// How far a schema run is, within the steps that walk whole tables as between steps.
#include "aide_schema_v19_v51.h"
#include "capture_console.h"
#include "fixture.h"
#include "services/migration_service.h"
#include <QObject>
#include <map>
#include <set>

using namespace zolt;

namespace {

// What one publication of the progress said.
struct Publie {
    bool enCours;
    int etape, total;
    QString libelle;
    int faites, parties;
    bool operator==(const Publie&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Publie& p)
{
    return o << (p.enCours ? "" : "(fin) ") << p.etape << '/' << p.total << " « " << p.libelle.toStdString() << " » " << p.faites
             << '/' << p.parties;
}

// Every publication while it lives, as it is made (the run and this are on one thread).
class Ecoute {
public:
    explicit Ecoute(std::function<void(const Publie&)> aChaque = {})
    {
        QObject::connect(&ProgresMigration::instance(), &ProgresMigration::change, &_contexte,
                         [this, aChaque](bool enCours, int etape, int total, const QString& libelle, int faites, int parties) {
                             publies.push_back({enCours, etape, total, libelle, faites, parties});
                             if (aChaque) aChaque(publies.back());
                         });
    }
    std::vector<Publie> publies;

private:
    QObject _contexte;
};

class EtapeSimple : public Migration {
public:
    explicit EtapeSimple(int v) : _v(v) {}
    int version() const override { return _v; }
    QString description() const override { return QStringLiteral("Simple v%1").arg(_v); }
    void upgrade(SqliteDb&, PreferencesStore&) override {}

private:
    int _v;
};

// Tells its three parts, the last one twice over and a count past the end.
class EtapeEnParties : public MigrationLongue {
public:
    int version() const override { return 2; }
    QString description() const override { return QStringLiteral("Technique : trois index"); }
    void upgrade(SqliteDb&, PreferencesStore&) override
    {
        for (int i = 0; i <= 3; ++i) avancer(i, 3);
        avancer(5, 3);
    }
};

class ProgresEtapes : public test::ZoltTest {
protected:
    void SetUp() override
    {
        test::ZoltTest::SetUp();
        db.ouvrir(dossier() + "/progres.db");
        db.exec("PRAGMA synchronous = OFF");
    }
    SqliteDb db;
};
}

TEST_F(ProgresEtapes, UneEtapeQuiDitSesPartiesLesPublieSousLeLibelleDeLUtilisateurEtLesAutresRestentTelles)
{
    std::vector<std::unique_ptr<Migration>> etapes;
    etapes.push_back(std::make_unique<EtapeSimple>(3));
    etapes.push_back(std::make_unique<EtapeEnParties>());
    etapes.push_back(std::make_unique<EtapeSimple>(1));
    MigrationService m(std::move(etapes));
    test::CaptureConsole console;
    Ecoute ecoute;
    m.migrate(db, prefs());

    const QString utilisateur = QStringLiteral("Mise à jour des données…");
    const std::vector<Publie> attendus = {
        {true, 0, 3, QStringLiteral("Préparation…"), 0, 0},
        {true, 0, 3, QStringLiteral("Simple v1"), 0, 0},
        {true, 1, 3, QStringLiteral("Simple v1"), 0, 0},
        {true, 1, 3, utilisateur, 0, 0},
        {true, 1, 3, utilisateur, 0, 3},
        {true, 1, 3, utilisateur, 1, 3},
        {true, 1, 3, utilisateur, 2, 3},
        {true, 1, 3, utilisateur, 3, 3},
        {true, 1, 3, utilisateur, 3, 3},   // a count past the end stays at the end
        {true, 2, 3, utilisateur, 0, 0},   // the step done: the next publications hold no parts
        {true, 2, 3, QStringLiteral("Simple v3"), 0, 0},
        {true, 3, 3, QStringLiteral("Simple v3"), 0, 0},
        {false, 0, 0, {}, 0, 0},
    };
    EXPECT_EQ(ecoute.publies, attendus);
    // The log keeps what each step does, never the words shown to the user.
    const QStringList lignes = console.commencantPar(QStringLiteral("📋 Migration v"));
    EXPECT_EQ(lignes, (QStringList{"📋 Migration v1: Simple v1", "📋 Migration v2: Technique : trois index", "📋 Migration v3: Simple v3"}));
    EXPECT_TRUE(console.contenant(utilisateur).isEmpty());

    // Out of a run, the step's telling reaches nobody: no progress shows once the run is over.
    const size_t avant = ecoute.publies.size();
    m.etapes()[1]->upgrade(db, prefs());
    EXPECT_EQ(ecoute.publies.size(), avant);
    EXPECT_FALSE(ProgresMigration::instance().valeur().has_value());
}

TEST_F(ProgresEtapes, LaPartDuTravailFaitCompteLEtapeEnCoursParSesParties)
{
    struct Cas {
        MigrationProgres p;
        double run, etape;
    };
    const std::vector<Cas> cas = {
        {{1, 4, {}, 0, 0}, 0.25, 0.0},
        {{1, 4, {}, 2, 4}, 0.375, 0.5},
        {{1, 4, {}, 9, 4}, 0.5, 1.0},     // parts past the end count as the step done
        {{3, 4, {}, 4, 4}, 1.0, 1.0},
        {{0, 0, {}, 2, 4}, 0.0, 0.5},     // no step to run: nothing of the run is done
        {{2, 4, {}, -1, 4}, 0.5, 0.0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.p.etape * 1000 + c.p.partiesFaites);
        EXPECT_DOUBLE_EQ(c.p.ratio(), c.run);
        EXPECT_DOUBLE_EQ(c.p.ratioEtape(), c.etape);
    }
}

// The program's steps that walk whole tables tell each part as they make it; the others tell
// nothing and show their description.
TEST_F(ProgresEtapes, LesEtapesLonguesDuProgrammeDisentChaquePartieFaite)
{
    const int derniere = 75;
    // The indexes of the file as each part of the last step is told: one more per index made.
    std::vector<int> indexDerniere;
    Ecoute ecoute([&](const Publie& p) {
        if (p.enCours && p.parties > 0 && p.etape == derniere - 1)
            indexDerniere.push_back(db.scalaire("SELECT count(*) FROM sqlite_master WHERE type = 'index'").toInt());
    });
    auto etapes = test::etapesDe(1, derniere);
    std::map<int, QString> descriptions;
    for (const auto& e : etapes) descriptions[e->version()] = e->description();
    test::CaptureConsole console;
    MigrationService(std::move(etapes)).migrate(db, prefs());
    ASSERT_EQ(MigrationService::readDbVersion(db), derniere);

    // Per step (the run starts from nothing, so the step that runs is the one after those done):
    // what it showed and the parts it told, in order. Without parts, a number of steps done is
    // published after the step of that number, then before the next one.
    std::map<int, std::set<QString>> libelles;
    std::map<int, std::vector<int>> faites;
    std::map<int, std::set<int>> parties;
    std::map<int, int> sansParties;
    for (const Publie& p : ecoute.publies) {
        if (!p.enCours || p.libelle == QStringLiteral("Préparation…")) continue;
        if (p.parties == 0) {
            const int rang = sansParties[p.etape]++;
            libelles[p.etape == 0 || rang == 1 ? p.etape + 1 : p.etape].insert(p.libelle);
            continue;
        }
        const int v = p.etape + 1;
        libelles[v].insert(p.libelle);
        faites[v].push_back(p.faites);
        parties[v].insert(p.parties);
    }
    std::vector<int> longues;
    for (const auto& [v, f] : faites) longues.push_back(v);
    EXPECT_EQ(longues, (std::vector<int>{61, 62, 71, 75}));
    for (int v = 1; v <= derniere; ++v) {
        SCOPED_TRACE(v);
        const bool longue = faites.count(v) > 0;
        EXPECT_EQ(libelles[v], (std::set<QString>{longue ? QStringLiteral("Mise à jour des données…") : descriptions[v]}));
        if (!longue) continue;
        EXPECT_EQ(console.commencantPar(QStringLiteral("📋 Migration v%1:").arg(v)),
                  QStringList{QStringLiteral("📋 Migration v%1: ").arg(v) + descriptions[v]});
        // One count of parts, at least two; told from none to all, one at a time.
        ASSERT_EQ(parties[v].size(), 1u);
        const int n = *parties[v].begin();
        EXPECT_GE(n, 2);
        std::vector<int> unAUn(size_t(n) + 1);
        for (int i = 0; i <= n; ++i) unAUn[size_t(i)] = i;
        EXPECT_EQ(faites[v], unAUn);
    }
    // The last step's parts are its indexes, then its accounts' two: each index part told has
    // made its index.
    ASSERT_GE(indexDerniere.size(), 4u);
    for (size_t i = 1; i + 2 < indexDerniere.size(); ++i) EXPECT_EQ(indexDerniere[i], indexDerniere[i - 1] + 1) << i;
}
