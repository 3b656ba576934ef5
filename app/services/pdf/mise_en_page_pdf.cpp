/*
 * Builds documents as stacks of blocks (text, images, codes, frames, columns, tables), then
 * measures, paginates and paints them into a PDF. The ColonnePdf methods append blocks; construire
 * or ecrire opens an EcriturePdf and calls ecrirePages, where a Paginateur gives each block its
 * page and rectangle before it is drawn. Blocks are measured for a width and later drawn at that
 * width, so hauteur and dessiner must agree on sizes and line breaks. Table rows share one
 * EtatTableau, which caches the column widths. A table's source is walked several times and must
 * give the same rows in the same order each time.
 */
#include "services/pdf/mise_en_page_pdf.h"
#include <QIODevice>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <optional>
#include <utility>

namespace zolt {
namespace {

// A large finite height for measuring wrapped text: the width alone decides the line breaks.
constexpr double infini = 1e7;

// Measuring and drawing both take their font from here; a font built differently in one of them
// would give heights that don't match the painted lines.
QFont policeDe(const EcriturePdf& e, const StyleTexte& s)
{
    QFont f = e.police(s.taille, s.gras);
    if (s.italique) f.setItalic(true);
    return f;
}

// Height of the text wrapped at this width, capped at lignesMax lines when that is set: five lines
// spaced 12 apart with lignesMax 2 give 24, not 60. The extra leading is not counted here;
// BlocTexte adds it.
double hauteurTexte(const EcriturePdf& e, const QString& texte, const StyleTexte& s, double largeur)
{
    // An empty text takes no room at all, not even one line, so an empty side of a BlocLigne adds
    // nothing to its height.
    if (texte.isEmpty()) return 0;
    const QFontMetricsF m = e.mesures(policeDe(e, s));
    // The width is held to at least 1, since a narrow column less its margins can come out at zero
    // or below.
    const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1.0, largeur), infini),
                                    int(s.alignement | Qt::TextWordWrap), texte);
    if (s.lignesMax > 0) return std::min(r.height(), s.lignesMax * m.lineSpacing());
    return r.height();
}

// Draws into a zone whose height came from hauteurTexte or a block's hauteur. The painter is saved
// and restored, so font, pen and clip don't reach the next block.
void dessinerTexte(EcriturePdf& e, QPainter& p, const QRectF& zone, const QString& texte, const StyleTexte& s)
{
    if (texte.isEmpty()) return;
    p.save();
    p.setFont(policeDe(e, s));
    p.setPen(s.couleur);
    // drawText paints past the bottom of its rectangle, so with a line limit the clip is what
    // hides the lines beyond it. IntersectClip keeps the page clip set by ecrirePages in force as
    // well.
    if (s.lignesMax > 0) p.setClipRect(zone, Qt::IntersectClip);
    if (s.interligne <= 0) {
        p.drawText(zone, int(s.alignement | Qt::TextWordWrap | Qt::AlignTop), texte);
    } else {
        // Extra leading: lay the lines out one by one.
        QTextLayout layout(texte, p.font(), p.device());
        QTextOption o(s.alignement);
        o.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(o);
        layout.beginLayout();
        double y = 0;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            // The width has to be set before height() is read, because it decides which words the
            // line takes.
            l.setLineWidth(zone.width());
            l.setPosition(QPointF(0, y));
            y += l.height() + s.interligne;
        }
        layout.endLayout();
        layout.draw(&p, zone.topLeft());
    }
    p.restore();
}

// A paragraph, with optional extra leading between its lines.
class BlocTexte : public BlocPdf {
public:
    BlocTexte(QString t, StyleTexte s) : _t(std::move(t)), _s(std::move(s)) {}
    double hauteur(const EcriturePdf& e, double l) const override
    {
        // Without extra leading, the measured height is already the drawn one.
        if (_s.interligne <= 0) return hauteurTexte(e, _t, _s, l);
        // The lines of plain wrapping, each followed by the extra leading.
        StyleTexte sansInterligne = _s;
        sansInterligne.interligne = 0;
        const double simple = hauteurTexte(e, _t, sansInterligne, l);
        const QFontMetricsF m = e.mesures(policeDe(e, _s));
        // The number of lines is recovered from the height, rounded because the division is not
        // exact; at least one, so that the count of gaps below is not negative.
        const int lignes = std::max(1, int(std::lround(simple / m.lineSpacing())));
        // n lines have n - 1 gaps: a height of 36 with a spacing of 12 is 3 lines, and a leading
        // of 2 gives 36 + 2 * 2 = 40.
        return simple + (lignes - 1) * _s.interligne;
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override { dessinerTexte(e, p, z, _t, _s); }

private:
    QString _t;
    StyleTexte _s;
};

// A label and a value on the same row, each wrapped in its own width; the row is as high as the
// taller of the two.
class BlocLigne : public BlocPdf {
public:
    BlocLigne(QString g, QString d, StyleTexte sg, StyleTexte sd, bool etale)
        : _g(std::move(g)), _d(std::move(d)), _sg(std::move(sg)), _sd(std::move(sd)), _etale(etale)
    {
        // The alignment in the styles given is overwritten: the label stands at the left, and the
        // value at the right only when the two are spread.
        _sg.alignement = Qt::AlignLeft;
        _sd.alignement = _etale ? Qt::AlignRight : Qt::AlignLeft;
    }
    // Spread: the value keeps its width (at most 60 %) at the right. Side by side: the label
    // keeps its width (at most half) and the value takes the rest.
    QPair<double, double> largeurs(const EcriturePdf& e, double l) const
    {
        // Spread over 200 with a value 49 wide: the value gets 50, the label 200 - 50 - 4 = 146.
        // The extra point keeps a value of exactly its measured width from wrapping through
        // rounding, and the 4 points are the gap between the two.
        if (_etale) {
            // Without a value, the label has the whole width and no gap is taken off.
            if (_d.isEmpty()) return {l, 0};
            const double ld = std::min(l * 0.6, e.mesures(policeDe(e, _sd)).horizontalAdvance(_d) + 1);
            return {l - ld - 4, ld};
        }
        // Side by side the roles are swapped: over 200, a label 49 wide gets 50 and the value the
        // other 146. Without a label the value has the whole width.
        if (_g.isEmpty()) return {0, l};
        const double lg = std::min(l * 0.5, e.mesures(policeDe(e, _sg)).horizontalAdvance(_g) + 1);
        return {lg, l - lg - 4};
    }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        // The split is computed from the width in both hauteur and dessiner, so the two wrap the
        // texts alike.
        const auto [lg, ld] = largeurs(e, l);
        return std::max(hauteurTexte(e, _g, _sg, lg), hauteurTexte(e, _d, _sd, ld));
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        const auto [lg, ld] = largeurs(e, z.width());
        dessinerTexte(e, p, QRectF(z.x(), z.y(), lg, z.height()), _g, _sg);
        // Placed from the right edge, which leaves the 4 point gap between label and value without
        // adding it here.
        dessinerTexte(e, p, QRectF(z.right() - ld, z.y(), ld, z.height()), _d, _sd);
    }

private:
    QString _g, _d;
    StyleTexte _sg, _sd;
    bool _etale;
};

