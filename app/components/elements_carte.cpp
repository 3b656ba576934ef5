/*
 * Draws a card face from its list of elements, on a painter or into an image. Measuring and
 * drawing text share one line-breaking routine, `disposer`, so a height computed while a face is
 * being composed agrees with the lines drawn later. `imageElements` wraps `dessinerElements` with
 * a scale, and the preview widget keeps that image, so that painting only stretches it.
 */
#include "components/elements_carte.h"
#include "services/pdf/codes_pdf.h"
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace zolt::cartes {

namespace {
// Text is measured on an image of 72 dots to the inch: a PDF writer at 72 dpi and the preview's
// image lay text out the same way.
QPaintDevice* mesure()
{
    static QImage image = [] {
        QImage i(4, 4, QImage::Format_ARGB32_Premultiplied);
        // 72 / 0.0254 is 2834.6, rounded to 2835 dots per metre, which Qt reports as 72 dots to
        // the inch.
        i.setDotsPerMeterX(qRound(72 / 0.0254));
        i.setDotsPerMeterY(qRound(72 / 0.0254));
        return i;
    }();
    return &image;
}

// The lines refer to the `QTextLayout` that made them, so this result must not outlive it. `reste`
// says that the line limit left some text out.
struct Disposition {
    QList<QTextLine> lignes;
    double hauteur = 0;
    bool reste = false;
};

Disposition disposer(QTextLayout& l, double largeur, int lignes, double interligne, Qt::Alignment a)
{
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    o.setAlignment(a);
    l.setTextOption(o);
    Disposition d;
    l.beginLayout();
    // The limit is tested before `createLine`, so no line is started that would not be kept.
    while (lignes <= 0 || d.lignes.size() < lignes) {
        QTextLine ligne = l.createLine();
        if (!ligne.isValid()) break;
        ligne.setLineWidth(largeur);
        ligne.setPosition(QPointF(0, d.hauteur));
        d.hauteur += ligne.height() + interligne;
        d.lignes << ligne;
    }
    l.endLayout();
    if (!d.lignes.isEmpty()) {
        // The gap goes between lines, not after the last: three lines of 12 with a gap of 2 add up
        // to 42, then give 40.
        d.hauteur -= interligne;
        const QTextLine& derniere = d.lignes.last();
        // If the last line starts at 8 and holds 7 of 20 characters, 15 < 20 and text is left
        // over.
        d.reste = derniere.textStart() + derniere.textLength() < l.text().size();
    }
    return d;
}

// `rond` wins over `rayon`, and the ellipse fills the zone, so it is a circle only in a square
// one.
QPainterPath forme(const ElementCarte& e)
{
    QPainterPath c;
    if (e.rond) c.addEllipse(e.zone);
    else if (e.rayon > 0) c.addRoundedRect(e.zone, e.rayon, e.rayon);
    else c.addRect(e.zone);
    return c;
}

void dessinerTexte(QPainter& p, const ElementCarte& e)
{
    if (e.texte.isEmpty() || e.zone.width() <= 0) return;
    // Laid out for the painter's own device, so the breaks match those of `hauteurTexte` only if
    // that device has 72 dots to the inch.
    QTextLayout l(e.texte, e.police, p.device());
    const Disposition d = disposer(l, e.zone.width(), e.lignes, e.interligne, e.alignement);
    p.setPen(e.couleur);
    for (int i = 0; i < d.lignes.size(); ++i) {
        const QTextLine& ligne = d.lignes.at(i);
        if (i == d.lignes.size() - 1 && d.reste && e.ellipse) {
            const QFontMetricsF m(e.police, p.device());
            // Takes all the text from the start of the last line, not just that line, so that it
            // overflows and gets its "…".
            const QString fin = m.elidedText(e.texte.mid(ligne.textStart()), Qt::ElideRight, e.zone.width());
            const double w = m.horizontalAdvance(fin);
            // The shortened text bypasses `QTextLine`, so its alignment is worked out by hand, and
            // its baseline is the line's top plus the ascent.
            double x = e.zone.x();
            if (e.alignement & Qt::AlignHCenter) x += (e.zone.width() - w) / 2;
            else if (e.alignement & Qt::AlignRight) x += e.zone.width() - w;
            p.setFont(e.police);
            p.drawText(QPointF(x, e.zone.y() + ligne.y() + ligne.ascent()), fin);
        } else {
            ligne.draw(&p, e.zone.topLeft());
        }
    }
}
}

double hauteurTexte(const QString& t, const QFont& police, double largeur, int lignes, double interligne)
{
    if (t.isEmpty() || largeur <= 0) return 0;
    QTextLayout l(t, police, mesure());
    return disposer(l, largeur, lignes, interligne, Qt::AlignLeft).hauteur;
}

double largeurTexte(const QString& t, const QFont& police) { return QFontMetricsF(police, mesure()).horizontalAdvance(t); }

void dessinerElements(QPainter& p, const FaceElements& face)
{
    const QRectF cadre(QPointF(0, 0), face.taille);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (face.rayonCoins > 0) {
        QPainterPath coins;
        coins.addRoundedRect(cadre, face.rayonCoins, face.rayonCoins);
        p.setClipPath(coins);
    } else {
        p.setClipRect(cadre);
    }
    for (const ElementCarte& e : face.elements) {
        p.save();
        // Intersecting keeps the face's rounded corners in force; replacing the clip would let the
        // element spill over them.
        if (!e.coupe.isEmpty()) p.setClipRect(e.coupe, Qt::IntersectClip);
        p.setOpacity(e.opacite);
        switch (e.sorte) {
        case ElementCarte::Sorte::Rectangle:
            if (e.couleur.isValid()) p.fillPath(forme(e), e.couleur);
            break;
        case ElementCarte::Sorte::Degrade: {
            QLinearGradient g(e.zone.bottomLeft(), e.zone.topLeft());
            g.setColorAt(0, e.couleur);
            g.setColorAt(1, e.couleurHaut);
            p.fillPath(forme(e), g);
            break;
        }
        case ElementCarte::Sorte::Image: {
            if (e.couleur.isValid()) p.fillPath(forme(e), e.couleur);
            // Leaves only the `switch`: the fill already drawn serves as background, and the
            // border below is still drawn.
            if (e.image.isNull() || e.image.width() <= 0 || e.image.height() <= 0) break;
            p.setClipPath(forme(e), Qt::IntersectClip);
            // The larger ratio makes the image cover the zone: 100 by 200 in a zone of 50 by 60
            // takes 0.5, becomes 50 by 100 and loses 20 at the top and bottom.
            const double echelle = qMax(e.zone.width() / e.image.width(), e.zone.height() / e.image.height());
            const QSizeF taille(e.image.width() * echelle, e.image.height() * echelle);
            p.drawImage(QRectF(e.zone.center() - QPointF(taille.width() / 2, taille.height() / 2), taille), e.image);
            break;
        }
        case ElementCarte::Sorte::Texte: dessinerTexte(p, e); break;
        case ElementCarte::Sorte::Qr:
            if (e.couleur.isValid()) p.fillPath(forme(e), e.couleur);
            CodesPdf::dessiner(p, e.zone, TypeCode::QrNiveauL, e.texte);
            break;
        }
        if (e.bordure.isValid() && e.epaisseur > 0 && e.sorte != ElementCarte::Sorte::Texte) {
            p.setOpacity(e.opacite);
            p.setPen(QPen(e.bordure, e.epaisseur));
            p.setBrush(Qt::NoBrush);
            // A stroke straddles its path, so the path moves in by half the thickness; the border
            // then stays inside the zone and is not cut by the image's clip.
            const double d = e.epaisseur / 2;
            ElementCarte interieur = e;
            interieur.zone = e.zone.adjusted(d, d, -d, -d);
            p.drawPath(forme(interieur));
        }
        p.restore();
    }
    p.restore();
}

QImage imageElements(const FaceElements& face, int largeurPixels)
{
    if (face.taille.width() <= 0 || largeurPixels <= 0) return {};
    const double echelle = largeurPixels / face.taille.width();
    QImage image(largeurPixels, qMax(1, int(std::ceil(face.taille.height() * echelle))), QImage::Format_ARGB32_Premultiplied);
    // The density stays at 72 whatever the width, so text is laid out in the face's units and only
    // the painter's scale enlarges it.
    image.setDotsPerMeterX(qRound(72 / 0.0254));
    image.setDotsPerMeterY(qRound(72 / 0.0254));
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(echelle, echelle);
    dessinerElements(p, face);
    return image;
}

ApercuElements::ApercuElements(int largeur, QWidget* parent) : QWidget(parent), _largeur(largeur)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ApercuElements::setFace(const FaceElements& face)
{
    _face = face;
    // Rendered in physical pixels to stay sharp: a width of 210 at a ratio of 1.5 gives 315
    // pixels.
    _image = imageElements(face, int(std::ceil(_largeur * devicePixelRatioF())));
    setFixedSize(sizeHint());
    update();
}

void ApercuElements::setImage(const QImage& image)
{
    // A face without elements, kept only for its size, from which `sizeHint` takes the
    // proportions.
    _face = FaceElements{image.size(), 0, {}};
    _image = image;
    setFixedSize(sizeHint());
    update();
}

QSize ApercuElements::sizeHint() const
{
    // Until a face is set, a default proportion applies: a width of 210 gives 132.4, rounded up to
    // 133.
    const double h = _face.taille.width() > 0 ? _largeur * _face.taille.height() / _face.taille.width() : _largeur * 153.0 / 242.6;
    return {_largeur, int(std::ceil(h))};
}

void ApercuElements::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), _image);
}
}
