// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "hopital/ecrans_hopital.h"
#include "hopital/imprimer_consultation.h"

namespace zolt {
namespace {

// Ties each hospital screen class to the text name under which `creerEcran` is asked for it, as
// the history does for "ImprimerConsultationScreen"; a name changed here must change in those
// calls too.
const EcransDuDomaine ecransHopital{
    ecran<PatientsScreen>("PatientsScreen"),
    ecran<MedecinsScreen>("MedecinsScreen"),
    ecran<HistoriqueConsulationsScreen>("HistoriqueConsulationsScreen"),
    ecran<PersonnelMedecinsScreen>("PersonnelMedecinsScreen"),
    ecran<ChambreHopitalScreen>("ChambreHopitalScreen"),
    ecran<LitScreen>("LitScreen"),
    ecran<LitigeHopitalScreen>("LitigeHopitalScreen"),
    ecran<ImprimerConsultationScreen>("ImprimerConsultationScreen"),
};
}
}
