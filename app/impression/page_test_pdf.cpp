/*
 * Builds a one-page PDF that lets a user judge a printer by eye and with a ruler. The frame and
 * the ruler are drawn in real millimetres, while text, spacing, grey squares and barcode grow with
 * the width of the paper. The middle content is gathered in a column and drawn in one go, and the
 * footer is then placed upward from the bottom of the same zone. Painter changes are kept between
 * save() and restore(), so one part does not alter the next.
 */
#include "impression/page_test_pdf.h"
#include "plateforme/horloge.h"
#include "services/pdf/ecriture_pdf.h"
#include "services/pdf/mise_en_page_pdf.h"
#include <QPainter>
#include <cmath>

namespace zolt {

// A “Salle 2” — étage… comes out as A "Salle 2" - étage...: the accented letter is within Latin-1
// and stays, the others are replaced. A text made only of characters without a substitute ends up
// empty, which the footer checks for.
QString latin1Pdf(const QString& texte)
{
    if (texte.isEmpty()) return texte;
    QString r;
    // Going through UCS-4 makes a character outside the basic plane one value, so it is dropped
    // whole rather than as two surrogates.
    for (const char32_t c : texte.toUcs4()) {
        // Inside this switch, continue moves on to the next character; only the default case
        // reaches the Latin-1 test below.
        switch (c) {
        case 0x2014: case 0x2013: case 0x2012: case 0x2212: case 0x2022: r += QLatin1Char('-'); continue;
        case 0x2026: r += QStringLiteral("..."); continue;
        case 0x2018: case 0x2019: case 0x201A: case 0x2032: r += QLatin1Char('\''); continue;
        case 0x201C: case 0x201D: case 0x201E: case 0x2033: r += QLatin1Char('"'); continue;
        case 0x202F: case 0x2009: case 0x2007: r += QLatin1Char(' '); continue;
        case 0x20AC: r += QStringLiteral("EUR"); continue;
        case 0x2192: r += QStringLiteral("->"); continue;
        case 0x2190: r += QStringLiteral("<-"); continue;
        case 0x2713: case 0x2714: r += QLatin1Char('v'); continue;
        case 0x2717: r += QLatin1Char('x'); continue;
        default: break;
        }
        if (c <= 255) r += QChar(char16_t(c));
    }
    return r;
}

QString PageTestPdf::nomTravail(const FormatPage& taille) { return QStringLiteral("TarvixPrinter - page de test ") + taille.libelle(); }

namespace {
// One centimetre in PDF points, the unit of the drawing code below.
constexpr double cm = 10 * FormatPdf::ptParMm;

// A row of eleven touching squares from white to black. The height reported is one side, whatever
// width is offered, and the row takes eleven sides across: 165 points for a side of 15.
class BlocDegrade : public BlocPdf {
public:
    explicit BlocDegrade(double cote) : _cote(cote) {}
    double hauteur(const EcriturePdf&, double) const override { return _cote; }
    void dessiner(EcriturePdf&, QPainter& p, const QRectF& z) const override
    {
        p.save();
        p.setPen(QPen(Qt::black, 0.3));
        for (int i = 0; i <= 10; ++i) {
            // Step 0 gives 255 (white), step 5 rounds 127.5 to 128, and step 10 gives 0 (black).
            // The thin outline keeps the white square visible.
            const int gris = int(std::lround((1.0 - i / 10.0) * 255));
            p.setBrush(QColor(gris, gris, gris));
            p.drawRect(QRectF(z.x() + i * _cote, z.y(), _cote, _cote));
        }
        p.restore();
    }

private:
    double _cote;
};
}

QByteArray PageTestPdf::construire(const FormatPage& taille, const QString& libelle)
{
    // Scale relative to a width of 210 mm: 1 at that width, about 0.70 on a page 148 mm wide.
    const double s = taille.largeurMm() / 210.0;
    const FormatPdf f = FormatPdf::millimetres(taille.largeurMm(), taille.hauteurMm(), 0);
    EcriturePdf e(nomTravail(taille));
    QPainter& p = e.nouvellePage(f);

    // 1. The frame, 1 cm inside every edge.
    p.save();
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(f.page().adjusted(cm, cm, -cm, -cm));
    p.restore();

    // 2. The ruler: a tick every centimetre, every fifth one long (cut at the strip's height).
    const double longueurMm = taille.largeurMm() - 20;
    const QRectF bande(cm, cm, longueurMm * FormatPdf::ptParMm, 5 * FormatPdf::ptParMm);
    p.save();
    // Without the save() and restore() around it, this clip would also cut off all that is drawn
    // later.
    p.setClipRect(bande);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Only whole centimetres count: a page 148 mm wide has 128 mm of ruler, so graduations is 12
    // and the loop runs from 0 to 12.
    const int graduations = int(std::floor(longueurMm / 10));
    for (int i = 0; i <= graduations; ++i) {
        const double longueur = (i % 5 == 0 ? 8 : 2.5) * FormatPdf::ptParMm;
        p.drawRect(QRectF(bande.x() + i * cm, bande.y(), 0.6, longueur));
    }
    p.restore();

    // 3. The content column.
    const QRectF zone(cm + 12 * s, cm + 18 * s, f.largeur - 2 * (cm + 12 * s), f.hauteur - (cm + 18 * s) - (cm + 12 * s));
    const QColor grisFonce = QColor::fromRgbF(0.259f, 0.259f, 0.259f);
    auto paragraphe = [&](ColonnePdf& c, const QString& t, bool gras = false) {
        StyleTexte st;
        st.taille = 10.5 * s;
        st.gras = gras;
        st.interligne = 1.5;
        c.texte(t, st).espace(5 * s);
    };
    const int l = int(std::lround(taille.largeurMm())), h = int(std::lround(taille.hauteurMm()));
    ColonnePdf c;
    c.texte(QStringLiteral("TarvixPrinter"), {30 * s, true});
    c.texte(QStringLiteral("Page de test %1 (%2 x %3 mm) - ZOLT Printer Services").arg(taille.libelle()).arg(l).arg(h),
            {11 * s, false, Qt::AlignLeft, grisFonce});
    c.espace(14 * s);
    paragraphe(c, QStringLiteral("Cette page sort telle qu'elle a été dessinée, sans mise à l'échelle : comparez-la aux trois points "
                                 "ci-dessous avant de confier vos factures à l'imprimante. Accents : é è à ç ô ù ë — « ZOLT »."));
    c.espace(10 * s);
    c.texte(QStringLiteral("Ce que cette page vérifie"), {13 * s, true});
    c.espace(6 * s);
    paragraphe(c, QStringLiteral("1. Le cadre doit être entier, à 1 cm du bord sur les quatre côtés, et la règle doit mesurer %1 mm : "
                                 "sinon la page est mise à l'échelle ou décalée.")
                      .arg(int(std::lround(longueurMm))));
    paragraphe(c, QStringLiteral("2. Le dégradé doit passer du blanc au noir sans bandes ni caractères étranges : sinon le pilote ne "
                                 "convient pas à l'imprimante - installez celui du fabricant."));
    paragraphe(c, QStringLiteral("3. Le code-barres doit être net et se lire au lecteur."));
    c.espace(8 * s);
    c.bloc(std::make_shared<BlocDegrade>(15 * s));
    c.espace(14 * s);
    // The height of the caption is taken off the 42 * s given to the barcode, so a taller font
    // shortens the bars.
    const double hauteurTexte = e.mesures(e.police(9 * s)).height() + 1;
    c.code(TypeCode::Code128, QString::fromLatin1(codeBarres), 190 * s, 42 * s - hauteurTexte, QString::fromLatin1(codeBarres), 9 * s,
           Qt::AlignLeft);
    c.dessiner(e, p, zone);

    // 9 to 12. Pushed to the bottom of the frame: a rule, then the printer and the time.
    const QFont pied = e.police(9 * s);
    const QFont piedGras = e.police(9 * s, true);
    // Both footer texts share one row, so it takes the height of the taller font.
    const double hPied = std::max(e.mesures(pied).height(), e.mesures(piedGras).height());
    const double basPied = zone.bottom() - 2 * s;
    const QRectF ligne(zone.x(), basPied - hPied, zone.width(), hPied);
    p.save();
    p.setPen(QPen(Qt::black, 0.5));
    p.drawLine(QPointF(zone.left(), ligne.top() - 4 * s), QPointF(zone.right(), ligne.top() - 4 * s));
    const QString droite = QStringLiteral("Imprimante prête - ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    p.setFont(piedGras);
    p.setPen(Qt::black);
    // Measured with the bold font the text is drawn in; this width also decides how much room the
    // printer name has left.
    const double largeurDroite = e.mesures(piedGras).horizontalAdvance(droite) + 1;
    p.drawText(QRectF(ligne.right() - largeurDroite, ligne.y(), largeurDroite, hPied), int(Qt::AlignRight | Qt::AlignVCenter), droite);
    const QString gauche = latin1Pdf(libelle);
    if (!gauche.isEmpty()) {
        p.setFont(pied);
        p.setPen(grisFonce);
        // The name gets what remains after the date and a gap of 6 * s, and is shortened with an
        // ellipsis if it is longer, so the two texts do not overlap.
        const QRectF g(ligne.x(), ligne.y(), ligne.width() - largeurDroite - 6 * s, hPied);
        p.drawText(g, int(Qt::AlignLeft | Qt::AlignVCenter), e.mesures(pied).elidedText(gauche, Qt::ElideRight, g.width()));
    }
    p.restore();
    return e.finir();
}
}
