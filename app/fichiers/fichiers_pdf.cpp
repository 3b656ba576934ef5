/*
 * Reads a folder into a list of PDF entries, then searches that list in memory, so filtering never
 * touches the disk again. Failures travel as text in the result.
 */
#include "fichiers/fichiers_pdf.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace zolt {

QString EntreeFichier::nom() const
{
    // Both separators are accepted. With neither, the position is -1 and the whole path is
    // returned.
    const qsizetype barre = std::max(chemin.lastIndexOf(QLatin1Char('/')), chemin.lastIndexOf(QLatin1Char('\\')));
    return chemin.mid(barre + 1);
}

ListeFichiers listerFichiersPdf(const QString& dossier)
{
    ListeFichiers r;
    const QFileInfo infoDossier(dossier);
    // A missing folder gives an empty list without an error; one that exists but cannot be read
    // sets erreur.
    if (!infoDossier.exists()) return r;
    if (!infoDossier.isDir() || !infoDossier.isReadable()) {
        r.erreur = QStringLiteral("impossible de lire le dossier %1").arg(QDir::toNativeSeparators(dossier));
        return r;
    }
    // QDir's name filters ignore case on some systems: the extension is checked by hand, so a
    // name ending in ".PDF" stays out.
    const QFileInfoList infos = QDir(dossier).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    r.entrees.reserve(infos.size());
    for (const QFileInfo& f : infos) {
        const QString nom = f.fileName();
        const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
        if (point < 0 || QStringView(nom).mid(point) != QLatin1String(".pdf")) continue;
        r.entrees.append({f.filePath(), f.lastModified(), f.size()});
    }
    // The stable sort keeps files with equal dates in the order they were listed.
    std::stable_sort(r.entrees.begin(), r.entrees.end(),
                     [](const EntreeFichier& a, const EntreeFichier& b) { return a.modification > b.modification; });
    return r;
}

QList<EntreeFichier> filtrerFichiers(const QList<EntreeFichier>& toutes, const QString& texte)
{
    if (texte.isEmpty()) return toutes;
    // Both sides are lowered, so "FACT" finds "facture.pdf".
    const QString cherche = texte.toLower();
    QList<EntreeFichier> r;
    for (const EntreeFichier& e : toutes)
        if (e.nom().toLower().contains(cherche)) r.append(e);
    return r;
}

QString tailleEnKo(qint64 octets)
{
    return QString::number(double(octets) / 1024.0, 'f', 2) + QStringLiteral(" KB");
}
}