// A horizontal rule with the same blank space above and below it.
class BlocSeparateur : public BlocPdf {
public:
    BlocSeparateur(double ep, double esp, bool pointille) : _ep(ep), _esp(esp), _pointille(pointille) {}
    // A rule 1 thick with 3 of space takes 1 + 2 * 3 = 7 points.
    double hauteur(const EcriturePdf&, double) const override { return _ep + 2 * _esp; }
    void dessiner(EcriturePdf&, QPainter& p, const QRectF& z) const override
    {
        p.save();
        QPen pen(Qt::black, _ep);
        if (_pointille) pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        // The pen spreads half its thickness to each side of the line, hence the half thickness:
        // in the 7 point example the line runs at 3.5 and covers 3 to 4.
        const double y = z.y() + _esp + _ep / 2;
        p.drawLine(QPointF(z.left(), y), QPointF(z.right(), y));
        p.restore();
    }

private:
    double _ep, _esp;
    bool _pointille;
};

// Blank vertical space: it takes part in the stacking and paints nothing.
class BlocEspace : public BlocPdf {
public:
    explicit BlocEspace(double h) : _h(h) {}
    double hauteur(const EcriturePdf&, double) const override { return _h; }
    void dessiner(EcriturePdf&, QPainter&, const QRectF&) const override {}

private:
    double _h;
};

// Places a box of the given size at the top of the zone, at the left, centre or right. A box 80
// wide in a zone of 200 starts at 0, 60 or 120. Vertical flags are ignored, since the height of a
// zone comes from the block itself.
QRectF aligner(const QRectF& zone, QSizeF taille, Qt::Alignment a)
{
    double x = zone.x();
    if (a & Qt::AlignHCenter) x = zone.x() + (zone.width() - taille.width()) / 2;
    else if (a & Qt::AlignRight) x = zone.right() - taille.width();
    return QRectF(QPointF(x, zone.y()), taille);
}

// An image fitted into a box without distortion; a null image takes no height and draws nothing.
class BlocImage : public BlocPdf {
public:
    BlocImage(QImage i, double lm, double hm, Qt::Alignment a) : _i(std::move(i)), _lm(lm), _hm(hm), _a(a) {}
    QSizeF taille(double l) const
    {
        if (_i.isNull()) return {};
        // The box is the maximum size, narrowed to the width at hand. 400 x 200 pixels in a box of
        // 100 x 80 become 100 x 50, and a smaller image is enlarged to the box in the same way.
        return QSizeF(_i.size()).scaled(QSizeF(std::min(_lm, l), _hm), Qt::KeepAspectRatio);
    }
    double hauteur(const EcriturePdf&, double l) const override { return taille(l).height(); }
    void dessiner(EcriturePdf&, QPainter& p, const QRectF& z) const override
    {
        if (_i.isNull()) return;
        p.drawImage(aligner(z, taille(z.width()), _a), _i);
    }

private:
    QImage _i;
    double _lm, _hm;
    Qt::Alignment _a;
};

// A QR code or another code with an optional text below it. When the data cannot be encoded, the
// data itself is printed as text, and both hauteur and dessiner follow that case.
class BlocCode : public BlocPdf {
public:
    BlocCode(TypeCode t, QString d, double l, double h, QString sous, StyleTexte s)
        : _t(t), _d(std::move(d)), _l(l), _h(h), _sous(std::move(sous)), _s(std::move(s))
    {
        // Encoded once, here: hauteur and dessiner are called repeatedly and must agree on whether
        // there is a code.
        _code = CodesPdf::vectoriser(_t, _d);
    }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        StyleTexte s = _s;
        // The alignment in _s places the code in the zone; the text is centred whatever that
        // alignment is, so a copy of the style is changed.
        s.alignement = Qt::AlignHCenter;
        if (!_code) return hauteurTexte(e, _d, s, l);
        const double texte = _sous.isEmpty() ? 0 : hauteurTexte(e, _sous, s, std::min(_l, l)) + 1;
        // A QR code is square, its side the smallest of the asked width, the asked height and the
        // room: 100 x 80 in a column of 60 gives 60. Another type keeps its height and only its
        // width shrinks. The 1 added to the text above is the gap under the code.
        return (_t == TypeCode::Qr ? std::min(_l, std::min(_h, l)) : _h) + texte;
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        StyleTexte s = _s;
        s.alignement = Qt::AlignHCenter;
        if (!_code) {
            dessinerTexte(e, p, z, _d, s);
            return;
        }
        const double l = std::min(_l, z.width());
        const double h = _t == TypeCode::Qr ? std::min(l, _h) : _h;
        // The same sizes as in hauteur, so what remains of the zone below the box is the room
        // counted for the text.
        const QRectF boite = aligner(z, QSizeF(_t == TypeCode::Qr ? h : l, h), _s.alignement);
        CodesPdf::dessiner(p, boite, *_code, _t == TypeCode::Qr);
        if (!_sous.isEmpty())
            dessinerTexte(e, p, QRectF(boite.x(), boite.bottom() + 1, boite.width(), z.bottom() - boite.bottom()), _sous, s);
    }

private:
    TypeCode _t;
    QString _d;
    double _l, _h;
    QString _sous;
    StyleTexte _s;
    std::optional<CodeVectoriel> _code;
};

