/*
 * Fills its widget with one navigator, registers it as the root and pushes the initializer as the
 * first screen.
 */
#include "demarrage/my_app.h"
#include "demarrage/app_initializer.h"
#include "components/navigateur.h"
#include "synchronisation/badge_import.h"
#include "services/push_service.h"
#include "components/theme_provider.h"
#include <QVBoxLayout>

namespace zolt {

MyApp::MyApp(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MyApp"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    _navigateur = new Navigateur(this);
    l->addWidget(_navigateur);
    // Done before the push, so that the first screen is built with the root already registered.
    Navigateur::setRacine(_navigateur);
    new BadgeImport(this);
    _navigateur->push(new AppInitializer);
}
}
