#pragma once
#include <QStringList>

class QMainWindow;

namespace zolt {
class MyApp;

// The application's entry, called by the host with its one window and its command line.
class Application {
public:
    // Names the program so that its folders are the same for the host, the tests and tools.
    static void configurerIdentite();
    // Installs Qt's French texts for the standard dialogs and buttons; false when missing.
    static bool chargerTraductions();
    // Starts the background jobs, the printing settings and the root screen in the window.
    // With ZOLT_MESURE_DEMARRAGE set, the first working screen is announced on standard output
    // and the program ends there.
    static MyApp* demarrer(QMainWindow& fenetre, const QStringList& arguments);

private:
    static void annoncerPremierEcran(MyApp* racine);
};
}