// A column inside a frame with a border, a background or neither. It is measured and drawn as one
// block, so its content is not split across pages.
class BlocCadre : public BlocPdf {
public:
    BlocCadre(ColonnePdf c, StyleCadre s) : _c(std::move(c)), _s(std::move(s)) {}
    // A width of 0 or less means the full width; a set width is cut to the room at hand.
    double largeurCadre(double l) const { return _s.largeur > 0 ? std::min(_s.largeur, l) : l; }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        // The content is measured inside the padding: a frame of 120 with a margin of 6 gives it
        // 108, and 12 is added back to its height. dessiner shrinks the rectangle by the same
        // margin.
        return _c.hauteur(e, largeurCadre(l) - 2 * _s.marge) + 2 * _s.marge;
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        const QRectF r = aligner(z, QSizeF(largeurCadre(z.width()), z.height()), _s.alignement);
        p.save();
        // The border is drawn on the middle of its line, so the rectangle is moved in by half the
        // thickness; a border of 2 then stays wholly inside the height measured. Without a border
        // the background fills the whole rectangle.
        const double demi = _s.trait.isValid() ? _s.epaisseur / 2 : 0;
        const QRectF bord = r.adjusted(demi, demi, -demi, -demi);
        p.setPen(_s.trait.isValid() ? QPen(_s.trait, _s.epaisseur) : QPen(Qt::NoPen));
        p.setBrush(_s.fond.isValid() ? QBrush(_s.fond) : QBrush(Qt::NoBrush));
        if (_s.trait.isValid() || _s.fond.isValid()) {
            if (_s.rayon > 0) p.drawRoundedRect(bord, _s.rayon, _s.rayon);
            else p.drawRect(bord);
        }
        // Restored before the content is drawn, or the blocks inside would start with the frame's
        // pen and brush.
        p.restore();
        _c.dessiner(e, p, r.adjusted(_s.marge, _s.marge, -_s.marge, -_s.marge));
    }

private:
    ColonnePdf _c;
    StyleCadre _s;
};

// Columns side by side, drawn from the same top edge; the block is as high as its highest column.
class BlocColonnes : public BlocPdf {
public:
    BlocColonnes(QList<PartieColonnes> p, double ecart) : _p(std::move(p)), _ecart(ecart) {}
    QList<double> largeurs(double l) const
    {
        // Fixed widths and the gaps come off first, and the weights share the rest. Over 200 with
        // a gap of 10, a column fixed at 40 and weights 1 and 3: 200 - 20 - 40 = 140, so 35 and
        // 105.
        double fixe = _ecart * std::max<qsizetype>(0, _p.size() - 1), poids = 0;
        for (const auto& x : _p) {
            if (x.largeur > 0) fixe += x.largeur;
            else poids += x.poids;
        }
        // When the fixed widths and gaps already fill the line, the weighted columns get 0 rather
        // than a negative width.
        const double reste = std::max(0.0, l - fixe);
        QList<double> r;
        for (const auto& x : _p) r << (x.largeur > 0 ? x.largeur : (poids > 0 ? reste * x.poids / poids : 0));
        return r;
    }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        const QList<double> ls = largeurs(l);
        double h = 0;
        // Each column is measured at its own width; the shorter ones leave blank space under them.
        for (int i = 0; i < _p.size(); ++i) h = std::max(h, _p[i].contenu.hauteur(e, ls[i]));
        return h;
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        const QList<double> ls = largeurs(z.width());
        double x = z.x();
        for (int i = 0; i < _p.size(); ++i) {
            _p[i].contenu.dessiner(e, p, QRectF(x, z.y(), ls[i], z.height()));
            x += ls[i] + _ecart;
        }
    }

private:
    QList<PartieColonnes> _p;
    double _ecart;
};

// The cells drawn while a document is built on this thread, when an observer wants them.
thread_local QList<CellulePdf>* cellulesNotees = nullptr;
// Returns a reference, so that observerCellulesPdf can replace what is stored. There is one
// observer for the whole process, while the list of noted cells belongs to a thread.
ObservateurCellulesPdf& observateurCellules()
{
    static ObservateurCellulesPdf o;
    return o;
}

// A cell's text: wrapped at word boundaries, and inside a word only where the word alone is wider
// than the cell, so that no text runs out of its column. Hard line breaks are kept.
class TexteCellule {
public:
    // Text and style are kept by reference, so both must outlive this object: callers pass named
    // variables, not temporaries.
    TexteCellule(const EcriturePdf& e, const QString& texte, const StyleTexte& s)
        : _e(e), _texte(texte), _s(s), _police(policeDe(e, s)), _m(e.mesures(_police))
    {
    }
    // The quick path for short cells: it spares a QTextLayout, and hauteur and dessiner both test
    // it with the width they are given.
    bool surUneLigne(double largeur) const
    {
        return !_texte.contains(QLatin1Char('\n')) && _m.horizontalAdvance(_texte) <= largeur;
    }
    double hauteur(double largeur) const
    {
        if (_texte.isEmpty()) return 0;
        // disposer also advances by _m.height() for each line, so one line costs the same on both
        // paths.
        if (surUneLigne(largeur)) return _m.height();
        QTextLayout l(texteMisEnForme(), _police, _e.appareil());
        return disposer(l, largeur);
    }
    void dessiner(QPainter& p, const QRectF& zone) const
    {
        if (_texte.isEmpty()) return;
        p.save();
        p.setFont(_police);
        p.setPen(_s.couleur);
        if (surUneLigne(zone.width())) {
            const double l = _m.horizontalAdvance(_texte);
            double x = zone.x();
            if (_s.alignement & Qt::AlignHCenter) x += (zone.width() - l) / 2;
            else if (_s.alignement & Qt::AlignRight) x = zone.right() - l;
            // drawText with a point places the baseline there, hence the ascent added to the top
            // of the zone.
            p.drawText(QPointF(x, zone.y() + _m.ascent()), _texte);
        } else {
            QTextLayout l(texteMisEnForme(), _police, p.device());
            disposer(l, zone.width());
            l.draw(&p, zone.topLeft());
        }
        p.restore();
    }

private:
    // QTextLayout does not break at a newline character; it does at the line separator, which
    // takes the same single position in the text.
    QString texteMisEnForme() const
    {
        QString t = _texte;
        return t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    }
    // Breaks the text into lines and returns their total height: 3 lines of 12 give 36. Measuring
    // and drawing both go through it, so they use the same wrapping rules.
    double disposer(QTextLayout& l, double largeur) const
    {
        QTextOption o(_s.alignement & Qt::AlignHorizontal_Mask);
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        l.setTextOption(o);
        l.beginLayout();
        double y = 0;
        for (QTextLine ligne = l.createLine(); ligne.isValid(); ligne = l.createLine()) {
            // At least 1 wide, for columns narrower than their two margins.
            ligne.setLineWidth(std::max(1.0, largeur));
            ligne.setPosition(QPointF(0, y));
            y += _m.height();
        }
        l.endLayout();
        return y;
    }
    const EcriturePdf& _e;
    const QString& _texte;
    const StyleTexte& _s;
    QFont _police;
    QFontMetricsF _m;
};

