#pragma once
// The demo server in a process of its own, with a fresh store, for benchmarks that measure an
// exchange without the server's work sharing their process.
#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtGlobal>

namespace zolt::bench {

// While it lives, the program's calls go to it (ZOLT_SERVEUR); when it goes, they go to `apres`
// (none by default: the variable keeps the address of the stopped server).
class ServeurEnfant {
public:
    // `donnees`, when given, is the folder of a store filled beforehand (the demo server of the
    // benchmark's own process, stopped); else the server starts from a fresh one.
    explicit ServeurEnfant(const QList<QPair<QString, QString>>& environnement = {}, QByteArray apres = {}, QString donnees = {})
        : _apres(std::move(apres))
    {
        quint16 port = 0;
        {
            QTcpServer libre;
            libre.listen(QHostAddress::LocalHost, 0);
            port = libre.serverPort();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [nom, valeur] : environnement) env.insert(nom, valeur);
        _p.setProcessEnvironment(env);
        _p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _p.start(QCoreApplication::applicationDirPath() + "/../serveur-demo/zolt-serveur-demo",
                 {"--port", QString::number(port), "--donnees", donnees.isEmpty() ? _dossier.path() : donnees});
        while (_p.state() != QProcess::NotRunning && !_p.canReadLine()) _p.waitForReadyRead(1000);
        if (_p.state() == QProcess::NotRunning) qFatal("le serveur de démonstration n'a pas démarré");
        QObject::connect(&_p, &QProcess::readyReadStandardOutput, &_p, [this] { _p.readAllStandardOutput(); });
        qputenv("ZOLT_SERVEUR", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
    }
    ~ServeurEnfant()
    {
        if (!_apres.isEmpty()) qputenv("ZOLT_SERVEUR", _apres);
        // Only the process this benchmark started, by its own handle.
        _p.terminate();
        if (!_p.waitForFinished(5000)) _p.kill();
        _p.waitForFinished(5000);
    }
    ServeurEnfant(const ServeurEnfant&) = delete;
    ServeurEnfant& operator=(const ServeurEnfant&) = delete;

private:
    QTemporaryDir _dossier;
    QProcess _p;
    QByteArray _apres;
};
}
