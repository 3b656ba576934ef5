#include "web/vues_web.h"
#include "components/vue_web.h"
#include "web/custom_web_view.h"
#include <QCoreApplication>
#include <unistd.h>

namespace zolt::web {

void preparerAvantApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void enregistrer()
{
    enregistrerFabriqueVueWeb([](const QString& adresse) -> QWidget* { return new CustomWebView(adresse); });
}
}
