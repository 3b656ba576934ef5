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
    // and the program ends there. With ZOLT_SONDE_FENETRE=<ms> set, the window's thread is
    // watched for that long from its first turn of the event loop: each stall past 50 ms is told
    // on standard output with when it ended, then the longest, and the program ends.
    static MyApp* demarrer(QMainWindow& fenetre, const QStringList& arguments);
    // Once the event loop has ended (the window closed, or a SIGTERM): the long works stop at
    // their next batch's end, and every pool is waited for while what its works use still
    // lives. The host calls it before `main` returns.
    static void terminer();

private:
    static void annoncerPremierEcran(MyApp* racine);
    static void sonderFenetre(int dureeMs);
};
}
