#include "demarrage/application.h"
#include "plateforme/canaux.h"
#include "plateforme/signal_fin.h"
#include "plugins/plugins.h"
#include "services/database_service.h"
#include <QApplication>
#include <QMainWindow>
#include <exception>

namespace {
// The database opens on its worker thread while the window is built and mapped; the start-up
// screen waits for this same opening and shows its failure, if any.
QCoro::Task<> ouvrirLaBaseTot()
{
    try {
        co_await zolt::DatabaseService::instance().init();
    } catch (const std::exception&) {
    }
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zolt::Application::configurerIdentite();
    QApplication::setQuitOnLastWindowClosed(true);   // closing the one window ends the program
    zolt::quitterSurSignalDeFin();                        // and so does a SIGTERM or a Ctrl+C
    ouvrirLaBaseTot();

    QMainWindow fenetre;
    fenetre.resize(1280, 800);
    hote::enregistrerPlugins(zolt::Canaux::instance());
    zolt::Application::demarrer(fenetre, app.arguments());
    fenetre.show();
    const int code = app.exec();
    // A long work may still run in a worker: it stops at its next batch's end, and the workers
    // are waited for here, before the statics they use are destroyed after `main`.
    zolt::Application::terminer();
    return code;
}
