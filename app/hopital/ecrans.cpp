// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "hopital/ecrans_hopital.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransHopital{
    ecranProvisoire<PatientsScreen>("PatientsScreen"),
    ecranProvisoire<MedecinsScreen>("MedecinsScreen"),
    ecranProvisoire<HistoriqueConsulationsScreen>("HistoriqueConsulationsScreen"),
    ecranProvisoire<PersonnelMedecinsScreen>("PersonnelMedecinsScreen"),
    ecranProvisoire<ChambreHopitalScreen>("ChambreHopitalScreen"),
    ecranProvisoire<LitScreen>("LitScreen"),
    ecranProvisoire<LitigeHopitalScreen>("LitigeHopitalScreen"),
};
}
}
