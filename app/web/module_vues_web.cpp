// The plug-in that the application loads the first time it opens a web page.
#include "components/vue_web.h"
#include "web/custom_web_view.h"
#include "web/my_in_app_web_view.h"
#include "web/vues_web.h"
#include <QObject>

namespace zolt {

class MoteurVuesWeb : public QObject, public ModuleVuesWeb {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOLT_MODULE_VUES_WEB_IID)
    Q_INTERFACES(zolt::ModuleVuesWeb)
public:
    MoteurVuesWeb() { web::preparerMoteur(); }
    QWidget* creerVueWeb(const QString& adresse) override { return new CustomWebView(adresse); }
    QWidget* creerVueWebSimple(const QString& adresse) override { return new MyInAppWebView(adresse); }
};
}

#include "module_vues_web.moc"
