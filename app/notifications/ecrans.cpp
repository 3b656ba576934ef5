// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "notifications/annonces.h"
#include "notifications/contact_page.h"
#include "notifications/ecrans_notifications.h"
#include "notifications/notifications_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransNotifications{
    ecranProvisoire<SaasNotificationsScreen>("SaasNotificationsScreen"),
    ecran<AnnoncesScreen>("AnnoncesScreen"),
    ecran<ContactPage>("ContactPage"),
    ecran<NotificationsScreen>("NotificationsScreen"),
};
}
}
