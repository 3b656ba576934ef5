#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace demo {
class ServeurDemo;

// Published builds of the program and their packages, as the update script serves them.
namespace maj {
struct Publication {
    QString plateforme = QStringLiteral("linux");
    QString canal = QStringLiteral("stable");
    qint64 build = 0;
    QString version;
    QByteArray paquet;                 // served at the store's own download address
    std::optional<QString> url;        // none: the demo server's download address of the package
    std::optional<QString> sha256;     // none: the package's digest; empty: no digest published
    std::optional<qint64> taille;      // none: the package's length; 0: no size published
    QString notes;
    bool obligatoire = false;
    qint64 buildMin = 0;
    QString date;
};

// Publishes (or replaces) the build of that platform and channel.
void publier(ServeurDemo& s, const Publication& p);
void toutRetirer(ServeurDemo& s);
// The bytes of a small stand-in package for a build.
QByteArray paquetExemple(qint64 build, int taille = 4096);
// The address the demo server serves a package at.
QString adressePaquet(const ServeurDemo& s, const QString& plateforme, qint64 build);
}
}
