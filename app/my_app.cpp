/*
 * Fills the root widget with one navigator, laid out without margins and registered with the push
 * service before the first screen, AppInitializer, is pushed onto it.
 */
#include "my_app.h"
#include "app_initializer.h"
#include "navigateur.h"
#include "services/auto_sync_service.h"
#include "services/push_service.h"
#include "theme_provider.h"
#include <QVBoxLayout>

namespace zolt {

MyApp::MyApp(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MyApp"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    _navigateur = new Navigateur(this);
    l->addWidget(_navigateur);
    PushService::setNavigateur(_navigateur);
    AutoSyncService::instance().setHoteBadge(this);
    _navigateur->push(new AppInitializer);
}
}
