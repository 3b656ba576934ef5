/*
 * Replaces the stored company logo in an order that keeps the old one until the new one is in
 * place: check the address, download, decode, write, then remove the others. Each refusal before
 * the removal is thrown as `ErreurLogo`, with the folder's logo untouched. `fichierLogo` is the
 * reading side and finds the file by its name alone.
 */
#include "services/logo_telechargement.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

namespace zolt {

namespace {
bool estNomDeLogo(const QString& nom)
{
    const QString n = nom.toLower();
    return n.startsWith(QLatin1String("logo.")) &&
           (n.endsWith(QLatin1String(".png")) || n.endsWith(QLatin1String(".jpg")) || n.endsWith(QLatin1String(".jpeg")));
}
}

QString fichierLogo(const QString& dossier)
{
    // Sorting by name makes the choice stable when several are present: logo.jpeg comes before
    // logo.jpg, and logo.jpg before logo.png.
    for (const QFileInfo& fi : QDir(dossier).entryInfoList(QDir::Files, QDir::Name)) {
        const QString n = fi.fileName().toLower();
        if (n == QLatin1String("logo.png") || n == QLatin1String("logo.jpg") || n == QLatin1String("logo.jpeg")) return fi.absoluteFilePath();
    }
    return {};
}

// The strings are taken by value because the coroutine uses them again after the download suspends
// it.
QCoro::Task<QString> telechargerLogo(QString dossier, QString adresse, std::chrono::milliseconds delai)
{
    Dossiers::assurer(dossier);
    adresse = adresse.trimmed();
    if (adresse.isEmpty()) co_return QString();
    const QUrl url(adresse);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw ErreurLogo(QStringLiteral("adresse invalide: ") + adresse);
    const ReponseApi r = co_await ApiHttp::getUnique(adresse, delai);
    if (!r.ok) throw ErreurLogo(r.erreur.isEmpty() ? QStringLiteral("serveur injoignable") : r.erreur);
    if (r.statutHttp != 200) throw ErreurLogo(QStringLiteral("Échec du téléchargement: ") + QString::number(r.statutHttp));
    if (QImage::fromData(r.corps).isNull()) throw ErreurLogo(QStringLiteral("le fichier reçu n'est pas une image"));
    const QString bas = adresse.toLower();
    // The ending comes from the address, not from the image received: ".../Photo.JPG" gives
    // logo.jpg, while ".../photo.jpg?v=2" gives logo.png.
    const QString nom = QStringLiteral("logo") + (bas.endsWith(QLatin1String(".jpg"))    ? QStringLiteral(".jpg")
                                                  : bas.endsWith(QLatin1String(".jpeg")) ? QStringLiteral(".jpeg")
                                                                                         : QStringLiteral(".png"));
    QSaveFile f(dossier + QLatin1Char('/') + nom);
    // QSaveFile writes beside the target and replaces it only at `commit`, so a failed or short
    // write leaves a logo of the same name as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(r.corps) != r.corps.size() || !f.commit()) throw ErreurLogo(f.errorString());
    // Only now do the other logos go, so that a reader always finds exactly one once this ends.
    for (const QFileInfo& fi : QDir(dossier).entryInfoList(QDir::Files)) {
        if (fi.fileName() == nom || !estNomDeLogo(fi.fileName())) continue;
        if (!QFile::remove(fi.absoluteFilePath())) journal(QStringLiteral("Erreur lors de la suppression du logo: ") + fi.fileName());
    }
    co_return f.fileName();
}
}
