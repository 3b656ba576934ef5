/*
 * Decodes, transforms and encodes pictures held in memory, with no state kept between calls. Bytes
 * enter through the decoder, which reports the orientation apart from the pixels, so the caller
 * applies it as a second step. The transformations return a new or shared image and leave their
 * argument unchanged, and a null picture passes through as an empty result instead of an error.
 * Per-pixel work is done on 32-bit rows, and both encoders end in one common writer.
 */
#include "services/traitement_image.h"
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zolt {

TraitementImage::Decodee TraitementImage::decoder(const QByteArray& octets)
{
    Decodee d;
    if (octets.isEmpty()) return d;
    QBuffer tampon;
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    // No format given: the reader recognises the bytes themselves.
    QImageReader lecteur(&tampon);
    lecteur.setDecideFormatFromContent(true);
    lecteur.setAutoTransform(false);
    // Format and orientation are asked of the reader before the pixels are read. With the
    // automatic transform off, the pixels come as stored, so applying the orientation afterwards
    // does not turn the picture twice.
    d.format = lecteur.format();
    d.orientation = lecteur.transformation();
    d.image = lecteur.read();
    if (d.image.isNull()) d.orientation = QImageIOHandler::TransformationNone;
    return d;
}

QImage TraitementImage::orienter(const QImage& image, QImageIOHandler::Transformations orientation)
{
    if (image.isNull() || orientation == QImageIOHandler::TransformationNone) return image;
    // EXIF's mirrors come before its quarter turn; both mirrors and a turn make a turn the other way.
    if (orientation == QImageIOHandler::TransformationRotate270) return tourner(image, -1);
    QImage r = image.mirrored(orientation.testFlag(QImageIOHandler::TransformationMirror),
                              orientation.testFlag(QImageIOHandler::TransformationFlip));
    // The turn acts on the picture already mirrored. With a single mirror and a turn, swapping the
    // two steps would give a different picture.
    if (orientation.testFlag(QImageIOHandler::TransformationRotate90)) r = tourner(r, 1);
    return r;
}

QImage TraitementImage::plusProcheVoisin(const QImage& image, const QSize& taille)
{
    if (image.isNull() || taille.isEmpty()) return {};
    // Both formats store one QRgb per pixel, which the row casts below rely on.
    const QImage source = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QImage cible(taille, source.format());
    const int sl = source.width(), sh = source.height(), tl = taille.width(), th = taille.height();
    std::vector<int> colonnes(static_cast<size_t>(tl));
    // Maps the centre of each target pixel to a source column, computed once for all rows. From 4
    // columns to 2, x = 0 gives 4 / 4 = 1 and x = 1 gives 12 / 4 = 3.
    for (int x = 0; x < tl; ++x) colonnes[size_t(x)] = std::min(sl - 1, int((qint64(2 * x + 1) * sl) / (2 * tl)));
    for (int y = 0; y < th; ++y) {
        const int sy = std::min(sh - 1, int((qint64(2 * y + 1) * sh) / (2 * th)));
        const auto* ligneSource = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        auto* ligneCible = reinterpret_cast<QRgb*>(cible.scanLine(y));
        for (int x = 0; x < tl; ++x) ligneCible[x] = ligneSource[colonnes[size_t(x)]];
    }
    return cible;
}

QSize TraitementImage::tailleParLargeur(const QSize& source, int largeur)
{
    if (source.isEmpty() || largeur <= 0) return {};
    // A 400 x 300 source at width 200 gives height 150. A 1000 x 1 source at width 100 rounds to 0
    // and is raised to 1, so the size is not empty.
    return {largeur, std::max(1, int(std::lround(double(source.height()) * largeur / source.width())))};
}

QSize TraitementImage::tailleParHauteur(const QSize& source, int hauteur)
{
    if (source.isEmpty() || hauteur <= 0) return {};
    return {std::max(1, int(std::lround(double(source.width()) * hauteur / source.height()))), hauteur};
}

QImage TraitementImage::surBlanc(const QImage& image)
{
    if (image.isNull()) return {};
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage blanc(image.size(), QImage::Format_RGB32);
    blanc.fill(Qt::white);
    QPainter p(&blanc);
    p.drawImage(0, 0, image);
    p.end();
    return blanc;
}

namespace {
QByteArray encoderTraitementImage(const QImage& image, const char* format, int qualite)
{
    if (image.isNull()) return {};
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter ecrivain(&tampon, format);
    // A negative quality leaves the writer's default, which is how the PNG encoder calls this.
    if (qualite >= 0) ecrivain.setQuality(std::clamp(qualite, 0, 100));
    if (!ecrivain.write(image)) return {};
    return octets;
}
}

QByteArray TraitementImage::jpeg(const QImage& image, int qualite) { return encoderTraitementImage(surBlanc(image), "jpeg", qualite); }

QByteArray TraitementImage::png(const QImage& image) { return encoderTraitementImage(image, "png", -1); }

QImage TraitementImage::tourner(const QImage& image, int quartsDeTour)
{
    // Brings any count into 0..3: -1 becomes 3, a turn of 270 degrees clockwise, and 5 becomes 1.
    const int q = ((quartsDeTour % 4) + 4) % 4;
    if (image.isNull() || q == 0) return image;
    return image.transformed(QTransform().rotate(90.0 * q));
}

QImage TraitementImage::recadrer(const QImage& image, const QRect& zone)
{
    const QRect dedans = zone.intersected(image.rect());
    if (image.isNull() || dedans.isEmpty()) return {};
    return image.copy(dedans);
}

QImage TraitementImage::contraste(const QImage& image, double facteur)
{
    if (image.isNull()) return {};
    const double k = std::clamp(facteur, 0.0, 2.0);
    // One entry for each channel value. A factor of 0 sends them all to 128 (127.5 rounded); a
    // factor of 2 sends 50 to 0 and 200 to 255.
    int table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = int(std::lround(std::clamp(0.5 + (c / 255.0 - 0.5) * k, 0.0, 1.0) * 255.0));
    // In this format the colours are not multiplied by alpha, so the table applies to them
    // directly.
    QImage r = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < r.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(r.scanLine(y));
        for (int x = 0; x < r.width(); ++x) {
            const QRgb p = ligne[x];
            ligne[x] = qRgba(table[qRed(p)], table[qGreen(p)], table[qBlue(p)], qAlpha(p));
        }
    }
    return r;
}

QImage TraitementImage::fondTransparent(const QImage& image, int seuil)
{
    if (image.isNull()) return {};
    QImage r = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < r.height(); ++y) {
        auto* ligne = reinterpret_cast<QRgb*>(r.scanLine(y));
        for (int x = 0; x < r.width(); ++x) {
            const QRgb p = ligne[x];
            // In thousandths, so that a grey exactly at the threshold stays opaque (no rounding).
            const int luminance = 299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p);
            // The weights add up to 1000, so a grey of 201 gives 201000 and is cleared at a
            // threshold of 200. Colour is kept under the zero alpha.
            if (luminance > seuil * 1000) ligne[x] = qRgba(qRed(p), qGreen(p), qBlue(p), 0);
        }
    }
    return r;
}
}
