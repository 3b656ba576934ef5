#include "epargne_credit/photos_membres.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace zolt::photos_membres {

QString dossier()
{
    const QString d = Dossiers::donnees() + QStringLiteral("/images_membres");
    if (!QDir().mkpath(d)) journal(QStringLiteral("Erreur création dossier images: ") + d);
    return d;
}

QString chemin(const QString& nom)
{
    // Only a plain name addresses a file of the folder: a name with a folder part is refused.
    if (nom.isEmpty() || nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\')) || nom == QLatin1String("..")) return {};
    return dossier() + QLatin1Char('/') + nom;
}

QString _generateImageFileName(const QString& extension)
{
    const int hasard = QRandomGenerator::global()->bounded(1000000, 10000000);
    return Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('_') + QString::number(hasard) + QLatin1Char('.') + extension;
}

QString extensionDe(const QString& fichier)
{
    const QString nom = QFileInfo(fichier).fileName();
    const int point = nom.lastIndexOf(QLatin1Char('.'));
    const QString ext = point < 0 ? QString() : nom.mid(point + 1);
    return ext.isEmpty() ? QStringLiteral("jpg") : ext;
}

std::optional<QString> _saveNewImage(const QString& source)
{
    const QString nom = _generateImageFileName(extensionDe(source));
    if (!QFile::copy(source, chemin(nom))) {
        journal(QStringLiteral("Erreur copie photo: ") + source);
        return std::nullopt;
    }
    return nom;
}

bool _updateImage(const QString& source, const QString& nom)
{
    const QString cible = chemin(nom);
    if (cible.isEmpty()) return false;
    // The new picture is copied beside the old one first, so a failed copy leaves the old photo.
    const QString provisoire = cible + QStringLiteral(".nouveau");
    QFile::remove(provisoire);
    if (!QFile::copy(source, provisoire)) {
        journal(QStringLiteral("Erreur copie photo: ") + source);
        return false;
    }
    if (QFile::exists(cible) && !QFile::remove(cible)) {
        QFile::remove(provisoire);
        journal(QStringLiteral("Erreur suppression photo: ") + cible);
        return false;
    }
    return QFile::rename(provisoire, cible);
}

QPixmap disque(int taille, const std::function<void(QPainter&, const QPainterPath&)>& dessin)
{
    QPixmap p(taille, taille);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPainterPath rond;
    rond.addEllipse(0, 0, taille, taille);
    peintre.setClipPath(rond);
    dessin(peintre, rond);
    return p;
}

bool peindrePhoto(QPainter& p, const QPainterPath& rond, int taille, const QString& fichier, const QColor& fond)
{
    p.fillPath(rond, fond);
    const QImage image(fichier);
    if (image.isNull()) return false;
    p.drawImage(QRect(0, 0, taille, taille), image.scaled(taille, taille, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return true;
}

bool _deleteImageFile(const QString& nom)
{
    const QString f = chemin(nom);
    if (f.isEmpty() || !QFile::exists(f)) return true;
    if (QFile::remove(f)) return true;
    journal(QStringLiteral("Erreur suppression photo: ") + f);
    return false;
}
}