// The widest word of a text: lines break at plain spaces, line breaks and after a hyphen that
// follows a letter ("Mbuyi-Tshibangu"); a number grouped with narrow no-break spaces is one word.
double motLePlusLarge(const QFontMetricsF& m, const QString& t)
{
    double r = 0;
    qsizetype debut = 0;
    // Runs one step past the end, so that the last word is closed like the others.
    for (qsizetype i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('\t') || t[i] == QLatin1Char('\n') || t[i] == QChar::LineSeparator) {
            // An empty stretch, as between two spaces in a row, is not measured.
            if (i > debut) r = std::max(r, m.horizontalAdvance(t.mid(debut, i - debut)));
            debut = i + 1;
        } else if (t[i] == QLatin1Char('-') && i > debut && t[i - 1].isLetter()) {
            // The hyphen stays with the part before it: "Mbuyi-Tshibangu" gives "Mbuyi-" and
            // "Tshibangu". A hyphen after a digit or at the start of a word, as in "-12", does not
            // split.
            r = std::max(r, m.horizontalAdvance(t.mid(debut, i + 1 - debut)));
            debut = i + 1;
        }
    }
    return r;
}

// A table as its rows share it: the table with its sizes already scaled, and the column widths
// decided once for the width it is laid out in.
class EtatTableau {
public:
    // The table is const from here on because the widths and the emptiness cached below are
    // derived from it. The caches have no lock, so two threads must not lay out the same table at
    // once.
    explicit EtatTableau(TableauPdf t) : t(std::move(t)) {}
    const TableauPdf t;

    // Hands each body row to f with its index and whether it is the last, from the source or
    // from the rows held.
    void parcourir(const std::function<void(const QStringList&, int, bool)>& f) const
    {
        if (!t.source) {
            for (int i = 0; i < t.lignes.size(); ++i) f(t.lignes[i], i, i == t.lignes.size() - 1);
            return;
        }
        // One row held back, to know which one is the last.
        QStringList enAttente;
        // With rows A, B and C: B's arrival sends (A, 0, false), C's sends (B, 1, false), and the
        // end of the source sends (C, 2, true).
        int n = 0;
        bool une = false;
        t.source([&](const QStringList& l) {
            if (une) f(enAttente, n++, false);
            enAttente = l;
            une = true;
        });
        // Without this test, an empty source would produce one blank row.
        if (une) f(enAttente, n, true);
    }
    bool vide() const
    {
        if (!t.source) return t.lignes.isEmpty();
        // The answer is kept because asking a source means walking it to its end; the callback has
        // no way to stop it. calculer fills it in along the way.
        if (_vide) return *_vide;
        bool vide = true;
        t.source([&](const QStringList&) { vide = false; });
        _vide = vide;
        return vide;
    }

    // The alignment comes from the column, not from the header or body style. A style set for one
    // row can add bold but not remove it, and its colour and size replace the body's only when
    // they are set.
    StyleTexte style(int colonne, bool entete, int indice) const
    {
        StyleTexte s = entete ? t.entete : t.corps;
        s.alignement = t.colonnes[colonne].alignement;
        if (!entete) {
            const auto it = t.stylesLignes.constFind(indice);
            if (it != t.stylesLignes.cend()) {
                s.gras = s.gras || it->gras;
                if (it->couleur.isValid()) s.couleur = it->couleur;
                if (it->taille > 0) s.taille = it->taille;
            }
        }
        return s;
    }

