/*
 * Reads the command line, starts the demonstration server on the chosen port and data folder, then
 * hands control to Qt's event loop until the program quits. An invalid port exits with 2, a failed
 * start with 1, each with its reason on stderr.
 */
#include "scripts_sync.h"
#include "serveur_demo.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zolt-serveur-demo"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Serveur de démonstration ZOLT (boucle locale uniquement)"));
    p.addHelpOption();
    p.addOption({QStringLiteral("port"), QStringLiteral("Port d'écoute sur 127.0.0.1"), QStringLiteral("port"), QStringLiteral("8765")});
    p.addOption({QStringLiteral("donnees"), QStringLiteral("Dossier des données"), QStringLiteral("dossier"),
                 QDir::homePath() + QStringLiteral("/.local/share/zolt-serveur-demo")});
    p.addOption({QStringLiteral("pannes"), QStringLiteral("Accepte les pannes commandées par /zolt/test/pannes.php (boucle locale)")});
    p.process(app);

    bool ok = false;
    const uint port = p.value(QStringLiteral("port")).toUInt(&ok);
    // Checked before the cast to quint16 below, which would wrap silently: 70000 would become port
    // 4464.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "Port invalide : %s\n", qPrintable(p.value(QStringLiteral("port"))));
        return 2;
    }
    demo::ServeurDemo serveur;
    QString erreur;
    if (!serveur.demarrer(quint16(port), p.value(QStringLiteral("donnees")), &erreur)) {
        std::fprintf(stderr, "Démarrage impossible : %s\n", qPrintable(erreur));
        return 1;
    }
    if (p.isSet(QStringLiteral("pannes"))) demo::activerCommandesPannes(serveur);
    std::printf("🌐 Serveur de démonstration à l'écoute sur %s (données : %s)\n", qPrintable(serveur.url()),
                qPrintable(serveur.dossier()));
    // Output sent to a pipe or a file is buffered, and exec() does not return while the server
    // runs, so a waiting script would not see the address without this flush.
    std::fflush(stdout);
    return app.exec();
}
