#pragma once
#include <QRectF>
#include <functional>

class QPainter;

namespace zolt {

// A page format in PDF points (1/72 inch): the page size and its four margins.
struct FormatPdf {
    static constexpr double ptParMm = 72.0 / 25.4;
    static constexpr double deuxCm = 20 * ptParMm;

    double largeur = 0;
    double hauteur = 0;
    double margeGauche = 0;
    double margeHaut = 0;
    double margeDroite = 0;
    double margeBas = 0;

    static FormatPdf points(double largeur, double hauteur, double marge = 0)
    {
        return {largeur, hauteur, marge, marge, marge, marge};
    }
    static FormatPdf millimetres(double largeurMm, double hauteurMm, double margeMm = 0)
    {
        return points(largeurMm * ptParMm, hauteurMm * ptParMm, margeMm * ptParMm);
    }
    // The ISO sizes with 2 cm margins, the default of page documents.
    static FormatPdf a4() { return millimetres(210, 297, 20); }
    static FormatPdf a5() { return millimetres(148, 210, 20); }
    static FormatPdf a3() { return millimetres(297, 420, 20); }
    static FormatPdf a4Paysage() { return millimetres(297, 210, 20); }
    // The same page with the same margin on every side.
    FormatPdf avecMarges(double margePt) const { return {largeur, hauteur, margePt, margePt, margePt, margePt}; }

    QRectF page() const { return {0, 0, largeur, hauteur}; }
    QRectF zoneUtile() const
    {
        return {margeGauche, margeHaut, largeur - margeGauche - margeDroite, hauteur - margeHaut - margeBas};
    }
    bool operator==(const FormatPdf&) const = default;
};

// Something drawn over (or under) a whole page, margins ignored: the receipt stamp, for one.
using CalquePdf = std::function<void(QPainter& peintre, const QRectF& page)>;
}