    // Called for each row measured or drawn, so the widths are kept for the last width asked;
    // another width walks all rows again. The reference returned is to that cache, and a call with
    // a different width changes what it shows.
    const QList<double>& largeurs(const EcriturePdf& e, double l) const
    {
        if (_pour != l) {
            _largeurs = calculer(e, l);
            _pour = l;
        }
        return _largeurs;
    }

private:
    // Each column first takes its share by weight. A column whose widest word (header or cell)
    // would not fit grows to it, the room taken first from the columns whose share is wider than
    // their longest line, then from what the others have beyond their own widest word. When the
    // words cannot all fit, the headers' words may break; when even the cells' words cannot,
    // every column gets its widest word's share of the width and the longest words break.
    QList<double> calculer(const EcriturePdf& e, double l) const
    {
        // Shares by weight come first: weights 1 and 3 over 200 give 50 and 150. If the weights
        // add up to 0, the columns are equal.
        const int n = int(t.colonnes.size());
        double total = 0;
        for (const auto& c : t.colonnes) total += c.poids;
        QList<double> parts, motsCorps(n, 0.0), motsEntete(n, 0.0), lignes(n, 0.0);
        for (const auto& c : t.colonnes) parts << (total > 0 ? l * c.poids / total : l / std::max(1, n));
        const double m = 2 * t.marge + 0.05;   // the cell's margins and a hair for rounding
        const auto mesurer = [&](const QStringList& cellules, bool entete, int indice) {
            QList<double>& mots = entete ? motsEntete : motsCorps;
            // Cells beyond the last column are ignored, and a short row leaves its missing columns
            // unmeasured.
            for (int i = 0; i < n && i < cellules.size(); ++i) {
                const QString& texte = cellules[i];
                if (texte.isEmpty()) continue;
                // Measured with the cell's real style, since a bold or larger row needs more width
                // than the body style would tell.
                const QFontMetricsF fm = e.mesures(policeDe(e, style(i, entete, indice)));
                const bool uneLigne = !texte.contains(QLatin1Char('\n'));
                if (uneLigne) {
                    const double ligne = fm.horizontalAdvance(texte) + m;
                    lignes[i] = std::max(lignes[i], ligne);
                    // A text without a space is one word, the most common cell (a number, a code).
                    if (!texte.contains(QLatin1Char(' ')) && !texte.contains(QLatin1Char('\t')) && !texte.contains(QLatin1Char('-'))) {
                        mots[i] = std::max(mots[i], ligne);
                        continue;
                    }
                    // A text no wider than the widest word known holds no wider word.
                    if (ligne <= mots[i]) continue;
                } else {
                    for (const QString& x : texte.split(QLatin1Char('\n'))) lignes[i] = std::max(lignes[i], fm.horizontalAdvance(x) + m);
                }
                mots[i] = std::max(mots[i], motLePlusLarge(fm, texte) + m);
            }
        };
        QStringList titres;
        for (const auto& c : t.colonnes) titres << c.titre;
        mesurer(titres, true, -1);
        bool aucune = true;
        // The table calls f with every row, so the widths take account of the last row as much as
        // the first; the cost is a whole walk of the source before anything is drawn.
        parcourir([&](const QStringList& ligne, int i, bool) {
            aucune = false;
            mesurer(ligne, false, i);
        });
        // The walk for the widths also says whether the table is empty.
        _vide = aucune;
        QList<double> minimum(n, 0.0);
        double sommeMin = 0;
        // The narrowest width at which neither a header's word nor a cell's word breaks.
        for (int i = 0; i < n; ++i) sommeMin += minimum[i] = std::max(motsCorps[i], motsEntete[i]);
        if (sommeMin > l) {
            // The cells' words first; what is left goes to the headers' words in proportion to
            // what each lacks.
            double corps = 0, manque = 0;
            for (int i = 0; i < n; ++i) {
                corps += motsCorps[i];
                manque += minimum[i] - motsCorps[i];
            }
            if (corps <= l) {
                // Over 100, with cell words of 30 and 40 and minimums of 50 and 70: 30 are left
                // and the headers lack 20 and 30, so the columns get 30 + 12 = 42 and 40 + 18 =
                // 58, the full 100.
                for (int i = 0; i < n; ++i) minimum[i] = motsCorps[i] + (manque > 0 ? (l - corps) * (minimum[i] - motsCorps[i]) / manque : 0);
                return minimum;
            }
            // Even the cells' words are too wide together, so the headers no longer count and
            // their words break as needed.
            minimum = motsCorps;
            sommeMin = corps;
        }
        if (sommeMin > l) {
            // The narrow columns keep their words whole; the widest ones share what is left
            // equally, down to a width where their longest words break.
            QList<double> tries = minimum;
            std::sort(tries.begin(), tries.end());
            // Looks for the cap at which the columns fill the width exactly. Over 100 with words
            // of 20, 50 and 70: 20 is under 100 / 3 and stays, the other two share 80, and 50 is
            // over 40, so the cap is 40 and the widths are 20, 40 and 40.
            double reste = l, plafond = 0;
            for (int k = 0; k < n; ++k) {
                plafond = reste / (n - k);
                if (tries[k] > plafond) break;
                reste -= tries[k];
                plafond = tries[k];
            }
            QList<double> r;
            for (double x : minimum) r << std::min(x, plafond);
            return r;
        }
        // Here the minimums fit. Shares of 100 and 100, minimums of 130 and 40, longest lines of
        // 130 and 90: the first column grows by 30, the second gives 10 down to its longest line,
        // then 20 more toward its word, and the result is 130 and 70.
        QList<double> r = parts;
        double manque = 0;
        for (int i = 0; i < n; ++i)
            if (r[i] < minimum[i]) {
                manque += minimum[i] - r[i];
                r[i] = minimum[i];
            }
        // Room a column can give: first beyond its longest line, then beyond its widest word.
        for (const bool auMot : {false, true}) {
            if (manque <= 0) break;
            QList<double> libre(n, 0.0);
            double somme = 0;
            for (int i = 0; i < n; ++i) somme += libre[i] = std::max(0.0, r[i] - (auMot ? minimum[i] : std::max(minimum[i], lignes[i])));
            // No column has slack beyond its longest line; the second pass may still find some
            // beyond the words. This also avoids a division by zero.
            if (somme <= 0) continue;
            // Each column gives in proportion to its slack, so none drops below the limit of the
            // pass. As the minimums fit in the width, the second pass can cover whatever the first
            // left over, and the sum comes back to l.
            const double pris = std::min(manque, somme);
            for (int i = 0; i < n; ++i) r[i] -= pris * libre[i] / somme;
            manque -= pris;
        }
        return r;
    }
    // -1, so that the first request for a width of 0 or more computes the widths.
    mutable double _pour = -1;
    mutable QList<double> _largeurs;
    mutable std::optional<bool> _vide;
};

// One row of a table (the header is a row too). The frame of a table drawn "Cadre" is made of
// the sides of each row, the top of the header and the bottom of the last row.
class BlocRangee : public BlocPdf {
public:
    BlocRangee(std::shared_ptr<const EtatTableau> t, QStringList cellules, bool entete, bool derniere,
               std::shared_ptr<BlocPdf> enteteRepete, int indice = -1)
        : _etat(std::move(t)), _cellules(std::move(cellules)), _entete(entete), _derniere(derniere),
          _enteteRepete(std::move(enteteRepete)), _indice(indice)
    {
    }
    const TableauPdf& tableau() const { return _etat->t; }
    // The first body row has index 0 and stays plain; rows 1, 3, 5 and so on are tinted.
    bool teintee() const { return !_entete && tableau().fondAlterne.isValid() && _indice % 2 == 1; }
    // The header's colour comes first, then the row's own, then the alternate tint; an invalid
    // colour means nothing is painted.
    QColor fond() const
    {
        if (_entete) return tableau().fondEntete;
        const auto it = tableau().stylesLignes.constFind(_indice);
        if (it != tableau().stylesLignes.cend() && it->fond.isValid()) return it->fond;
        return teintee() ? tableau().fondAlterne : QColor();
    }
    // Null for the header itself and for tables that don't repeat it; the Paginateur then adds
    // nothing at the top of the new page.
    std::shared_ptr<BlocPdf> enteteARepeter() const override { return _enteteRepete; }
    // Keeps the header off the bottom of a page: it moves with the first row when that row goes to
    // the next page.
    bool gardeAvecSuivant() const override { return _entete; }

