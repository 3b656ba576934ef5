#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Notification screens, reduced to their titled page.
class SaasNotificationsScreen : public EcranModule {
public:
    explicit SaasNotificationsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("SaasNotificationsScreen"), QStringLiteral("Envoi notifications aux clients SaaS"), parent) {}
};


}
