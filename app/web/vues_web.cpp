/*
 * Sets up the web engine's environment according to the user the process runs as.
 */
#include "web/vues_web.h"
#include <QByteArray>
#include <QtGlobal>
#include <unistd.h>

namespace zolt::web {

void preparerMoteur()
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
}
