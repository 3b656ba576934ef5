// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "salle_sport/abonnes_salle_screen.h"
#include "salle_sport/coachs_salle_screen.h"
#include "salle_sport/ecrans_salle_sport.h"
#include "salle_sport/imprimer_abonnement_salle.h"
#include "salle_sport/presences_gym_screen.h"
#include "salle_sport/tests_niveau_salle_screen.h"

namespace zolt {
namespace {

// Ties the class names of the gym's screens to functions that build them, so a caller needs only a
// name and an argument map. Screens listed with a lambda read one key from that map and pass it to
// the constructor; a key that is absent reads as false or as an empty map.
const EcransDuDomaine ecransSalleSport{
    ecran<DashboardSalleSportScreen>("DashboardSalleSportScreen"),
    {QStringLiteral("AbonnesSalleScreen"),
     [](const QVariantMap& a) -> QWidget* { return new AbonnesSalleScreen(a.value(QStringLiteral("coachingSeulement")).toBool()); }},
    {QStringLiteral("ImprimerAbonnementSalle"),
     [](const QVariantMap& a) -> QWidget* { return new ImprimerAbonnementSalle(a.value(QStringLiteral("recu")).toMap()); }},
    ecran<PresencesGymScreen>("PresencesGymScreen"),
    ecran<CoachsSalleScreen>("CoachsSalleScreen"),
    {QStringLiteral("TestsNiveauSalleScreen"),
     [](const QVariantMap& a) -> QWidget* { return new TestsNiveauSalleScreen(a.value(QStringLiteral("abonne")).toMap()); }},
};
}
}
