// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "console_operateur/saas_notifications_screen.h"

namespace zolt {
namespace {
const EcransDuDomaine ecransConsoleOperateur{
    ecran<SaasNotificationsScreen>("SaasNotificationsScreen"),
};
}
}
