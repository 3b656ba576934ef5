// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "notifications/ecrans_notifications.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransNotifications{
    ecranProvisoire<SaasNotificationsScreen>("SaasNotificationsScreen"),
    ecranProvisoire<AnnoncesScreen>("AnnoncesScreen"),
    ecranProvisoire<ContactPage>("ContactPage"),
};
}
}
