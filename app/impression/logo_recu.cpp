/*
 * Finds the logo image for receipts on disk, either by trying fixed names in two folders or
 * through fichierLogo() in the data folder, and answers a null image when nothing can be used.
 */
#include "impression/logo_recu.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/logo_telechargement.h"
#include <QFile>

namespace zolt {

QImage lireLogoRecu()
{
    // Folder outranks format: a logo.jpeg in the documents folder wins over a logo.png in the data
    // folder.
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

QImage lireLogoDonnees()
{
    const QString chemin = fichierLogo(Dossiers::donnees() + QStringLiteral("/img"));
    if (chemin.isEmpty()) return {};
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        journal(QStringLiteral("Erreur loadLogo: ") + f.errorString());
        return {};
    }
    // Bytes that do not decode give a null image with no journal line, unlike a file that will not
    // open.
    return QImage::fromData(f.readAll());
}
}
