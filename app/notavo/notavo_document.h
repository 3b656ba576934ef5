#pragma once
#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

namespace zolt {

// One page of the document: its picture (JPEG rendered from a PDF, PNG when that could not be
// re-encoded, or an imported picture's own bytes) and its width over its height. A page is
// replaced, never changed in place.
struct DocPage {
    QByteArray image;
    double ratio = 1.0;
};

// One element placed on a page. Places and sizes are fractions of the page's width (x, largeur)
// or height (y, hauteur, taille), from the page's top-left corner, so an element keeps its place
// at any display size.
struct Elem {
    QString type;   // "text" (a mention), "cover" (a mask), "sign" (any picture)
    int page = 0;
    double x = 0.1;
    double y = 0.12;
    double largeur = 0.28;
    double hauteur = 0.06;
    QString texte = QStringLiteral("Mention");
    double taille = 0.03;
    quint32 couleur = 0xFF000000;
    std::optional<QString> police;
    bool gras = false;
    bool italique = false;
    QByteArray image;
    QByteArray imageSource;   // an imported signature's bytes as picked, before any cleaning
    bool sansFond = false;
    double seuil = 200;
    double contraste = 1.0;

    static Elem mention(int page);
    static Elem masque(int page);
    static Elem signature(int page, const QByteArray& image);
    static Elem copieZone(int page, const QByteArray& image, double largeurZone);
};

// The document the editor works on: pages, every page's elements in drawing order, the current
// page and the selected element.
struct DocumentNotavo {
    QList<DocPage> pages;
    QList<Elem> elems;
    int page = 0;
    std::optional<int> sel;

    // Indices of the current page's elements, ascending.
    QList<int> elemsPage() const;
    const Elem* selection() const;
    Elem* selection();
    // Appends on the current page and selects it.
    void ajouter(Elem e);
    void supprimerSelection();
    void deplacer(int index, double dx, double dy);
    void redimensionner(int index, double dx, double dy);
    // Swaps the current page with its neighbour; false (nothing changes) past either end.
    bool deplacerPage(int delta);
    // False (nothing changes) when only one page is left.
    bool supprimerPage();
    // Replaces the current page by its quarter turn clockwise and moves its elements with it;
    // false, page unchanged, when its picture does not decode.
    bool pivoterPage();
    // The two halves of that turn: the page's picture turned (none when it does not decode),
    // which may run in a worker, then the page replaced by it and its elements moved with it.
    static std::optional<DocPage> pageTournee(const DocPage& page);
    void appliquerPivot(int index, DocPage tournee);
    // Replaces the pages by new ones and forgets every element.
    void remplacerPages(QList<DocPage> nouvelles);
};

// A picture's size point of a PDF page: how many pixels per point it is rendered at (about 2200
// pixels on its longer side, never under 2 nor over 5 pixels per point).
double echelleRendu(double largeurPoints, double hauteurPoints);

// The zone a drag selects over a picture shown at W x H, as fractions (left, top, right, bottom);
// none without a drag or a shown picture.
std::optional<QRectF> zoneGlissee(std::optional<QPointF> debut, std::optional<QPointF> fin, double W, double H);
// The zone's pixels of the picture, as PNG; empty when the picture does not decode.
QByteArray decouperZone(const QByteArray& image, const QRectF& zone);

// The picture with its light background made transparent: every pixel brighter than the
// threshold (after the contrast change) loses its alpha. Empty when it does not decode.
QByteArray traiterSignature(const QByteArray& octets, double seuil, double contraste);
}
