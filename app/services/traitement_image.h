#pragma once
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>

namespace zolt {

// Picture operations shared by the photo, camera, crop and signature tools. Every function is
// pure on its values (no file, no widget, no display), so each one is checked on its own.
class TraitementImage {
public:
    // A picture decoded from its bytes, its format found from the content (a file's name plays
    // no part), with the orientation its EXIF data asks for, not yet applied.
    struct Decodee {
        QImage image;
        QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;
        QByteArray format;
        bool valide() const { return !image.isNull(); }
    };
    static Decodee decoder(const QByteArray& octets);

    // The picture turned as the orientation says (the EXIF orientations: mirrors and quarter turns).
    static QImage orienter(const QImage& image, QImageIOHandler::Transformations orientation);

    // Each target pixel takes the nearest source pixel: no smoothing.
    static QImage plusProcheVoisin(const QImage& image, const QSize& taille);

    // The size that keeps the proportions with one side fixed, the other rounded to the nearest
    // pixel (never below 1).
    static QSize tailleParLargeur(const QSize& source, int largeur);
    static QSize tailleParHauteur(const QSize& source, int hauteur);

    // An opaque JPEG (transparent parts laid on white) at that quality (0 to 100); a PNG.
    static QByteArray jpeg(const QImage& image, int qualite);
    static QByteArray png(const QImage& image);

    // Quarter turns clockwise (negative: anticlockwise).
    static QImage tourner(const QImage& image, int quartsDeTour);
    // The part of the picture inside the rectangle (clipped to the picture).
    static QImage recadrer(const QImage& image, const QRect& zone);

    // Contrast of the three colour channels: c (as a fraction of 255) becomes 0.5 + (c - 0.5) * k,
    // k limited to 0..2, c limited to 0..1; alpha is left alone.
    static QImage contraste(const QImage& image, double facteur);
    // Pixels whose luminance (0.299 R + 0.587 G + 0.114 B) is strictly above the threshold become
    // transparent; the others keep colour and alpha.
    static QImage fondTransparent(const QImage& image, int seuil);

    // A picture laid on white in 32-bit RGB (a transparent frame reads as black otherwise).
    static QImage surBlanc(const QImage& image);
};
}
