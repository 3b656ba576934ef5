// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "notifications/annonces.h"
#include "notifications/contact_page.h"
#include "notifications/notifications_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransNotifications{
    ecran<AnnoncesScreen>("AnnoncesScreen"),
    ecran<ContactPage>("ContactPage"),
    ecran<NotificationsScreen>("NotificationsScreen"),
};
}
}
