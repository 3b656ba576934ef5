#pragma once
#include "services/pdf/codes_pdf.h"
#include "services/pdf/ecriture_pdf.h"
#include "services/pdf/format_pdf.h"
#include <QColor>
#include <QHash>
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
    // A table row whose table repeats its header: the header to draw first when this row
    // starts a page.
    virtual std::shared_ptr<BlocPdf> enteteARepeter() const { return nullptr; }
    // A table header or a title: moved to the next page with the block after it rather than
    // left alone at the bottom of a page.
    virtual bool gardeAvecSuivant() const { return false; }
    // A block that starts a new page unless it already stands at the top of one.
    virtual bool sautDePageAvant() const { return false; }
    // A block made of many (a table): hands its parts in order to `partie` and returns true, so
    // that a page document places them one by one (and never holds them all) instead of whole.
    virtual bool derouler(const EcriturePdf&, double, const std::function<void(std::shared_ptr<BlocPdf>)>&) const { return false; }
};

struct StyleTexte {
    double taille = 10;   // points
    bool gras = false;
    Qt::Alignment alignement = Qt::AlignLeft;
    QColor couleur = Qt::black;
    double interligne = 0;   // extra points between wrapped lines
    bool italique = false;
    int lignesMax = 0;       // wrapped lines kept at most (0: all)
};

// A frame, a tint or both around a column of blocks, which then stays whole on one page.
struct StyleCadre {
    QColor trait = Qt::black;   // invalid: no frame
    double epaisseur = 0.5;
    QColor fond;                // invalid: no tint
    double rayon = 0;           // rounded corners
    double marge = 6;           // space between the frame and the content
    double largeur = 0;         // 0: the whole width of the column; else that many points
    Qt::Alignment alignement = Qt::AlignLeft;
};

// A column of a table: its header text, its share of the width and how its cells align.
struct ColonneTableau {
    QString titre;
    double poids = 1;
    Qt::Alignment alignement = Qt::AlignLeft;
};

// The look of one body row that differs from the table's: a band, bold or coloured text.
struct StyleRangee {
    QColor fond;            // invalid: the table's
    bool gras = false;
    QColor couleur;         // invalid: the table's
    double taille = 0;      // 0: the table's
};

// The rows of a table read from where they are kept, each time the document walks them (for the
// widths of the columns, for the page count, for drawing): `ligne` takes each row in order. A
// table of any length then costs the memory of one row.
using SourceLignesPdf = std::function<void(const std::function<void(const QStringList&)>& ligne)>;

// A table whose header and rows are separate blocks, so that pages break between rows. A cell
// never loses text: the columns keep their shares of the width unless a word (a number, a code,
// a header) would not fit whole, when its column grows at the expense of the others' spare room;
// a word that cannot fit even so breaks across lines. Rows grow to their tallest cell.
struct TableauPdf {
    enum class Traits { Aucun, Cadre, Grille, Lignes };
    QList<ColonneTableau> colonnes;
    QList<QStringList> lignes;
    StyleTexte entete{9, true};
    StyleTexte corps{9};
    QColor fondEntete{0xe0, 0xe0, 0xe0};   // invalid: no band
    Traits traits = Traits::Cadre;         // Cadre: outer frame only; Lignes: a rule under each row
    double epaisseur = 0.5;
    QColor couleurTraits = Qt::black;
    double marge = 2;                      // inside each cell
    bool repeterEntete = false;            // header again at the top of each page the table continues on
    QColor fondAlterne;                    // valid: the 2nd, 4th... body rows on this tint, without rule
    double hauteurEntete = 0;              // minimum heights (points)
    double hauteurLigne = 0;
    QHash<int, StyleRangee> stylesLignes;  // by body row index
    SourceLignesPdf source;                // when set, the rows are read from it instead of `lignes`
};

// Where a table's cell was drawn: its page (from 0), its text box in points of that page and its
// text. Tests read them back against the words of the PDF.
struct CellulePdf {
    int page = 0;
    QRectF zone;
    QString texte;
};
// While set, every document the kit builds in memory hands its bytes and the cells of its tables
// to this observer (nothing is recorded otherwise). Returns the observer it replaces.
using ObservateurCellulesPdf = std::function<void(const QByteArray& pdf, const QList<CellulePdf>& cellules)>;
ObservateurCellulesPdf observerCellulesPdf(ObservateurCellulesPdf observateur);

struct PartieColonnes;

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
    // Label and value with a style each. Spread: the label at the left edge and the value at
    // the right edge; otherwise side by side from the left, the value wrapping in the rest.
    ColonnePdf& ligne(const QString& gauche, const QString& droite, const StyleTexte& styleGauche,
                      const StyleTexte& styleDroite, bool etale = true);
    ColonnePdf& cadre(const ColonnePdf& contenu, const StyleCadre& style = {});
    // Columns side by side, aligned at the top; each part keeps its fixed width (points) when
    // given, the others share the rest by weight.
    ColonnePdf& colonnes(const QList<PartieColonnes>& parties, double ecart = 0);
    ColonnePdf& tableau(const TableauPdf& tableau);
    // What follows starts on a new page.
    ColonnePdf& sautDePage();

    const std::vector<std::shared_ptr<BlocPdf>>& blocs() const { return _blocs; }
    double hauteur(const EcriturePdf& e, double largeur) const;
    // Draws the blocks one under the other from the top of the zone, each as wide as the zone.
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& zone) const;
    // Lays the blocks out on pages of the format and draws each page as soon as it is full;
    // `finir` closes each page (footer, overlay). With `compter` the pages are counted first (a
    // layout pass that draws nothing) and the count handed to `finir`. Returns the page count.
    int ecrirePages(EcriturePdf& e, const FormatPdf& format, bool compter,
                    const std::function<void(QPainter&, int page, int pages)>& finir) const;

protected:
    // The size actually drawn for a size asked; the receipt scales it by the merchant's setting.
    virtual double taillePolice(double taille) const { return taille; }
    std::vector<std::shared_ptr<BlocPdf>> _blocs;
};

// One of the columns laid side by side.
struct PartieColonnes {
    ColonnePdf contenu;
    double poids = 1;
    double largeur = 0;
};

// A receipt on a paper roll: one page as wide as the roll and as long as its content, or, with
// a page height set, pages of that height that continue one another.
class TicketPdf : public ColonnePdf {
public:
    explicit TicketPdf(double largeurPt, double margePt = 6);
    void setHauteurPage(double hauteurPt) { _hauteurPage = hauteurPt; }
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
    double _hauteurPage = 0;
    std::function<double(double)> _echelle;
    CalquePdf _calque;
};

// A page document (A4 by default): blocks flow from page to page; a block never splits (tables
// are one block per row), a block taller than a page is drawn alone on its page and clipped.
class DocumentPdf : public ColonnePdf {
public:
    explicit DocumentPdf(const FormatPdf& format = FormatPdf::a4());
    void setCalque(CalquePdf calque) { _calque = std::move(calque); }
    // Texts at the bottom of each page: {page} and {pages} are replaced.
    void setPiedDePage(const QString& modele, double taille = 8) { _pied = modele, _taillePied = taille; }
    QByteArray construire(const QString& titre = {}) const;
    // The same document written to a device as its pages come (a file: a long report is never
    // held whole in memory). A QSaveFile's commit then says whether every write went through.
    void ecrire(QIODevice& sortie, const QString& titre = {}) const;

private:
    FormatPdf _format;
    CalquePdf _calque;
    QString _pied;
    double _taillePied = 8;
};
}
