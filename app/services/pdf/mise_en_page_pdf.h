#pragma once
#include "services/pdf/codes_pdf.h"
#include "services/pdf/ecriture_pdf.h"
#include "services/pdf/format_pdf.h"
#include <QColor>
#include <QImage>
#include <functional>
#include <memory>
#include <vector>

namespace zolt {

// One piece of a laid-out document: it knows its height for a width, then draws itself in a
// zone of that width.
class BlocPdf {
public:
    virtual ~BlocPdf() = default;
    virtual double hauteur(const EcriturePdf& e, double largeur) const = 0;
    virtual void dessiner(EcriturePdf& e, QPainter& p, const QRectF& zone) const = 0;
};

struct StyleTexte {
    double taille = 10;   // points
    bool gras = false;
    Qt::Alignment alignement = Qt::AlignLeft;
    QColor couleur = Qt::black;
    double interligne = 0;   // extra points between wrapped lines
};

// A column of blocks, shared by the roll receipt and the page document.
class ColonnePdf {
public:
    // Text that wraps at word boundaries.
    ColonnePdf& texte(const QString& texte, const StyleTexte& style = {});
    // A row with a label at the left and a value at the right (the label wraps when long).
    ColonnePdf& ligne(const QString& gauche, const QString& droite, const StyleTexte& style = {});
    // A horizontal rule with some space above and below.
    ColonnePdf& separateur(double epaisseur = 0.5, double espace = 3, bool pointille = false);
    ColonnePdf& espace(double hauteur);
    // An image scaled down to fit the box (aspect kept), aligned in the column.
    ColonnePdf& image(const QImage& image, double largeurMax, double hauteurMax, Qt::Alignment alignement = Qt::AlignHCenter);
    // A code drawn from libzint: bars in a box of that width and height, the human-readable
    // text under it (barcodes) when texteSous is not empty. Data that cannot be encoded is
    // written as text instead, so nothing is silently lost.
    ColonnePdf& code(TypeCode type, const QString& donnees, double largeur, double hauteur,
                     const QString& texteSous = {}, double tailleTexte = 8, Qt::Alignment alignement = Qt::AlignHCenter);
    ColonnePdf& bloc(std::shared_ptr<BlocPdf> bloc);

    const std::vector<std::shared_ptr<BlocPdf>>& blocs() const { return _blocs; }
    double hauteur(const EcriturePdf& e, double largeur) const;
    // Draws the blocks one under the other from the top of the zone, each as wide as the zone.
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& zone) const;

protected:
    // The size actually drawn for a size asked; the receipt scales it by the merchant's setting.
    virtual double taillePolice(double taille) const { return taille; }
    std::vector<std::shared_ptr<BlocPdf>> _blocs;
};

// A receipt on a paper roll: one page as wide as the roll and as long as its content.
class TicketPdf : public ColonnePdf {
public:
    explicit TicketPdf(double largeurPt, double margePt = 6);
    double largeur() const { return _largeur; }
    double marge() const { return _marge; }
    void setCalque(CalquePdf calque) { _calque = std::move(calque); }
    // Every font size of the receipt goes through this rule (the merchant's receipt font).
    void setEchellePolices(std::function<double(double)> echelle) { _echelle = std::move(echelle); }

    FormatPdf format(const EcriturePdf& e) const;
    QByteArray construire(const QString& titre = {}) const;

protected:
    double taillePolice(double taille) const override;

private:
    double _largeur;
    double _marge;
    std::function<double(double)> _echelle;
    CalquePdf _calque;
};

// A page document (A4 by default): blocks flow from page to page; a block never splits, a
// block taller than a page is drawn alone on its page and clipped.
class DocumentPdf : public ColonnePdf {
public:
    explicit DocumentPdf(const FormatPdf& format = FormatPdf::a4());
    void setCalque(CalquePdf calque) { _calque = std::move(calque); }
    // Texts at the bottom of each page: {page} and {pages} are replaced.
    void setPiedDePage(const QString& modele, double taille = 8) { _pied = modele, _taillePied = taille; }
    QByteArray construire(const QString& titre = {}) const;

private:
    FormatPdf _format;
    CalquePdf _calque;
    QString _pied;
    double _taillePied = 8;
};
}
