/*
 * Checks that the school vocabulary follows the current sector: each word is read under both
 * sectors, near misses of the sector name are tried, and the saved preference is reloaded through
 * ensure(). Terms keeps the sector in static state that outlives a test, so the fixture clears it
 * on the way out. An empty or unrecognised sector yields the school words.
 */
#include "ecole/terms.h"
#include "fixture.h"
#include <QStringList>

namespace zolt::test {
namespace {

struct Mot {
    const char* nom;
    // A pointer rather than a stored word, so one entry can be called again after each change of
    // sector.
    QString (*getter)();
    const char* ecole;
    const char* universite;
};

const Mot mots[] = {
    {"etudiant", &Terms::etudiant, "Apprenant", "Étudiant"},
    {"etudiants", &Terms::etudiants, "Apprenants", "Étudiants"},
    {"etudiantMin", &Terms::etudiantMin, "apprenant", "étudiant"},
    {"etudiantsMin", &Terms::etudiantsMin, "apprenants", "étudiants"},
    {"eleveMin", &Terms::eleveMin, "élève", "étudiant"},
    {"classe", &Terms::classe, "Classe", "Promotion"},
    {"classeMin", &Terms::classeMin, "classe", "promotion"},
    {"classes", &Terms::classes, "Classes", "Promotions"},
    {"annee", &Terms::annee, "Année", "Année académique"},
    {"anneeScolaire", &Terms::anneeScolaire, "Année scolaire", "Année académique"},
    {"carteEleve", &Terms::carteEleve, "CARTE D'ÉLÈVE", "CARTE D'ÉTUDIANT"},
    {"carteEleveTitre", &Terms::carteEleveTitre, "Carte d'élève", "Carte d'étudiant"},
};

class TermsTest : public ZoltTest {
protected:
    void TearDown() override
    {
        Terms::setSecteur(QString());
        ZoltTest::TearDown();
    }
};

TEST_F(TermsTest, ChaqueMotSuitLeSecteurAuMomentOuIlEstLu)
{
    for (const Mot& m : mots) {
        Terms::setSecteur(QStringLiteral("UNIVERSITE"));
        EXPECT_EQ(m.getter(), QString::fromUtf8(m.universite)) << m.nom;
        Terms::setSecteur(QStringLiteral("ECOLE"));
        EXPECT_EQ(m.getter(), QString::fromUtf8(m.ecole)) << m.nom;
    }
}

TEST_F(TermsTest, LeSecteurEstMisEnCapitalesSansEtreRogne)
{
    struct Cas {
        const char* secteur;
        bool universite;
    };
    // Upper-casing is the only leniency: "Université" becomes "UNIVERSITÉ", whose accent keeps it
    // from matching, and " UNIVERSITE" keeps its leading space, so both give "Classe".
    for (const Cas& c : {Cas{"universite", true}, Cas{"UNIVERSITE", true}, Cas{"Université", false}, Cas{" UNIVERSITE", false},
                         Cas{"", false}, Cas{"ECOLE", false}}) {
        const QString stocke = Terms::setSecteur(QString::fromUtf8(c.secteur));
        EXPECT_EQ(stocke, QString::fromUtf8(c.secteur).toUpper());
        EXPECT_EQ(Terms::isUniversite(), c.universite) << c.secteur;
        EXPECT_EQ(Terms::classe(), c.universite ? QStringLiteral("Promotion") : QStringLiteral("Classe")) << c.secteur;
    }
}

TEST_F(TermsTest, EnsureLitLaPreferenceEtUnePreferenceAbsenteDonneLesMotsDeLEcole)
{
    Terms::setSecteur(QStringLiteral("UNIVERSITE"));
    // With no preference written yet, ensure() has to replace the UNIVERSITE set just above with
    // an empty sector, not keep it.
    Terms::ensure();
    EXPECT_EQ(Terms::secteur(), QString());
    EXPECT_EQ(Terms::etudiant(), QStringLiteral("Apprenant"));
    prefs().setString("secteur", "universite");
    Terms::ensure();
    EXPECT_EQ(Terms::secteur(), QStringLiteral("UNIVERSITE"));
    EXPECT_EQ(Terms::anneeScolaire(), QStringLiteral("Année académique"));
}
}
}