    StyleTexte style(int i) const { return _etat->style(i, _entete, _indice); }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        const QList<double>& ls = _etat->largeurs(e, l);
        const double m = tableau().marge;
        double h = 0;
        for (int i = 0; i < ls.size(); ++i) {
            // A row shorter than the table gives empty texts here. Text and style are named
            // variables because TexteCellule keeps references to them.
            const QString texte = _cellules.value(i);
            const StyleTexte s = style(i);
            h = std::max(h, TexteCellule(e, texte, s).hauteur(ls[i] - 2 * m));
        }
        // A row whose cells are all empty still gets the height of one line.
        if (h == 0) h = e.mesures(policeDe(e, style(0))).height();
        // The minimum height includes the margins: a text of 12 with margins of 3 needs 18, and a
        // minimum of 24 makes the row 24.
        return std::max(h + 2 * m, _entete ? tableau().hauteurEntete : tableau().hauteurLigne);
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        const TableauPdf& t = tableau();
        const QList<double>& ls = _etat->largeurs(e, z.width());
        const double m = t.marge;
        p.save();
        if (const QColor f = fond(); f.isValid()) p.fillRect(z, f);
        double x = z.x();
        for (int i = 0; i < ls.size(); ++i) {
            // Cells shorter than the row's minimum height are centred in it.
            const QString texte = _cellules.value(i);
            const StyleTexte s = style(i);
            const TexteCellule cellule(e, texte, s);
            const double ht = cellule.hauteur(ls[i] - 2 * m);
            const bool centre = (_entete ? t.hauteurEntete : t.hauteurLigne) > 0;
            // In a row of 24 a text of 12 starts 6 down. Without a minimum height, the texts start
            // at the margin, so cells of one row share their first line.
            const double dy = centre ? std::max(m, (z.height() - ht) / 2) : m;
            const QRectF zone(x + m, z.y() + dy, ls[i] - 2 * m, ht);
            cellule.dessiner(p, zone);
            // Noted only while an observer listens, and as drawn: the painter's transform turns
            // the zone into page units, which are divided back into points. pages() - 1 makes the
            // page index start at 0.
            if (cellulesNotees && !texte.isEmpty()) {
                const QRectF page = p.worldTransform().mapRect(zone);
                const double u = EcriturePdf::unitesParPoint();
                cellulesNotees->append({e.pages() - 1, QRectF(page.x() / u, page.y() / u, page.width() / u, page.height() / u), texte});
            }
            x += ls[i];
        }
        p.setPen(QPen(t.couleurTraits, t.epaisseur));
        using T = TableauPdf::Traits;
        const auto h = [&](double y) { p.drawLine(QPointF(z.left(), y), QPointF(z.right(), y)); };
        const auto v = [&](double xx) { p.drawLine(QPointF(xx, z.top()), QPointF(xx, z.bottom())); };
        switch (t.traits) {
        case T::Aucun:
            break;
        case T::Lignes:
            // A tinted row has no rule under it.
            if (!teintee()) h(z.bottom());
            break;
        case T::Cadre:
            v(z.left());
            v(z.right());
            if (_entete) h(z.top());
            // The last row closes the frame; with no body rows the header has to do it. A table
            // cut by a page break has no line at the cut.
            if (_derniere || (_entete && _etat->vide())) h(z.bottom());
            break;
        // Each row draws its full outline, so the edge between two rows is drawn twice at the same
        // place, and a row alone at the top of a page is still closed.
        case T::Grille: {
            h(z.top());
            h(z.bottom());
            double xx = z.x();
            v(xx);
            for (double l : ls) v(xx += l);
            break;
        }
        }
        p.restore();
    }

private:
    std::shared_ptr<const EtatTableau> _etat;
    QStringList _cellules;
    bool _entete, _derniere;
    std::shared_ptr<BlocPdf> _enteteRepete;
    int _indice;
};

// A whole table: its rows are made as they are walked, so a table read from a source is never
// held whole. Inside a frame or columns it is measured and drawn as one block.
class BlocTableau : public BlocPdf {
public:
    explicit BlocTableau(std::shared_ptr<const EtatTableau> etat) : _etat(std::move(etat)) {}
    // Hands out the header, then each row as its own block, which lets the Paginateur break
    // between rows. Returning true says that the parts were handed out and the table itself must
    // not be placed.
    bool derouler(const EcriturePdf&, double, const std::function<void(std::shared_ptr<BlocPdf>)>& partie) const override
    {
        QStringList titres;
        for (const auto& c : _etat->t.colonnes) titres << c.titre;
        auto entete = std::make_shared<BlocRangee>(_etat, titres, true, false, nullptr);
        // The header goes out before the walk of the rows begins. Measuring it computes the
        // widths, so the source is walked for them here and not in the middle of the other walk.
        partie(entete);
        const std::shared_ptr<BlocPdf> repete = _etat->t.repeterEntete ? entete : nullptr;
        _etat->parcourir([&](const QStringList& l, int i, bool derniere) {
            // Rows hold a shared pointer to the table's state, so one held back by the Paginateur
            // stays valid.
            partie(std::make_shared<BlocRangee>(_etat, l, false, derniere, repete, i));
        });
        return true;
    }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        double h = 0;
        derouler(e, l, [&](std::shared_ptr<BlocPdf> b) { h += b->hauteur(e, l); });
        return h;
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        double y = z.y();
        // Rows are measured again as they are drawn; the cached widths keep that cheap.
        derouler(e, z.width(), [&](std::shared_ptr<BlocPdf> b) {
            const double h = b->hauteur(e, z.width());
            b->dessiner(e, p, QRectF(z.x(), y, z.width(), h));
            y += h;
        });
    }

private:
    std::shared_ptr<const EtatTableau> _etat;
};

// Zero height and nothing drawn: only the Paginateur acts on it. Inside a frame or columns, where
// no Paginateur runs, it has no effect.
class BlocSaut : public BlocPdf {
public:
    double hauteur(const EcriturePdf&, double) const override { return 0; }
    void dessiner(EcriturePdf&, QPainter&, const QRectF&) const override {}
    bool sautDePageAvant() const override { return true; }
};

// A block with its page, counted from 0, and its rectangle in the page's points.
struct Placement {
    int page;
    std::shared_ptr<BlocPdf> bloc;
    QRectF rect;
};

