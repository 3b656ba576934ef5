// The hospital screens' uploads by hand of a table's changes, two at once and beside a background
// pass, in either order: each waiting row reaches the server once, by whichever road read it
// first, and none is left waiting.
#include "../transport/envois_a_la_main.h"
#include "hopital/hopital_commun.h"
#include "outils_hopital.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisHopitalALaMain : public AvecEnvoisALaMain<HopitalTest> {
protected:
    void SetUp() override
    {
        HopitalTest::SetUp();
        serveur().garderRequetes(2000);
    }
};

TEST_F(EnvoisHopitalALaMain, DeuxEnvoisOuUnEnvoiAuxCotesDeLaPasseEnvoientChaqueLigneUneFois)
{
    const auto envoi = [](const EnvoiTable& t) {
        return [t]() -> QCoro::Task<> { co_await hopital::envoyerChangements(t); };
    };
    const QList<RouteALaMain> cas{
        {"medecins", "medecins", "etat",
         [](const QString& iu) {
             bdd().insert("medecins", {{"iu", iu}, {"nom", iu}, {"specialisation", "Pédiatrie"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
         },
         envoi(hopital::envois::medecins), "/zolt/mob/sync_medecins.php", "medecins", "sync_medecins"},
        // A care line's own "etat" is its progress: its upload flag is another column.
        {"soins", "soins", "etat_sync",
         [](const QString& iu) {
             bdd().insert("soins", {{"iu", iu}, {"description", "Perfusion"}, {"idpatient", "PA1"}, {"etat", "en_cours"}, {"idm", "M1"}, {"id_suc", "S1"},
                                    {"status", "0"}});
         },
         envoi(hopital::envois::soins), "/zolt/mob/sync_soins.php", "soins", "sync_soins"},
    };
    for (const RouteALaMain& c : cas) {
        chaqueLigneUneFois(c);
        EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'ok'").arg(c.table, c.drapeau)).toInt(), 12) << c.nom;
    }
    // The care lines' progress is left as it was.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM soins WHERE etat = 'en_cours'").toInt(), 12);
}
}
