/*
 * Chooses the screen that follows, from the preferences and the credential store. The constructor
 * shows a logo and a busy bar and queues a timer; the timer starts the router, which hands its
 * choice to _go. A stored e-mail wins over a stored parent phone, and the sign-in page is the
 * fallback.
 */
#include "demarrage/home_screen.h"
#include "components/logo.h"
#include "components/registre_ecrans.h"
#include "comptes/login_page.h"
#include "components/navigateur.h"
#include "plateforme/secrets.h"
#include "services/preferences_service.h"
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

HomeScreen::HomeScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HomeScreen"));
    auto* l = new QVBoxLayout(this);
    l->addStretch();
    l->addWidget(new Logo(120, this), 0, Qt::AlignHCenter);
    auto* spinner = new QProgressBar(this);
    spinner->setRange(0, 0);
    spinner->setFixedSize(48, 6);
    spinner->setTextVisible(false);
    l->addWidget(spinner, 0, Qt::AlignHCenter);
    l->addStretch();
    l->addWidget(creerPiedDePage(this));
    // Runs after the constructor returns, so that the caller can first place this screen in its
    // navigator.
    QTimer::singleShot(0, this, [this] { _routeAfterSplash(); });
}

void HomeScreen::_go(QWidget* ecran)
{
    // Without a navigator nobody would take the new screen over, so it is deleted here.
    if (auto* n = navigateurDe(this)) n->pushAndRemoveAll(ecran);
    else delete ecran;
}

void HomeScreen::_goToLogin() { _go(creerPageConnexion(fenetrePortrait(this))); }

void HomeScreen::_routeAfterSplash()
{
    if (_route) return;
    _route = true;
    router();
}

QCoro::Task<> HomeScreen::router()
{
    // The screen may be destroyed while the token is being read; this pointer then turns null, and
    // the check after the co_await stops before a member is used.
    QPointer<HomeScreen> moi(this);
    auto& prefs = PreferencesService::instance();
    const QString email = prefs.getUserEmail().value_or(QString());
    if (!email.isEmpty()) {
        _go(nouvelAccueil());
        co_return;
    }
    // The parent's token lives in the credential store, never in the preferences.
    const QString tel = prefs.getString(QStringLiteral("parent_tel")).value_or(QString());
    std::optional<QString> jeton;
    if (!tel.isEmpty()) jeton = co_await Secrets::lire(QStringLiteral("parent_token"));
    if (!moi) co_return;
    if (!tel.isEmpty() && !jeton.value_or(QString()).isEmpty()) {
        _go(creerEcran(QStringLiteral("ParentDashboard"), {{QStringLiteral("telephone"), tel}}));
        co_return;
    }
    _goToLogin();
}
}
