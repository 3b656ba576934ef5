#include "components/faces_preset_carte.h"
#include "services/pdf/codes_pdf.h"
#include "services/pdf/polices_pdf.h"
#include <QJsonDocument>
#include <QJsonValue>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

namespace zolt::cartes {

const std::array<StyleCarte, 10>& styles()
{
    static const std::array<StyleCarte, 10> s{{{"Classique", 0, false, 0},
                                               {"Latéral", 0, true, 1},
                                               {"Dégradé", 1, true, 2},
                                               {"Bandeaux", 1, false, 3},
                                               {"Épuré", 0, false, 4},
                                               {"Latéral D.", 0, true, 5},
                                               {"Premium", 1, true, 6},
                                               {"Bas dégradé", 0, false, 7},
                                               {"Cadre doux", 1, false, 8},
                                               {"Filets", 0, true, 9}}};
    return s;
}

ReglagePreset ReglagePreset::fromJson(const QJsonObject& o)
{
    const auto reel = [&o](const char* cle) {
        const QJsonValue v = o.value(QLatin1String(cle));
        return v.isDouble() ? v.toDouble() : 1.0;
    };
    return ReglagePreset{reel("fs"), reel("qs"), reel("ps"), reel("rns"), reel("ris"), reel("vns"), reel("vms")};
}

QByteArray ReglagePreset::enTexte() const
{
    QJsonObject o;
    for (const auto& [cle, v] : {std::pair{"fs", fs}, std::pair{"qs", qs}, std::pair{"ps", ps}, std::pair{"rns", rns}, std::pair{"ris", ris},
                                 std::pair{"vns", vns}, std::pair{"vms", vms}})
        o.insert(QLatin1String(cle), v);
    return objetOrdonne(o, {QStringLiteral("fs"), QStringLiteral("qs"), QStringLiteral("ps"), QStringLiteral("rns"), QStringLiteral("ris"),
                            QStringLiteral("vns"), QStringLiteral("vms")});
}

// Names of their own: the template faces of this folder have helpers of the same names.
namespace preset_detail {
bool renseigne(const QString& t) { return !t.isEmpty() && t != QLatin1String("no"); }

const QColor noir(0, 0, 0), gris(0x75, 0x75, 0x75), grisNumero(0x42, 0x42, 0x42), grisCadre(0xE0, 0xE0, 0xE0), blanc(255, 255, 255);

QFont police(double taille, bool gras = false, bool italique = false, double espacement = 0)
{
    QFont f(PolicesPdf::famille());
    f.setPointSizeF(qMax(1.0, taille));
    f.setBold(gras);
    f.setItalic(italique);
    if (espacement != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, espacement);
    return f;
}

constexpr qreal ascenteCarte = 0.718, descenteCarte = 0.207;

// Lays the text out in at most `lignes` lines of the width (0: no limit); draws them at `pos`
// when a painter is given. Returns the height of the lines kept.
qreal texte(QPainter& p, bool dessiner, QPointF pos, qreal largeur, const QString& t, const QFont& f, const QColor& c, int lignes,
            Qt::Alignment a = Qt::AlignLeft, qreal interligne = 0)
{
    if (t.isEmpty() || largeur <= 0) return 0;
    QTextLayout l(t, f, p.device());
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    o.setAlignment(a);
    l.setTextOption(o);
    l.beginLayout();
    qreal y = 0;
    int n = 0;
    // The card's sizes were set for the line metrics of the standard PDF sans face, 0.718 em
    // above the baseline and 0.207 em below; the embedded face's own are a quarter taller, and
    // with them a name on two lines pushed the last info lines under the number strip.
    const qreal taille = f.pointSizeF();
    while (lignes <= 0 || n < lignes) {
        QTextLine ligne = l.createLine();
        if (!ligne.isValid()) break;
        ligne.setLineWidth(largeur);
        ligne.setPosition(QPointF(0, y + ascenteCarte * taille - ligne.ascent()));
        y += (ascenteCarte + descenteCarte) * taille + interligne;
        ++n;
    }
    l.endLayout();
    if (n > 0) y -= interligne;
    if (dessiner) {
        p.setPen(c);
        for (int i = 0; i < n; ++i) l.lineAt(i).draw(&p, pos);
    }
    return y;
}

struct Couleurs {
    QColor primaire, accent, clair, surPrimaire;
    bool sombre;
    QColor nom() const { return sombre ? surPrimaire : primaire; }
    QColor libelle() const { return sombre ? surPrimaire : gris; }
    QColor valeur() const { return sombre ? surPrimaire : noir; }
};

QString entreprise(const DonneesCarte& d) { return d.entreprise.isEmpty() ? d.entrepriseVide : d.entreprise.toUpper(); }

// The header: the logo in a white circle, then the company and the card's title.
qreal entete(QPainter& p, bool dessiner, const DonneesCarte& f, const QRectF& zone, bool bande, const QColor& couleurTexte, int alignement)
{
    const qreal gauche = 10, droite = 10, haut = bande ? 5 : 7, bas = bande ? 5 : 0;
    const bool logo = !f.logo.isNull();
    const qreal x0 = zone.x() + gauche + (logo ? 33 : 0), largeur = zone.width() - gauche - droite - (logo ? 33 : 0);
    const Qt::Alignment a = alignement == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
    const QFont fe = police(10.5, true), fc = police(6, false, false, 0.8);
    const qreal h1 = texte(p, false, {}, largeur, entreprise(f), fe, couleurTexte, 2, a, -1.5);
    const qreal h2 = texte(p, false, {}, largeur, f.titre, fc, couleurTexte, 1, a);
    const qreal contenu = qMax(logo ? 26.0 : 0.0, h1 + h2);
    const qreal h = haut + contenu + bas;
    if (!dessiner) return h;
    const qreal yTexte = zone.y() + haut + (contenu - h1 - h2) / 2;
    if (logo) {
        const QRectF cercle(zone.x() + gauche, zone.y() + haut + (contenu - 26) / 2, 26, 26);
        QPainterPath chemin;
        chemin.addEllipse(cercle);
        p.fillPath(chemin, blanc);
        p.save();
        p.setClipPath(chemin);
        const QImage l = f.logo.scaled(QSize(104, 104), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const qreal echelle = 26.0 / qMin(l.width(), l.height());
        const QSizeF taille(l.width() * echelle, l.height() * echelle);
        p.drawImage(QRectF(cercle.center() - QPointF(taille.width() / 2, taille.height() / 2), taille), l);
        p.restore();
    }
    texte(p, true, {x0, yTexte}, largeur, entreprise(f), fe, couleurTexte, 2, a, -1.5);
    texte(p, true, {x0, yTexte + h1}, largeur, f.titre, fc, couleurTexte, 1, a);
    return h;
}


// The number strip at the foot of the recto; `degrade` fills it from primary to accent.
qreal bande(QPainter& p, bool dessiner, const DonneesCarte& f, const QRectF& zone, const QColor& fond, const QColor& couleurTexte, const QColor* fin = nullptr)
{
    const QString& prefixe = f.prefixeBas;
    const QFont fn = police(6.5, true, false, 0.8), fm = police(6, false, true);
    const qreal largeur = zone.width() - 20;
    const QFontMetricsF mn(fn, p.device());
    const qreal wNumero = qMin(largeur, mn.horizontalAdvance(prefixe + f.numero) + 2);
    const qreal h1 = texte(p, false, {}, largeur, prefixe + f.numero, fn, couleurTexte, 1);
    const qreal h2 = f.mention.isEmpty() ? 0 : texte(p, false, {}, largeur - wNumero, f.mention, fm, couleurTexte, 1, Qt::AlignRight);
    const qreal h = 6 + qMax(h1, h2);
    if (!dessiner) return h;
    const QRectF r(zone.x(), zone.bottom() - h, zone.width(), h);
    if (fin) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, fond);
        g.setColorAt(1, *fin);
        p.fillRect(r, g);
    } else {
        p.fillRect(r, fond);
    }
    texte(p, true, {r.x() + 10, r.y() + 3 + (qMax(h1, h2) - h1) / 2}, largeur, prefixe + f.numero, fn, couleurTexte, 1);
    if (!f.mention.isEmpty())
        texte(p, true, {r.x() + 10 + wNumero, r.y() + 3 + (qMax(h1, h2) - h2) / 2}, largeur - wNumero, f.mention, fm, couleurTexte, 1, Qt::AlignRight);
    return h;
}

void photo(QPainter& p, const DonneesCarte& f, const PresetCarte& pr, const QRectF& cadre, const Couleurs& c)
{
    const StyleCarte& s = styles().at(qBound(0, pr.modele, 9));
    QPainterPath forme;
    if (s.photoRonde) forme.addEllipse(cadre);
    else forme.addRoundedRect(cadre, 6, 6);
    p.fillPath(forme, c.clair);
    if (!f.photo.isNull()) {
        p.save();
        p.setClipPath(forme);
        const qreal echelle = qMax(cadre.width() / f.photo.width(), cadre.height() / f.photo.height());
        const QSizeF taille(f.photo.width() * echelle, f.photo.height() * echelle);
        p.drawImage(QRectF(cadre.center() - QPointF(taille.width() / 2, taille.height() / 2), taille), f.photo);
        p.restore();
    } else {
        p.setPen(c.primaire);
        p.setFont(police(24, true));
        p.drawText(cadre, Qt::AlignCenter, (f.initiales.isEmpty() ? QStringLiteral("?") : f.initiales));
    }
    p.setPen(QPen(c.sombre ? c.surPrimaire : c.primaire, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(forme);
}

// The body between header and foot: the photo frame, then the name, a rule and the info lines.
void corps(QPainter& p, const DonneesCarte& f, const PresetCarte& pr, const QRectF& zone, const Couleurs& c)
{
    const QRectF r = zone.adjusted(10, 8, -10, -8);
    qreal x = r.x();
    if (f.afficherPhoto) {
        const qreal cote = qBound(44.0, 66 * pr.reglage.ps, 104.0);
        photo(p, f, pr, QRectF(r.x(), r.y(), cote, cote), c);
        x += cote + 10;
    }
    const qreal largeur = r.right() - x;
    qreal y = r.y();
    y += texte(p, true, {x, y}, largeur, f.nom, police(12.5 * f.reduction * pr.reglage.fs * pr.reglage.rns, true), c.nom(), 2, Qt::AlignLeft, -1.5);
    y += 3;
    p.fillRect(QRectF(x, y, 38, 2), c.accent);
    y += 2 + 4;
    const double facteur = f.reduction * pr.reglage.ris * pr.reglage.fs;
    const QFont fl = police(6.5 * facteur, true), fv = police(8.5 * facteur, true);
    // The labels' column is 48 pt, widened (up to 58) so that the widest label shown keeps a gap
    // of 4 pt before the values: the embedded face's capitals are wider than the ones the card
    // was measured for, and "TÉLÉPHONE" touched its value. A longer label wraps inside it.
    const QFontMetricsF ml(fl, p.device());
    qreal plusLarge = 0;
    for (const auto& [libelle, valeur] : f.lignes)
        if (renseigne(valeur)) plusLarge = qMax(plusLarge, ml.horizontalAdvance(libelle.toUpper()));
    const qreal colonne = qBound(48.0, plusLarge + 4, 58.0);
    for (const auto& [libelle, valeur] : f.lignes) {
        if (!renseigne(valeur)) continue;
        const qreal hl = texte(p, true, {x, y}, colonne - 4, libelle.toUpper(), fl, c.libelle(), 0);
        const qreal hv = texte(p, true, {x + colonne, y}, largeur - colonne, valeur, fv, c.valeur(), 1);
        y += qMax(hl, hv) + 1.8;
    }
}

enum class Pied { Aucun, Accent, Primaire, Degrade, Barre };

// One vertical stack of the recto: header, gap, optional rule, body and foot.
void pile(QPainter& p, const DonneesCarte& f, const PresetCarte& pr, const QRectF& zone, const Couleurs& c, bool enteteBande, qreal ecart, bool regle, Pied pied)
{
    const StyleCarte& s = styles().at(qBound(0, pr.modele, 9));
    qreal y = zone.y();
    if (enteteBande) {
        const qreal h = entete(p, false, f, zone, true, c.surPrimaire, s.alignementEntete);
        p.fillRect(QRectF(zone.x(), y, zone.width(), h), c.primaire);
        y += entete(p, true, f, zone, true, c.surPrimaire, s.alignementEntete);
    } else {
        y += entete(p, true, f, zone, false, c.sombre ? c.surPrimaire : c.primaire, s.alignementEntete);
    }
    y += ecart;
    if (regle) {
        p.fillRect(QRectF(zone.x() + 10, y, zone.width() - 20, 1), c.accent);
        y += 1;
    }
    qreal bas = zone.bottom();
    switch (pied) {
    case Pied::Accent: bas -= bande(p, true, f, zone, c.accent, c.primaire); break;
    case Pied::Primaire: bas -= bande(p, true, f, zone, c.primaire, c.surPrimaire); break;
    case Pied::Degrade: bas -= bande(p, true, f, zone, c.primaire, c.surPrimaire, &c.accent); break;
    case Pied::Barre:
        p.fillRect(QRectF(zone.x(), zone.bottom() - 9, zone.width(), 9), c.accent);
        bas -= 9;
        break;
    case Pied::Aucun: break;
    }
    p.save();
    p.setClipRect(QRectF(zone.x(), y, zone.width(), bas - y));
    corps(p, f, pr, QRectF(zone.x(), y, zone.width(), bas - y), c);
    p.restore();
}


void recto(QPainter& p, const DonneesCarte& f, const PresetCarte& pr)
{
    const StyleCarte& s = styles().at(qBound(0, pr.modele, 9));
    const Palette& pal = palettes().at(qBound(0, pr.palette, 5));
    const Couleurs c{QColor::fromRgba(pal.primaire), QColor::fromRgba(pal.accent), QColor::fromRgba(pal.clair), QColor::fromRgba(pal.surPrimaire),
                     s.disposition == 2 || s.disposition == 6};
    const QRectF page(0, 0, largeurId1, hauteurId1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(page);
    p.fillRect(page, blanc);
    switch (s.disposition) {
    case 0: case 3: pile(p, f, pr, page, c, true, 0, false, Pied::Accent); break;
    case 1:
        p.fillRect(QRectF(0, 0, 12, page.height()), c.primaire);
        pile(p, f, pr, page.adjusted(12, 0, 0, 0), c, false, 4, false, Pied::Accent);
        break;
    case 2: {
        QLinearGradient g(page.topLeft(), page.bottomRight());
        g.setColorAt(0, c.primaire);
        g.setColorAt(1, c.accent);
        p.fillRect(page, g);
        pile(p, f, pr, page, c, false, 4, false, Pied::Aucun);
        break;
    }
    case 4:
        pile(p, f, pr, page, c, false, 3, true, Pied::Primaire);
        p.setPen(QPen(c.primaire, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRect(page.adjusted(0.8, 0.8, -0.8, -0.8));
        break;
    case 5:
        pile(p, f, pr, page.adjusted(0, 0, -12, 0), c, false, 4, false, Pied::Accent);
        p.fillRect(QRectF(page.width() - 12, 0, 12, page.height()), c.primaire);
        break;
    case 6:
        p.fillRect(page, c.primaire);
        pile(p, f, pr, page, c, false, 4, false, Pied::Barre);
        break;
    case 7: pile(p, f, pr, page, c, false, 3, true, Pied::Degrade); break;
    case 8:
        p.fillRect(page, c.clair);
        pile(p, f, pr, page, c, true, 0, false, Pied::Primaire);
        p.setPen(QPen(c.primaire, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(page.adjusted(0.65, 0.65, -0.65, -0.65));
        break;
    case 9:
        p.fillRect(QRectF(0, 0, 7, page.height()), c.primaire);
        pile(p, f, pr, page.adjusted(7, 0, -7, 0), c, true, 0, false, Pied::Accent);
        p.fillRect(QRectF(page.width() - 7, 0, 7, page.height()), c.accent);
        break;
    default: break;
    }
    p.restore();
}

void verso(QPainter& p, const DonneesCarte& f, const PresetCarte& pr)
{
    const QRectF page(0, 0, largeurId1, hauteurId1);
    const ReglagePreset& r = pr.reglage;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(page);
    p.fillRect(page, blanc);
    const QFont fe = police(10 * r.fs, true);
    const qreal hBande = 12 + texte(p, false, {}, page.width() - 16, entreprise(f), fe, blanc, 1, Qt::AlignHCenter);
    p.fillRect(QRectF(0, 0, page.width(), hBande), noir);
    texte(p, true, {8, 6}, page.width() - 16, entreprise(f), fe, blanc, 1, Qt::AlignHCenter);
    p.fillRect(QRectF(0, page.height() - 9, page.width(), 9), noir);

    const QRectF milieu(8, hBande + 5, page.width() - 16, page.height() - 9 - hBande - 10);
    qreal q = qBound(56.0, 96 * r.qs, 130.0);
    const QString& nom = f.nom;
    const QString ligneNumero = f.libelleNumeroVerso + f.numero;
    const QString& scan = f.texteScan;
    const QFont fn = police(9.5 * r.fs * r.vns, true), fm = police(7.5 * r.fs * r.vms), fs = police(6.5 * r.fs);
    const qreal hNom = texte(p, false, {}, milieu.width(), nom, fn, noir, 1, Qt::AlignHCenter);
    const qreal hNum = texte(p, false, {}, milieu.width(), ligneNumero, fm, grisNumero, 0, Qt::AlignHCenter);
    const qreal hScan = texte(p, false, {}, milieu.width(), scan, fs, gris, 2, Qt::AlignHCenter);
    // The code gives way to the name, the number and the scan line when the card is too short for
    // all of them at its size (it still reads at 40 points).
    q = qMax(40.0, qMin(q, milieu.height() - (8 + 1.6) - 5 - hNom - hNum - 3 - hScan));
    const qreal cadre = q + 8 + 1.6;
    const qreal total = cadre + 5 + hNom + hNum + 3 + hScan;
    // Centred when it fits; otherwise from the top, so that the code stays whole.
    qreal y = total <= milieu.height() ? milieu.y() + (milieu.height() - total) / 2 : milieu.y();
    p.save();
    p.setClipRect(milieu.adjusted(-8, -5, 8, 5));
    const QRectF cadreQr(milieu.center().x() - cadre / 2, y, cadre, cadre);
    p.setPen(QPen(grisCadre, 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(cadreQr.adjusted(0.4, 0.4, -0.4, -0.4), 4, 4);
    CodesPdf::dessiner(p, QRectF(cadreQr.x() + 4.8, cadreQr.y() + 4.8, q, q), TypeCode::QrNiveauL, f.numero);
    y += cadre + 5;
    y += texte(p, true, {milieu.x(), y}, milieu.width(), nom, fn, noir, 1, Qt::AlignHCenter);
    y += texte(p, true, {milieu.x(), y}, milieu.width(), ligneNumero, fm, grisNumero, 0, Qt::AlignHCenter);
    y += 3;
    texte(p, true, {milieu.x(), y}, milieu.width(), scan, fs, gris, 2, Qt::AlignHCenter);
    p.restore();
    p.restore();
}
}

void dessinerRectoPreset(QPainter& p, const DonneesCarte& d, const PresetCarte& preset) { preset_detail::recto(p, d, preset); }

void dessinerVersoPreset(QPainter& p, const DonneesCarte& d, const PresetCarte& preset) { preset_detail::verso(p, d, preset); }


QImage imagePreset(const DonneesCarte& d, const PresetCarte& preset, bool recto, int largeurPixels)
{
    const double echelle = largeurPixels / largeurId1;
    QImage image(largeurPixels, int(std::ceil(hauteurId1 * echelle)), QImage::Format_ARGB32_Premultiplied);
    // 72 units to the inch, so that point sizes are the layout's own units under the scale.
    image.setDotsPerMeterX(qRound(72 / 0.0254));
    image.setDotsPerMeterY(qRound(72 / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(echelle, echelle);
    if (recto) dessinerRectoPreset(p, d, preset);
    else dessinerVersoPreset(p, d, preset);
    return image;
}
}
