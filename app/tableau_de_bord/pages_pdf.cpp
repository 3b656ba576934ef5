/*
 * Lays out pieces of known height on PDF pages and draws them. The piece methods only append to
 * _pieces, in reading order. paginer turns that list into page numbers and y positions without
 * drawing, and construire then paints from those positions. A header can be placed on several
 * pages, so its drawing function must bear being called more than once.
 */
#include "tableau_de_bord/pages_pdf.h"

namespace zolt {

PagesPdf::PagesPdf(const FormatPdf& format, double reserveBas) : _format(format), _reserveBas(reserveBas) {}

void PagesPdf::bloc(double hauteur, Dessin dessin, double espaceAvant)
{
    _tableau = -1;
    _pieces.push_back({Genre::Bloc, hauteur, espaceAvant, std::move(dessin), -1});
}

void PagesPdf::entete(double hauteur, Dessin dessin)
{
    _tableau = _tableaux++;
    _pieces.push_back({Genre::Entete, hauteur, 0, std::move(dessin), _tableau});
}

void PagesPdf::ligne(double hauteur, Dessin dessin) { _pieces.push_back({Genre::Ligne, hauteur, 0, std::move(dessin), _tableau}); }

void PagesPdf::finTableau() { _tableau = -1; }

std::vector<std::vector<PagesPdf::Place>> PagesPdf::paginer() const
{
    const QRectF zone = _format.zoneUtile();
    const double bas = zone.bottom() - _reserveBas;
    // There is at least one page, even when no piece was added.
    std::vector<std::vector<Place>> pages(1);
    double y = zone.top();
    int enteteCourant = -1;   // index of the header of the table being drawn
    auto nouvellePage = [&] {
        pages.emplace_back();
        y = zone.top();
    };
    for (int i = 0; i < int(_pieces.size()); ++i) {
        const Piece& p = _pieces[i];
        if (p.genre == Genre::Entete) {
            enteteCourant = i;
            // A header never ends a page alone: it needs room for its first row too.
            double suivante = 0;
            if (i + 1 < int(_pieces.size()) && _pieces[i + 1].genre == Genre::Ligne) suivante = _pieces[i + 1].hauteur;
            // With the limit at 100 and y at 75, a header of 10 and a first row of 20 reach 105,
            // so both move on. A piece too tall for any page still goes on an empty one, which
            // avoids blank pages.
            if (y + p.hauteur + suivante > bas && !pages.back().empty()) nouvellePage();
            pages.back().push_back({i, y});
            y += p.hauteur;
            continue;
        }
        if (p.genre == Genre::Bloc) enteteCourant = -1;
        // The space before a block is dropped at the top of a page.
        const double avant = pages.back().empty() ? 0 : p.espaceAvant;
        if (y + avant + p.hauteur > bas && !pages.back().empty()) {
            nouvellePage();
            if (p.genre == Genre::Ligne && enteteCourant >= 0) {
                pages.back().push_back({enteteCourant, y});
                y += _pieces[enteteCourant].hauteur;
            }
        } else {
            y += avant;
        }
        pages.back().push_back({i, y});
        y += p.hauteur;
    }
    return pages;
}

int PagesPdf::pages() const { return int(paginer().size()); }

QByteArray PagesPdf::construire(EcriturePdf& e, const Pied& pied) const
{
    const auto pages = paginer();
    const QRectF zone = _format.zoneUtile();
    const int total = int(pages.size());
    for (int n = 0; n < total; ++n) {
        QPainter& p = e.nouvellePage(_format);
        for (const Place& pl : pages[n]) {
            const Piece& piece = _pieces[pl.piece];
            // Saving the painter keeps one piece's pen, font or clipping from reaching the next.
            p.save();
            piece.dessin(p, QRectF(zone.left(), pl.y, zone.width(), piece.hauteur));
            p.restore();
        }
        if (pied) {
            p.save();
            pied(p, _format.page(), n + 1, total);
            p.restore();
        }
    }
    return e.finir();
}
}
