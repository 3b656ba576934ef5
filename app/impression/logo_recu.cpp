#include "impression/logo_recu.h"
#include "plateforme/dossiers.h"
#include <QFile>

namespace zolt {

QImage lireLogoRecu()
{
    for (const QString& dossier : {Dossiers::documents() + QStringLiteral("/img"), Dossiers::donnees() + QStringLiteral("/img")}) {
        for (const char* nom : {"logo.png", "logo.jpg", "logo.jpeg"}) {
            QFile f(dossier + QLatin1Char('/') + QLatin1String(nom));
            if (!f.exists() || !f.open(QIODevice::ReadOnly)) continue;
            QImage image;
            // A file that does not decode is passed over, like a missing one.
            if (image.loadFromData(f.readAll())) return image;
        }
    }
    return {};
}
}