// Places blocks one after the other on pages of the zone's height and hands each placed block on
// as soon as its place is sure: a block that does not fit starts the next page (with its table's
// header when it repeats one), and the headers and titles that ended the previous page go along
// with it, so they are held back until the block after them is placed.
class Paginateur {
public:
    Paginateur(const EcriturePdf& e, const QRectF& zone, std::function<void(const Placement&)> placer)
        : _e(e), _zone(zone), _placer(std::move(placer)), _y(zone.y())
    {
    }
    void ajouter(const std::shared_ptr<BlocPdf>& b)
    {
        if (b->sautDePageAvant()) {
            // A break at the very top of a page does nothing, so two breaks in a row don't leave a
            // blank page.
            if (_y > _zone.y()) {
                vider();
                ++_page;
                _y = _zone.y();
            }
            return;
        }
        const double h = b->hauteur(_e, _zone.width());
        // The 0.01 absorbs rounding, for instance on a ticket whose page is cut to its content. A
        // block higher than a page is not split: at the top of a page it is placed as it is, which
        // also prevents an endless run of new pages.
        if (_y + h > _zone.bottom() + 0.01 && _y > _zone.y()) {
            // Those held back that stand at the very top of their page stay there (never a
            // whole page carried along).
            std::vector<Placement> emportes;
            // Taken from the back and inserted at the front, so the blocks carried over keep their
            // order.
            while (!_enAttente.empty() && _enAttente.back().rect.y() > _zone.y() + 0.01) {
                emportes.insert(emportes.begin(), _enAttente.back());
                _enAttente.pop_back();
            }
            // What stays behind is placed before the page number grows: ecrirePages only moves
            // forward and cannot return to a finished page.
            vider();
            ++_page;
            _y = _zone.y();
            // A table's header that was itself carried over already tops the new page, so it is
            // repeated only when nothing was carried.
            if (emportes.empty())
                if (auto t = b->enteteARepeter()) emportes.push_back({_page, t, {}});
            for (auto& x : emportes) {
                const double hx = x.bloc->hauteur(_e, _zone.width());
                // The carried blocks go back on hold at their new place, until the block that
                // follows them is placed.
                _enAttente.push_back({_page, x.bloc, QRectF(_zone.x(), _y, _zone.width(), hx)});
                _y += hx;
            }
        }
        const Placement pl{_page, b, QRectF(_zone.x(), _y, _zone.width(), h)};
        _y += h;
        if (b->gardeAvecSuivant()) {
            _enAttente.push_back(pl);
        } else {
            vider();
            _placer(pl);
        }
    }
    // Must follow the last ajouter, or headers and titles held back at the end would not be drawn.
    void finir() { vider(); }
    int page() const { return _page; }

private:
    void vider()
    {
        for (const auto& pl : _enAttente) _placer(pl);
        _enAttente.clear();
    }
    const EcriturePdf& _e;
    QRectF _zone;
    std::function<void(const Placement&)> _placer;
    std::vector<Placement> _enAttente;
    int _page = 0;
    double _y;
};

// Each block, or each part of a block made of many, in order.
void parcourirBlocs(const EcriturePdf& e, const std::vector<std::shared_ptr<BlocPdf>>& blocs, double largeur,
                    const std::function<void(std::shared_ptr<BlocPdf>)>& f)
{
    // derouler returns false for a block without parts, which is then passed on whole.
    for (const auto& b : blocs)
        if (!b->derouler(e, largeur, f)) f(b);
}
}

// The size given by taillePolice at this moment is stored in the block, so a scale changed later
// leaves it as it is.
ColonnePdf& ColonnePdf::texte(const QString& t, const StyleTexte& style)
{
    StyleTexte s = style;
    s.taille = taillePolice(s.taille);
    _blocs.push_back(std::make_shared<BlocTexte>(t, s));
    return *this;
}

ColonnePdf& ColonnePdf::ligne(const QString& g, const QString& d, const StyleTexte& style)
{
    StyleTexte s = style;
    s.taille = taillePolice(s.taille);
    _blocs.push_back(std::make_shared<BlocLigne>(g, d, s, s, true));
    return *this;
}

ColonnePdf& ColonnePdf::ligne(const QString& g, const QString& d, const StyleTexte& sg, const StyleTexte& sd, bool etale)
{
    StyleTexte a = sg, b = sd;
    a.taille = taillePolice(a.taille);
    b.taille = taillePolice(b.taille);
    _blocs.push_back(std::make_shared<BlocLigne>(g, d, a, b, etale));
    return *this;
}

ColonnePdf& ColonnePdf::separateur(double epaisseur, double espace, bool pointille)
{
    _blocs.push_back(std::make_shared<BlocSeparateur>(epaisseur, espace, pointille));
    return *this;
}

ColonnePdf& ColonnePdf::espace(double h)
{
    _blocs.push_back(std::make_shared<BlocEspace>(h));
    return *this;
}

// Image, separator and space have no text, so no size goes through taillePolice.
ColonnePdf& ColonnePdf::image(const QImage& i, double lm, double hm, Qt::Alignment a)
{
    _blocs.push_back(std::make_shared<BlocImage>(i, lm, hm, a));
    return *this;
}

ColonnePdf& ColonnePdf::code(TypeCode type, const QString& donnees, double largeur, double hauteur,
                             const QString& texteSous, double tailleTexte, Qt::Alignment alignement)
{
    StyleTexte s;
    s.taille = taillePolice(tailleTexte);
    s.alignement = alignement;
    _blocs.push_back(std::make_shared<BlocCode>(type, donnees, largeur, hauteur, texteSous, s));
    return *this;
}

// A null pointer is dropped here because the loops over _blocs use each pointer without testing
// it. The block is kept as given, with no scaling of its sizes.
ColonnePdf& ColonnePdf::bloc(std::shared_ptr<BlocPdf> b)
{
    if (b) _blocs.push_back(std::move(b));
    return *this;
}

// The content's sizes are not scaled again: its blocks went through its own taillePolice when they
// were added.
ColonnePdf& ColonnePdf::cadre(const ColonnePdf& contenu, const StyleCadre& style)
{
    _blocs.push_back(std::make_shared<BlocCadre>(contenu, style));
    return *this;
}

ColonnePdf& ColonnePdf::colonnes(const QList<PartieColonnes>& parties, double ecart)
{
    _blocs.push_back(std::make_shared<BlocColonnes>(parties, ecart));
    return *this;
}

ColonnePdf& ColonnePdf::tableau(const TableauPdf& tableau)
{
    TableauPdf t = tableau;
    // Scaled on a copy before the state is made, since EtatTableau holds the table as const.
    t.entete.taille = taillePolice(t.entete.taille);
    t.corps.taille = taillePolice(t.corps.taille);
    _blocs.push_back(std::make_shared<BlocTableau>(std::make_shared<const EtatTableau>(std::move(t))));
    return *this;
}

ColonnePdf& ColonnePdf::sautDePage()
{
    _blocs.push_back(std::make_shared<BlocSaut>());
    return *this;
}

double ColonnePdf::hauteur(const EcriturePdf& e, double largeur) const
{
    double h = 0;
    for (const auto& b : _blocs) h += b->hauteur(e, largeur);
    return h;
}

// Stacks the blocks from the top at the heights hauteur adds up, with no page breaks. The height
// of the zone is not consulted.
void ColonnePdf::dessiner(EcriturePdf& e, QPainter& p, const QRectF& zone) const
{
    double y = zone.y();
    for (const auto& b : _blocs) {
        const double h = b->hauteur(e, zone.width());
        b->dessiner(e, p, QRectF(zone.x(), y, zone.width(), h));
        y += h;
    }
}

TicketPdf::TicketPdf(double largeurPt, double margePt) : _largeur(largeurPt), _marge(margePt) {}

