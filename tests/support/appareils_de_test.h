#pragma once
#include "demarrage/reinitialisation.h"
#include <QDir>
#include <QString>

namespace zolt::test {

// Several devices of one merchant in one test, all talking to the test's one demo server: each
// device has its own data and configuration folders under the test's folder, so its own
// database and preferences. Switching closes the current device's services (its database
// connection included) and points the next opens at the other device's folders; nothing of the
// previous device may stay open (close its screens first).
class AppareilsDeTest {
public:
    explicit AppareilsDeTest(QString racine) : _racine(std::move(racine)) {}

    // Makes `nom` the current device; true when it is the device's first use (its preferences
    // are still to be set).
    bool passerA(const QString& nom)
    {
        const QString d = _racine + QStringLiteral("/appareils/") + nom;
        const bool nouveau = !QDir(d).exists();
        QDir().mkpath(d + QStringLiteral("/data"));
        QDir().mkpath(d + QStringLiteral("/config"));
        reinitialiserServices();
        qputenv("XDG_DATA_HOME", (d + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (d + QStringLiteral("/config")).toUtf8());
        _courant = nom;
        return nouveau;
    }
    const QString& courant() const { return _courant; }

private:
    QString _racine;
    QString _courant;
};
}
