#include "demarrage/application.h"
#include "plateforme/canaux.h"
#include "plugins/plugins.h"
#ifdef ZOLT_AVEC_WEB
#include "web/vues_web.h"
#endif
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
#ifdef ZOLT_AVEC_WEB
    zolt::web::preparerAvantApplication();
#endif
    QApplication app(argc, argv);
    zolt::Application::configurerIdentite();
    QApplication::setQuitOnLastWindowClosed(true);   // closing the one window ends the program

    QMainWindow fenetre;
    fenetre.resize(1280, 800);
    hote::enregistrerPlugins(zolt::Canaux::instance());
#ifdef ZOLT_AVEC_WEB
    zolt::web::enregistrer();
#endif
    zolt::Application::demarrer(fenetre, app.arguments());
    fenetre.show();
    return app.exec();
}