// Without a scale function the sizes pass unchanged.
double TicketPdf::taillePolice(double taille) const { return _echelle ? _echelle(taille) : taille; }

// The page is cut to the content: 300 of content with margins of 10 makes it 320 high. An empty
// ticket still has a usable height of 1.
FormatPdf TicketPdf::format(const EcriturePdf& e) const
{
    const double contenu = hauteur(e, _largeur - 2 * _marge);
    return FormatPdf::points(_largeur, std::max(contenu + 2 * _marge, 2 * _marge + 1), _marge);
}

int ColonnePdf::ecrirePages(EcriturePdf& e, const FormatPdf& format, bool compter,
                            const std::function<void(QPainter&, int, int)>& finir) const
{
    const QRectF zone = format.zoneUtile();
    int total = 0;
    // A dry run with the same placement rules and no drawing, so it finds the pages the real run
    // will make. Without it, finir gets a total of 0.
    if (compter) {
        int derniere = 0;
        Paginateur compte(e, zone, [&](const Placement& pl) { derniere = pl.page; });
        parcourirBlocs(e, _blocs, zone.width(), [&](std::shared_ptr<BlocPdf> b) { compte.ajouter(b); });
        compte.finir();
        total = derniere + 1;
    }
    int courante = -1;
    Paginateur pages(e, zone, [&](const Placement& pl) {
        // A page is opened only when a block lands on it, so a break at the end of a document adds
        // no blank page. finir runs on the old page before the new one starts, after its content,
        // so what it draws lies on top.
        while (courante < pl.page) {
            if (courante >= 0) finir(e.peintre(), courante, total);
            e.nouvellePage(format);
            ++courante;
        }
        QPainter& p = e.peintre();
        p.save();
        // One point wider on each side, so that lines drawn on the edge of the zone keep their
        // full thickness.
        p.setClipRect(zone.adjusted(-1, -1, 1, 1));
        pl.bloc->dessiner(e, p, pl.rect);
        p.restore();
    });
    parcourirBlocs(e, _blocs, zone.width(), [&](std::shared_ptr<BlocPdf> b) { pages.ajouter(b); });
    pages.finir();
    // A document without blocks still has one page, with its footer and overlay.
    if (courante < 0) {
        e.nouvellePage(format);
        courante = 0;
    }
    finir(e.peintre(), courante, total);
    return courante + 1;
}

namespace {
// The observer, when set, gets the document's bytes and the cells noted while it was drawn.
class NotesCellules {
public:
    NotesCellules() : _avant(cellulesNotees)
    {
        // The previous list is remembered and put back at the end, also when building throws, so
        // the thread is not left with a pointer to a destroyed list.
        if (observateurCellules()) cellulesNotees = &_cellules;
    }
    ~NotesCellules() { cellulesNotees = _avant; }
    void remettre(const QByteArray& pdf)
    {
        if (cellulesNotees == &_cellules) {
            // Put back before the observer is called, so that a document it builds itself does not
            // add cells to this one's list.
            cellulesNotees = _avant;
            observateurCellules()(pdf, _cellules);
        }
    }

private:
    QList<CellulePdf> _cellules;
    QList<CellulePdf>* _avant;
};
}

ObservateurCellulesPdf observerCellulesPdf(ObservateurCellulesPdf observateur)
{
    // Returns the observer it replaces, so the caller can restore it afterwards.
    return std::exchange(observateurCellules(), std::move(observateur));
}

QByteArray TicketPdf::construire(const QString& titre) const
{
    NotesCellules notes;
    EcriturePdf e(titre);
    // With a set page height the ticket runs over as many pages as it needs; otherwise it is one
    // page measured from the content, which is why the EcriturePdf and its fonts must exist first.
    const FormatPdf f = _hauteurPage > 0 ? FormatPdf::points(_largeur, _hauteurPage, _marge) : format(e);
    // No page count is asked for: the overlay uses neither number.
    ecrirePages(e, f, false, [&](QPainter& p, int, int) {
        if (_calque) {
            p.save();
            _calque(p, f.page());
            p.restore();
        }
    });
    // finir completes the document, so the observer is given its bytes only after it.
    const QByteArray pdf = e.finir();
    notes.remettre(pdf);
    return pdf;
}

DocumentPdf::DocumentPdf(const FormatPdf& format) : _format(format) {}

namespace {
void ecrireDocument(EcriturePdf& e, const ColonnePdf& c, const FormatPdf& format, const QString& pied, double taillePied,
                    const CalquePdf& calque)
{
    const QRectF zone = format.zoneUtile();
    // The footer that names the page count has the pages counted first.
    c.ecrirePages(e, format, pied.contains(QLatin1String("{pages}")), [&](QPainter& p, int n, int total) {
        if (!pied.isEmpty()) {
            QString t = pied;
            // The page index starts at 0, hence the + 1. "{page}" includes its closing brace, so
            // it does not match inside "{pages}": "{page} / {pages}" on the first of 3 pages
            // becomes "1 / 3".
            t.replace(QLatin1String("{page}"), QString::number(n + 1)).replace(QLatin1String("{pages}"), QString::number(total));
            p.save();
            p.setFont(e.police(taillePied));
            p.setPen(QColor(0x42, 0x42, 0x42));
            // The footer lies in the bottom margin, 4 points under the content: with 2 cm (about
            // 56.7 points) it has some 52.7 points of height.
            p.drawText(QRectF(zone.x(), zone.bottom() + 4, zone.width(), format.margeBas - 4), int(Qt::AlignHCenter | Qt::AlignTop), t);
            p.restore();
        }
        // Drawn after the content and the footer, and handed the whole page, margins included.
        if (calque) {
            p.save();
            calque(p, format.page());
            p.restore();
        }
    });
}
}

QByteArray DocumentPdf::construire(const QString& titre) const
{
    NotesCellules notes;
    EcriturePdf e(titre);
    ecrireDocument(e, *this, _format, _pied, _taillePied, _calque);
    const QByteArray pdf = e.finir();
    notes.remettre(pdf);
    return pdf;
}

void DocumentPdf::ecrire(QIODevice& sortie, const QString& titre) const
{
    // Under an observer (the tests) the document is built in memory, so that it sees the bytes.
    if (observateurCellules()) {
        sortie.write(construire(titre));
        return;
    }
    // The writer is given the output itself, so the finished document does not pass through a byte
    // array here.
    EcriturePdf e(&sortie, titre);
    ecrireDocument(e, *this, _format, _pied, _taillePied, _calque);
    e.finir();
}
}
