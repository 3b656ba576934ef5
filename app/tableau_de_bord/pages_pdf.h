#pragma once
#include "services/pdf/ecriture_pdf.h"
#include "services/pdf/format_pdf.h"
#include <QPainter>
#include <functional>
#include <vector>

namespace zolt {

// A document whose pieces are placed from page to page: blocks kept whole, and table rows whose
// header row comes back at the top of each page the table continues on. The pages are counted
// before anything is drawn, so that a footer can say "page n of N".
class PagesPdf {
public:
    using Dessin = std::function<void(QPainter& p, const QRectF& zone)>;
    using Pied = std::function<void(QPainter& p, const QRectF& page, int numero, int total)>;

    // reserveBas: the height kept free at the bottom of each page for the footer.
    PagesPdf(const FormatPdf& format, double reserveBas = 0);

    void bloc(double hauteur, Dessin dessin, double espaceAvant = 0);
    void entete(double hauteur, Dessin dessin);   // starts a table
    void ligne(double hauteur, Dessin dessin);    // a row of the current table
    void finTableau();

    int pages() const;
    QByteArray construire(EcriturePdf& e, const Pied& pied = {}) const;

private:
    enum class Genre { Bloc, Entete, Ligne };
    struct Piece {
        Genre genre;
        double hauteur;
        double espaceAvant;
        Dessin dessin;
        int tableau;
    };
    struct Place {
        int piece;
        double y;
    };
    std::vector<std::vector<Place>> paginer() const;

    FormatPdf _format;
    double _reserveBas;
    std::vector<Piece> _pieces;
    int _tableau = -1;
    int _tableaux = 0;
};
}
