// The learners' and the school structure's « Envoyer »: two at once and beside a background pass,
// in either order, each waiting row reaches the server once, by whichever road read it first, and
// none is left waiting.
#include "../transport/envois_a_la_main.h"
#include "ecole/apprenants_reseau_screen.h"
#include "ecole/ecran_reference.h"
#include "outils_ecole.h"
#include "pilotage_ecrans.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisEcole : public AvecEnvoisALaMain<AvecEcole> {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        prefs().setString("annee", "2025-2026");
        serveur().garderRequetes(2000);
        fen = std::make_unique<Fenetre>(1366, 800);
    }
    void TearDown() override
    {
        fen.reset();
        AvecEcole::TearDown();
    }
    template <typename T>
    QPointer<T> ouvrir()
    {
        auto* e = new T;
        fen->nav->push(e);
        return e;
    }
    std::unique_ptr<Fenetre> fen;
};

TEST_F(EnvoisEcole, DeuxEnvoisOuUnEnvoiAuxCotesDeLaPasseEnvoientChaqueLigneUneFois)
{
    const QPointer<ApprenantsServeurScreen> apprenants = ouvrir<ApprenantsServeurScreen>();
    const QPointer<SectionsScreen> sections = ouvrir<SectionsScreen>();
    const QString m = idm, s = idsuc;
    const QList<RouteALaMain> cas{
        {"apprenants", "apprenants", "etat",
         [m, s](const QString& iu) {
             bdd().insert("apprenants", {{"code", iu}, {"nom", "Tshala"}, {"postnom", "no"}, {"prenom", "Jean"}, {"iu", iu}, {"idm", m}, {"id_suc", s}});
         },
         [apprenants]() -> QCoro::Task<> {
             if (apprenants) co_await apprenants->envoiApprenants();
         },
         "/zolt/mob/sync_apprenants.php", "apprenants", "sync_apprenants"},
        {"sections", "sections", "etat",
         [m, s](const QString& iu) { bdd().insert("sections", {{"nom", "Section " + iu}, {"code", iu}, {"iu", iu}, {"idm", m}, {"id_suc", s}}); },
         [sections]() -> QCoro::Task<> {
             if (sections) co_await sections->envoyerStructure();
         },
         "/zolt/mob/sync_sections.php", "sections", "sync_sections"},
    };
    // What the screens' openings left waiting goes first.
    bdd().db().execute("UPDATE apprenants SET etat = 'ok'");
    bdd().db().execute("UPDATE sections SET etat = 'ok'");
    for (const RouteALaMain& c : cas) chaqueLigneUneFois(c);
}
}
