/*
 * Shows the logo for a moment, then gives its place to the introduction or, once that has been
 * completed or skipped, to HomeScreen.
 */
#include "demarrage/splash_screen.h"
#include "components/logo.h"
#include "demarrage/home_screen.h"
#include "components/navigateur.h"
#include "demarrage/onboarding_screen.h"
#include "services/preferences_service.h"
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SplashScreen"));
    auto* l = new QVBoxLayout(this);
    l->addStretch();
    l->addWidget(new Logo(120, this), 0, Qt::AlignHCenter);
    l->addStretch();
    l->addWidget(creerPiedDePage(this));
    // The delay is zero: the timer only lets the constructor return, so that this screen can be in
    // a navigator before it asks for one.
    QTimer::singleShot(0, this, [this] { _navigateAfterDelay(); });
}

void SplashScreen::_navigateAfterDelay()
{
    const bool fait = PreferencesService::instance().isOnboardingDone();
    // The next screen is created only when a navigator is there to receive it; otherwise this one
    // stays.
    if (auto* n = navigateurDe(this)) {
        if (fait)
            n->replace(new HomeScreen);
        else
            n->replace(new OnboardingScreen);
    }
}
}
