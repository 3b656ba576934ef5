/*
 * Holds the editor's document in memory and does its picture work with QImage, without any widget.
 * Elements name their page by index and the selection is an index into elems, so moving, removing
 * or replacing pages also renumbers or drops elements and clears the selection in the same call. A
 * turn is split in two: pageTournee works from its argument alone, then appliquerPivot changes the
 * document. The free functions that take encoded pictures answer empty bytes when decoding or
 * encoding fails.
 */
#include "notavo/notavo_document.h"
#include <QBuffer>
#include <QImage>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace zolt {
namespace {
double borner(double v, double bas, double haut) { return std::clamp(v, bas, haut); }

// Empty bytes mean the encoding failed; a quality of -1 leaves the choice to Qt.
QByteArray encoder(const QImage& image, const char* format, int qualite = -1)
{
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    if (!image.save(&tampon, format, qualite)) return {};
    return octets;
}
}

Elem Elem::mention(int page)
{
    Elem e;
    e.type = QStringLiteral("text");
    e.page = page;
    return e;
}

Elem Elem::masque(int page)
{
    Elem e;
    e.type = QStringLiteral("cover");
    e.page = page;
    e.x = 0.1;
    e.y = 0.3;
    e.largeur = 0.4;
    e.hauteur = 0.06;
    e.couleur = 0xFFFFFFFF;
    return e;
}

Elem Elem::signature(int page, const QByteArray& image)
{
    Elem e;
    e.type = QStringLiteral("sign");
    e.page = page;
    e.x = 0.55;
    e.y = 0.72;
    e.largeur = 0.3;
    e.image = image;
    return e;
}

Elem Elem::copieZone(int page, const QByteArray& image, double largeurZone)
{
    // Keeps the "sign" type, so the height follows from the picture's proportions when drawn. A
    // zone 0.02 wide is placed 0.08 wide.
    Elem e = signature(page, image);
    e.x = 0.2;
    e.y = 0.2;
    e.largeur = borner(largeurZone, 0.08, 0.8);
    return e;
}

QList<int> DocumentNotavo::elemsPage() const
{
    QList<int> r;
    for (int i = 0; i < elems.size(); ++i)
        if (elems[i].page == page) r << i;
    return r;
}

// The index is checked on every call, so a stale one past the end reads as no selection.
const Elem* DocumentNotavo::selection() const { return sel && *sel >= 0 && *sel < elems.size() ? &elems[*sel] : nullptr; }
Elem* DocumentNotavo::selection() { return sel && *sel >= 0 && *sel < elems.size() ? &elems[*sel] : nullptr; }

void DocumentNotavo::ajouter(Elem e)
{
    e.page = page;
    elems.append(std::move(e));
    sel = int(elems.size()) - 1;
}

void DocumentNotavo::supprimerSelection()
{
    if (!selection()) return;
    elems.removeAt(*sel);
    // Left in place, the index would now select the element that followed the removed one.
    sel.reset();
}

void DocumentNotavo::deplacer(int index, double dx, double dy)
{
    if (index < 0 || index >= elems.size()) return;
    Elem& e = elems[index];
    // The corner stops at 0.98 so that it stays on the page: 0.95 moved by 0.1 gives 0.98.
    e.x = borner(e.x + dx, 0, 0.98);
    e.y = borner(e.y + dy, 0, 0.98);
}

void DocumentNotavo::redimensionner(int index, double dx, double dy)
{
    if (index < 0 || index >= elems.size()) return;
    Elem& e = elems[index];
    e.largeur = borner(e.largeur + dx, 0.03, 1.0);
    // Only a cover is drawn with its stored height; a picture's height comes from its proportions.
    if (e.type == QLatin1String("cover")) e.hauteur = borner(e.hauteur + dy, 0.02, 1.0);
}

bool DocumentNotavo::deplacerPage(int delta)
{
    const int cible = page + delta;
    if (cible < 0 || cible >= pages.size()) return false;
    pages.swapItemsAt(page, cible);
    for (Elem& e : elems) {
        // The else keeps an element just sent to cible from being sent back: swapping pages 1 and
        // 2 turns 1 into 2 and 2 into 1 in one pass.
        if (e.page == page) e.page = cible;
        else if (e.page == cible) e.page = page;
    }
    page = cible;
    sel.reset();
    return true;
}

bool DocumentNotavo::supprimerPage()
{
    if (pages.size() < 2) return false;
    pages.removeAt(page);
    QList<Elem> restants;
    for (Elem& e : elems) {
        // Compares with the removed page's number, so this loop must run before page is clamped
        // below. Removing page 1 drops its elements and turns 3 into 2.
        if (e.page == page) continue;
        if (e.page > page) --e.page;
        restants.append(std::move(e));
    }
    elems = std::move(restants);
    // Removing the last of three pages (index 2) leaves index 1 current; otherwise the page that
    // followed takes the same index.
    page = std::min(page, int(pages.size()) - 1);
    sel.reset();
    return true;
}

