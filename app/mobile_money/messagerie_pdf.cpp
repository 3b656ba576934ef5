/*
 * Turns the fields and images of a letter into a one-page PDF. composerMessagerie cleans a copy of
 * the fields, decodes the images, measures the foot of the page, then lays out each block from the
 * top down, moving y past it before the next. PaveLettre wraps a text when it is built, so its
 * height is known before drawing; the centred rows and the foot rely on that order. Content stops
 * at basContenu: text loses whole lines beyond it, while images are cut by the clip.
 */
#include "mobile_money/messagerie_pdf.h"
#include "services/pdf/ecriture_pdf.h"
#include "services/pdf/format_pdf.h"
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace zolt {
namespace {

constexpr double margeGaucheLettre = 56;
constexpr double margeHautLettre = 38;
constexpr double margeDroiteLettre = 56;
constexpr double margeBasLettre = 26;
// Default of StylePave, and also the size at which the paragraph indent is measured, so both
// change together.
constexpr double tailleCouranteLettre = 11.5;

// Sizes and distances are in points. Callers fill it with designated initialisers, which C++
// accepts only in declaration order, so moving a field here breaks them.
struct StylePave {
    double taille = tailleCouranteLettre;
    bool gras = false;
    bool italique = false;
    bool souligne = false;
    Qt::Alignment alignement = Qt::AlignLeft;
    double interligne = 0;   // extra points between lines
    double alinea = 0;       // first line starts that far in
};

// A text laid out at a width: its wrapped lines, their height, and where to draw them. Line
// breaks inside the text stay line breaks.
class PaveLettre {
public:
    // Wraps the text at once and keeps the lines. The support must be the device drawn on later,
    // so that the measured widths and heights match the drawing.
    PaveLettre(const EcriturePdf& e, QPaintDevice* support, const QString& texte, double largeur, const StylePave& s,
               const QList<QTextLayout::FormatRange>& formats = {})
    {
        QFont police = e.police(s.taille, s.gras);
        police.setItalic(s.italique);
        police.setUnderline(s.souligne);
        QString t = texte;
        // QTextLayout breaks lines at the Unicode line separator, not at a newline. The swap is
        // one character for one, so the offsets in formats stay right.
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
        _mise = std::make_unique<QTextLayout>(t, police, support);
        QTextOption o(s.alignement);
        o.setWrapMode(QTextOption::WordWrap);
        _mise->setTextOption(o);
        _mise->setFormats(formats);
        _mise->beginLayout();
        double y = 0;
        bool premiere = true;
        for (QTextLine l = _mise->createLine(); l.isValid(); l = _mise->createLine()) {
            const double retrait = premiere ? s.alinea : 0;
            // The first line gives up the indent from its width, so it still ends at the same
            // right edge. The floor of 1 keeps the width positive when the indent exceeds the
            // block.
            l.setLineWidth(std::max(1.0, largeur - retrait));
            l.setPosition(QPointF(retrait, y));
            // The height stops at the bottom of the last line, without the spacing that would
            // follow it: three lines of 14 with an interligne of 4 start at 0, 18 and 36 and give
            // 50, not 54.
            _hauteur = y + l.height();
            y += l.height() + s.interligne;
            premiere = false;
        }
        _mise->endLayout();
    }
    double hauteur() const { return _hauteur; }
    // Draws the lines that end above the limit; those past it are left out rather than cut.
    void dessiner(QPainter& p, const QPointF& origine, double limite = 1e9) const
    {
        for (int i = 0; i < _mise->lineCount(); ++i) {
            const QTextLine l = _mise->lineAt(i);
            // The lines run downwards, so the first one past the limit ends the loop. The 0.01
            // absorbs rounding when a line ends exactly on the limit.
            if (origine.y() + l.y() + l.height() > limite + 0.01) break;
            l.draw(&p, origine);
        }
    }

private:
    std::unique_ptr<QTextLayout> _mise;
    double _hauteur = 0;
};

// Empty bytes mean no image and give a null QImage, which the layout tests for. Bytes that do not
// decode throw instead, with quoi naming the image in the message.
QImage imageLettre(const QByteArray& octets, const char* quoi)
{
    if (octets.isEmpty()) return {};
    QImage image = QImage::fromData(octets);
    if (image.isNull()) throw std::runtime_error(std::string("image illisible (") + quoi + ")");
    return image;
}

// The size of an image drawn at that height, its width following its proportions.
QSizeF tailleLettreAHauteur(const QImage& image, double hauteur)
{
    // A default QSizeF has sides of -1, so a missing image never wins the std::max that sets a
    // row's height. Otherwise an image of 300 by 100 at height 62 comes out 186 wide.
    if (image.isNull() || image.height() <= 0) return {};
    return {hauteur * image.width() / image.height(), hauteur};
}

// Splits the body at blank lines, even those holding spaces. A single newline stays inside its
// paragraph as a line break.
QStringList paragraphesLettre(const QString& corps)
{
    QStringList paragraphes;
    // In this regex syntax \v matches any vertical space, newline included, so a run of several
    // blank lines counts as one separator.
    static const QRegularExpression ligneBlanche(QStringLiteral("\\n[ \\t\\r\\f\\v]*\\n"));
    for (const QString& p : corps.split(ligneBlanche)) {
        const QString propre = p.trimmed();
        if (!propre.isEmpty()) paragraphes << propre;
    }
    return paragraphes;
}

// Trims each line of the foot and drops the blank ones, so the foot takes no more height than its
// text.
QStringList lignesPiedLettre(const QString& pied)
{
    QStringList lignes;
    for (const QString& l : pied.split(QLatin1Char('\n'))) {
        const QString propre = l.trimmed();
        if (!propre.isEmpty()) lignes << propre;
    }
    return lignes;
}
}

// Replaces typographic spaces, quotes, dashes and the ellipsis with plain ASCII forms. The
// ellipsis becomes three characters, so offsets into a text must be computed after this call.
QString lisiblePdf(const QString& texte)
{
    QString t = texte;
    for (const char16_t espace : {u'\u00A0', u'\u202F', u'\u2009'}) t.replace(QChar(espace), QLatin1Char(' '));
    for (const char16_t apostrophe : {u'\u2018', u'\u2019'}) t.replace(QChar(apostrophe), QLatin1Char('\''));
    for (const char16_t guillemet : {u'\u201C', u'\u201D'}) t.replace(QChar(guillemet), QLatin1Char('"'));
    for (const char16_t tiret : {u'\u2013', u'\u2014'}) t.replace(QChar(tiret), QLatin1Char('-'));
    t.replace(QChar(u'\u2026'), QStringLiteral("..."));
    t.replace(QChar(u'\u2212'), QLatin1Char('-'));
    return t;
}

QByteArray composerMessagerie(const MessagerieDoc& source)
{
    MessagerieDoc d = source;
    // Trimming turns a field of mere spaces into an empty one, which the isEmpty tests below then
    // skip together with its spacing.
    for (QString* t : {&d.entete, &d.sousTitre, &d.reference, &d.lieu, &d.date, &d.destinataire, &d.banque, &d.objet,
                       &d.formuleAppel, &d.corps, &d.pour, &d.signataire, &d.fonction, &d.pied})
        *t = lisiblePdf(*t).trimmed();
    d.corps.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    d.pied.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Every image is decoded before anything is drawn: a bad one fails the whole letter.
    const QImage logo = imageLettre(d.imageLogo, "logo");
    const QImage signature = imageLettre(d.imageSignature, "signature");
    const QImage cachet = imageLettre(d.imageCachet, "cachet");

    // A4 in points.
    const FormatPdf format{595.28, 841.89, margeGaucheLettre, margeHautLettre, margeDroiteLettre, margeBasLettre};
    EcriturePdf e(d.objet.isEmpty() ? QStringLiteral("Messagerie financière") : d.objet);
    QPainter& p = e.nouvellePage(format);
    QPaintDevice* support = p.device();
    const QRectF zone = format.zoneUtile();
    const double largeur = zone.width();
    const double gauche = zone.left();
    const double droite = zone.right();

    // The legal mentions sit at the foot of the page; everything else runs from the top and
    // stops above them. They are drawn last, so the text reads in the letter's order.
    double basContenu = zone.bottom();
    const QStringList pied = lignesPiedLettre(d.pied);
    std::unique_ptr<PaveLettre> mentions;
    double hautPied = zone.bottom();
    if (!pied.isEmpty()) {
        mentions = std::make_unique<PaveLettre>(e, support, pied.join(QLatin1Char('\n')), largeur,
                                                StylePave{.taille = 8.5, .alignement = Qt::AlignHCenter, .interligne = 2});
        // From the bottom up: the mentions, a gap of 5, then a rule 0.9 thick. Mentions 20 high
        // put the top of the rule 25.9 above the bottom of the zone.
        hautPied = zone.bottom() - mentions->hauteur() - 5 - 0.9;
        basContenu = hautPied;
    }
    p.save();
    // dessiner already stops the text at basContenu; the clip does the same for images, which have
    // no limit of their own. It spans the full page width, so only the bottom matters.
    p.setClipRect(QRectF(0, 0, format.largeur, basContenu));
    double y = zone.top();

    // Letterhead: the logo, then the name and the nature of the document, centred on each other.
    {
        const QSizeF tLogo = tailleLettreAHauteur(logo, d.tailleLogo);
        const double xTexte = logo.isNull() ? gauche : gauche + tLogo.width() + 16;
        const double largeurTexte = std::max(1.0, droite - xTexte);
        PaveLettre nom(e, support, d.entete.toUpper(), largeurTexte, {.taille = 16.5, .gras = true});
        std::unique_ptr<PaveLettre> nature;
        if (!d.sousTitre.isEmpty())
            nature = std::make_unique<PaveLettre>(e, support, d.sousTitre.toUpper(), largeurTexte, StylePave{.taille = 13.5, .gras = true});
        const double hTexte = nom.hauteur() + (nature ? 3 + nature->hauteur() : 0);
        // The taller side sets the row and the other is centred in it: a logo of 62 beside text of
        // 40 leaves the logo at y and starts the text 11 lower.
        const double hRangee = std::max(hTexte, tLogo.height());
        if (!logo.isNull()) p.drawImage(QRectF(QPointF(gauche, y + (hRangee - tLogo.height()) / 2), tLogo), logo);
        const double yTexte = y + (hRangee - hTexte) / 2;
        nom.dessiner(p, QPointF(xTexte, yTexte), basContenu);
        if (nature) nature->dessiner(p, QPointF(xTexte, yTexte + nom.hauteur() + 3), basContenu);
        y += hRangee + 28;
    }

    // Reference at the left, place and date from the middle of the page.
    {
        // The join copes with either part missing: "Paris" and "3 mai" give "Paris, le 3 mai", the
        // date alone "le 3 mai".
        QStringList lieuDate;
        if (!d.lieu.isEmpty()) lieuDate << d.lieu;
        if (!d.date.isEmpty()) lieuDate << QStringLiteral("le ") + d.date;
        // Each side wraps within its own half, so a long reference grows downwards rather than
        // into the date; the taller side moves y.
        const double moitie = largeur / 2;
        double h = 0;
        if (!d.reference.isEmpty()) {
            PaveLettre ref(e, support, QStringLiteral("Réf. : ") + d.reference, moitie, {});
            ref.dessiner(p, QPointF(gauche, y), basContenu);
            h = ref.hauteur();
        }
        PaveLettre ld(e, support, lieuDate.join(QStringLiteral(", ")), moitie, {});
        ld.dessiner(p, QPointF(gauche + moitie, y), basContenu);
        y += std::max(h, ld.hauteur()) + 24;
    }

    if (!d.destinataire.isEmpty()) {
        // The block of 270 ends at the right margin, but its text is aligned left inside it.
        PaveLettre a(e, support, QStringLiteral("À l'attention de ") + d.destinataire, 270, {.souligne = true});
        a.dessiner(p, QPointF(droite - 270, y), basContenu);
        y += a.hauteur() + 20;
    }
    if (!d.banque.isEmpty()) {
        PaveLettre b(e, support, d.banque, largeur, {.gras = true, .interligne = 3});
        b.dessiner(p, QPointF(gauche, y), basContenu);
        y += b.hauteur() + 18;
    }
    if (!d.objet.isEmpty()) {
        // Only the subject itself is underlined, not its label.
        const QString libelle = QStringLiteral("Objet : ");
        QTextCharFormat souligne;
        souligne.setFontUnderline(true);
        // The underline starts after the 8 characters of the label: for the subject "Virement" the
        // range is start 8, length 8.
        PaveLettre o(e, support, libelle + d.objet, largeur, {.gras = true},
                     {QTextLayout::FormatRange{int(libelle.size()), int(d.objet.size()), souligne}});
        o.dessiner(p, QPointF(gauche, y), basContenu);
        y += o.hauteur() + 16;
    }
    if (!d.formuleAppel.isEmpty()) {
        // The width loses the same 150 as the shift, so the line still ends at the right margin.
        PaveLettre f(e, support, d.formuleAppel, std::max(1.0, largeur - 150), {});
        f.dessiner(p, QPointF(gauche + 150, y), basContenu);
        y += f.hauteur() + 10;
    }
    {
        // Each paragraph opens with the width of ten spaces; the indent is a shift of its first
        // line, so justification never stretches it.
        const double alinea = e.mesures(e.police(tailleCouranteLettre)).horizontalAdvance(QString(10, QLatin1Char(' ')));
        for (const QString& paragraphe : paragraphesLettre(d.corps)) {
            PaveLettre par(e, support, paragraphe, largeur, {.alignement = Qt::AlignJustify, .interligne = 4, .alinea = alinea});
            par.dessiner(p, QPointF(gauche, y), basContenu);
            y += par.hauteur() + 9;
        }
    }
    // Adds to the 9 left after the last paragraph, which makes 23 before the closing block.
    y += 14;
    if (!d.pour.isEmpty()) {
        PaveLettre m(e, support, d.pour, 250, {.taille = 12, .gras = true, .souligne = true, .alignement = Qt::AlignHCenter});
        m.dessiner(p, QPointF(droite - 250, y), basContenu);
        y += m.hauteur();
    }
    y += 6;

    // Signature row: the stamp's box at the left (kept, empty, without a stamp), the signatory
    // centred in the rest; both centred vertically on each other.
    {
        constexpr double largeurCachet = 200;
        // The column starts 200 from the left whatever the stamp's size, so the signatory does not
        // move when the stamp changes.
        const double largeurColonne = std::max(1.0, largeur - largeurCachet);
        const double xColonne = gauche + largeurCachet;
        const QSizeF tSignature = tailleLettreAHauteur(signature, d.tailleSignature);
        std::unique_ptr<PaveLettre> nom, fonction;
        if (!d.signataire.isEmpty())
            nom = std::make_unique<PaveLettre>(e, support, d.signataire, largeurColonne,
                                               StylePave{.taille = 12, .gras = true, .alignement = Qt::AlignHCenter});
        if (!d.fonction.isEmpty())
            fonction = std::make_unique<PaveLettre>(e, support, d.fonction, largeurColonne,
                                                    StylePave{.taille = 11, .italique = true, .alignement = Qt::AlignHCenter});
        // Must add up the same gaps as the drawing below, 3 under the signature and 4 between name
        // and function, or the column is no longer centred.
        double hColonne = signature.isNull() ? 0 : tSignature.height() + 3;
        if (nom) hColonne += nom->hauteur();
        if (fonction) hColonne += (nom ? 4 : 0) + fonction->hauteur();
        // The stamp's height counts even without a stamp. With 125 for it and a column of 46 + 3 +
        // 14 + 4 + 13 = 80, the row is 125 high and the column starts 22.5 down.
        const double hRangee = std::max(d.tailleCachet, hColonne);
        if (!cachet.isNull()) {
            const QSizeF tCachet = tailleLettreAHauteur(cachet, d.tailleCachet);
            p.drawImage(QRectF(QPointF(gauche, y + (hRangee - tCachet.height()) / 2), tCachet), cachet);
        }
        double yc = y + (hRangee - hColonne) / 2;
        if (!signature.isNull()) {
            p.drawImage(QRectF(QPointF(xColonne + (largeurColonne - tSignature.width()) / 2, yc), tSignature), signature);
            yc += tSignature.height() + 3;
        }
        if (nom) {
            nom->dessiner(p, QPointF(xColonne, yc), basContenu);
            yc += nom->hauteur() + 4;
        }
        if (fonction) fonction->dessiner(p, QPointF(xColonne, yc), basContenu);
    }
    // Lifts the clip before the foot is drawn: the rule and the mentions lie below basContenu and
    // would not appear under it.
    p.restore();
    if (mentions) {
        p.save();
        p.setPen(QPen(Qt::black, 0.9));
        // A stroke is centred on its line, so half the thickness is added to make it fill hautPied
        // to hautPied + 0.9.
        p.drawLine(QPointF(gauche, hautPied + 0.45), QPointF(droite, hautPied + 0.45));
        p.restore();
        // No limit is needed, since hautPied was derived from this block's height and its last
        // line ends at the bottom of the zone.
        mentions->dessiner(p, QPointF(gauche, hautPied + 0.9 + 5));
    }
    return e.finir();
}
}
