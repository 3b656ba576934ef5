#include "demarrage/application.h"
#include "plateforme/canaux.h"
#include "plugins/plugins.h"
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zolt::Application::configurerIdentite();
    QApplication::setQuitOnLastWindowClosed(true);   // closing the one window ends the program

    QMainWindow fenetre;
    fenetre.resize(1280, 800);
    hote::enregistrerPlugins(zolt::Canaux::instance());
    zolt::Application::demarrer(fenetre, app.arguments());
    fenetre.show();
    return app.exec();
}
