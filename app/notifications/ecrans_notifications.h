#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Notification screens, reduced to their titled page.
class SaasNotificationsScreen : public EcranModule {
public:
    explicit SaasNotificationsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("SaasNotificationsScreen"), QStringLiteral("Envoi notifications aux clients SaaS"), parent) {}
};

class AnnoncesScreen : public EcranModule {
public:
    explicit AnnoncesScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("AnnoncesScreen"), QStringLiteral("Annonces"), parent) {}
};

class ContactPage : public EcranModule {
public:
    explicit ContactPage(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ContactPage"), QStringLiteral("Nous contacter"), parent) {}
};

}