bool DocumentNotavo::pivoterPage()
{
    if (page < 0 || page >= pages.size()) return false;
    std::optional<DocPage> tournee = pageTournee(pages[page]);
    if (!tournee) return false;
    appliquerPivot(page, std::move(*tournee));
    return true;
}

std::optional<DocPage> DocumentNotavo::pageTournee(const DocPage& page)
{
    const QImage image = QImage::fromData(page.image);
    if (image.isNull()) return std::nullopt;
    const QImage tournee = image.transformed(QTransform().rotate(90));
    // JPEG has no alpha channel, hence the opaque format first.
    const QByteArray jpeg = encoder(tournee.convertToFormat(QImage::Format_RGB32), "JPEG", 90);
    if (jpeg.isEmpty() || tournee.height() <= 0) return std::nullopt;
    return DocPage{jpeg, double(tournee.width()) / tournee.height()};
}

void DocumentNotavo::appliquerPivot(int index, DocPage tournee)
{
    if (index < 0 || index >= pages.size()) return;
    pages[index] = std::move(tournee);
    for (Elem& e : elems) {
        if (e.page != index) continue;
        // Both old values are read first because each new one depends on the other: a corner at
        // (0.1, 0.3) goes to (0.7, 0.1). A cover's two sizes swap as the axes do.
        const double x = e.x, y = e.y;
        e.x = borner(1 - y, 0, 0.98);
        e.y = borner(x, 0, 0.98);
        if (e.type == QLatin1String("cover")) std::swap(e.largeur, e.hauteur);
    }
}

void DocumentNotavo::remplacerPages(QList<DocPage> nouvelles)
{
    pages = std::move(nouvelles);
    elems.clear();
    page = 0;
    sel.reset();
}

double echelleRendu(double largeurPoints, double hauteurPoints)
{
    const double cote = std::max(largeurPoints, hauteurPoints);
    if (cote <= 0) return 2;
    // A longer side of 842 points gives about 2.61; 300 points would give 7.3 and is held at 5.
    return borner(2200.0 / cote, 2, 5);
}

std::optional<QRectF> zoneGlissee(std::optional<QPointF> debut, std::optional<QPointF> fin, double W, double H)
{
    if (!debut || !fin || W <= 0 || H <= 0) return std::nullopt;
    // Taking the smaller coordinate lets the drag run in any direction. With W = 200, a drag from
    // 150 to 50 gives left 50 and width 100, so 0.25 to 0.75.
    const double gauche = borner(std::min(debut->x(), fin->x()), 0, W - 1);
    const double haut = borner(std::min(debut->y(), fin->y()), 0, H - 1);
    const double largeur = borner(std::abs(debut->x() - fin->x()), 1, W - gauche);
    const double hauteur = borner(std::abs(debut->y() - fin->y()), 1, H - haut);
    return QRectF(QPointF(gauche / W, haut / H), QPointF((gauche + largeur) / W, (haut + hauteur) / H));
}

QByteArray decouperZone(const QByteArray& image, const QRectF& zone)
{
    const QImage page = QImage::fromData(image);
    if (page.isNull()) return {};
    const int Wp = page.width(), Hp = page.height();
    // The origin is clamped before the size, which then gets the room left: the cut has at least
    // one pixel and never leaves the picture.
    const int x0 = std::clamp(int(std::lround(zone.left() * Wp)), 0, Wp - 1);
    const int y0 = std::clamp(int(std::lround(zone.top() * Hp)), 0, Hp - 1);
    const int cw = std::clamp(int(std::lround(zone.width() * Wp)), 1, Wp - x0);
    const int ch = std::clamp(int(std::lround(zone.height() * Hp)), 1, Hp - y0);
    return encoder(page.copy(x0, y0, cw, ch), "PNG");
}

QByteArray traiterSignature(const QByteArray& octets, double seuil, double contraste)
{
    QImage image = QImage::fromData(octets);
    if (image.isNull()) return {};
    // Fixes the byte order to red, green, blue, alpha, which the p[0] to p[3] accesses below rely
    // on.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    const bool ajuster = contraste != 1.0;
    const double k = borner(contraste, 0, 2);
    const auto canal = [k](uchar c) {
        // Stretches the value around mid-grey: with k = 1.5, 100 becomes 86 and 200 becomes 236. A
        // contrast above 2 acts as 2.
        return uchar(std::lround(borner(0.5 + (c / 255.0 - 0.5) * k, 0, 1) * 255));
    };
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            if (ajuster) {
                p[0] = canal(p[0]);
                p[1] = canal(p[1]);
                p[2] = canal(p[2]);
            }
            const double L = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            // A pixel exactly at the threshold stays; the colour bytes are kept and only alpha
            // goes to 0.
            if (L > seuil) p[3] = 0;
        }
    }
    return encoder(image, "PNG");
}
}
