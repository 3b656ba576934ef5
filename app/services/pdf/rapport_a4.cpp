/*
 * Supplies the parts of an A4 report. The title band and the two panels are each composed in a
 * temporary column, then added to the caller's column as one tinted frame; the table comes back as
 * a description the caller can still adjust before adding it. The flowing label and value block is
 * measured and drawn in separate passes that rely on one placement routine.
 */
#include "services/pdf/rapport_a4.h"
#include <QPainter>

namespace zolt::rapport_a4 {

namespace {

// Label and value pairs laid out like words: as many on a line as fit, then the next line.
class BlocFlux : public BlocPdf {
public:
    explicit BlocFlux(Paires items) : _items(std::move(items)) {}

    struct Place {
        int item;
        double x, y;
    };
    // Measuring and drawing both call this, so the height reserved matches what is drawn. With l =
    // 200 and items 90, 80 and 60 wide, the first sits at x = 0, the second at 110 (110 + 80
    // fits), and the third, due at 210, wraps to x = 0 one line lower.
    QList<Place> placer(const EcriturePdf& e, double l, double* hauteurTotale) const
    {
        const QFontMetricsF mg = e.mesures(e.police(taille, true)), mv = e.mesures(e.police(taille));
        const double hl = std::max(mg.height(), mv.height());
        QList<Place> r;
        double x = 0, y = 0;
        for (int i = 0; i < _items.size(); ++i) {
            const double w = largeurItem(mg, mv, i);
            // Without x > 0, an item wider than l would wrap from an empty line and leave a blank
            // one above it.
            if (x > 0 && x + w > l) {
                x = 0;
                y += hl + entreLignes;
            }
            r.append({i, x, y});
            x += w + entreItems;
        }
        // y is the top of the last line, whose own height is still to be added.
        if (hauteurTotale) *hauteurTotale = _items.isEmpty() ? 0 : y + hl;
        return r;
    }
    double largeurItem(const QFontMetricsF& mg, const QFontMetricsF& mv, int i) const
    {
        return mg.horizontalAdvance(_items[i].first + QStringLiteral(": ")) + mv.horizontalAdvance(_items[i].second);
    }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        double h = 0;
        placer(e, l, &h);
        return h;
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        const QFont fg = e.police(taille, true), fv = e.police(taille);
        const QFontMetricsF mg = e.mesures(fg);
        p.save();
        p.setPen(Qt::black);
        for (const Place& pl : placer(e, z.width(), nullptr)) {
            const QString label = _items[pl.item].first + QStringLiteral(": ");
            // drawText takes the baseline, hence the ascent; the value starts from the same point,
            // so both fonts share one baseline.
            const QPointF base(z.x() + pl.x, z.y() + pl.y + mg.ascent());
            p.setFont(fg);
            p.drawText(base, label);
            p.setFont(fv);
            p.drawText(base + QPointF(mg.horizontalAdvance(label), 0), _items[pl.item].second);
        }
        p.restore();
    }

private:
    static constexpr double taille = 9, entreItems = 20, entreLignes = 3;
    Paires _items;
};

// A tinted box without frame, its corners rounded.
StyleCadre teinte(const QColor& fond, double rayon, double marge)
{
    StyleCadre s;
    // An invalid colour removes the black frame that StyleCadre has by default.
    s.trait = QColor();
    s.fond = fond;
    s.rayon = rayon;
    s.marge = marge;
    return s;
}

StyleTexte style(double taille, bool gras, const QColor& couleur, Qt::Alignment a = Qt::AlignHCenter)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.couleur = couleur;
    s.alignement = a;
    return s;
}
}

DocumentPdf document()
{
    DocumentPdf d(FormatPdf::a4().avecMarges(20));
    d.setPiedDePage(QStringLiteral("ZOLT par Norvanta  •  Page {page}/{pages}"), 8);
    return d;
}

void bandeauTitre(ColonnePdf& c, const QString& entreprise, const QString& succursale, const QString& titre)
{
    const QString nom = entreprise.trimmed().isEmpty() ? QStringLiteral("ZOLT") : entreprise;
    ColonnePdf dedans;
    dedans.texte(nom, style(18, true, Qt::white));
    if (!succursale.trimmed().isEmpty() && succursale != entreprise) dedans.texte(succursale, style(11, false, Qt::white));
    dedans.espace(3);
    dedans.texte(titre.toUpper(), style(12, true, Qt::white));
    c.cadre(dedans, teinte(bleuFonce, 6, 10));
    c.espace(10);
}

void blocInfos(ColonnePdf& c, const Paires& items)
{
    // BlocFlux draws each pair it is given, so blanks are dropped here; if none remains, the panel
    // is still added around a block of zero height.
    Paires gardes;
    for (const auto& i : items)
        if (!i.second.trimmed().isEmpty()) gardes.append(i);
    ColonnePdf dedans;
    dedans.bloc(std::make_shared<BlocFlux>(gardes));
    c.cadre(dedans, teinte(panneau, 4, 8));
    c.espace(10);
}

TableauPdf tableau(const QList<ColonneTableau>& colonnes, const QList<QStringList>& lignes)
{
    TableauPdf t;
    t.colonnes = colonnes;
    // Overrides the caller's alignment, on the table's own copy of the columns; the test avoids
    // indexing an empty list.
    if (!t.colonnes.isEmpty()) t.colonnes[0].alignement = Qt::AlignLeft;
    t.lignes = lignes;
    t.entete = style(9, true, Qt::white, Qt::AlignLeft);
    t.corps = style(9, false, Qt::black, Qt::AlignLeft);
    t.fondEntete = bleuFonce;
    t.traits = TableauPdf::Traits::Lignes;
    t.couleurTraits = QColor(0xE0, 0xE0, 0xE0);
    t.epaisseur = 0.5;
    t.fondAlterne = QColor(0xF5, 0xF5, 0xF5);
    t.hauteurEntete = 22;
    t.hauteurLigne = 18;
    t.marge = 4;
    t.repeterEntete = true;
    return t;
}

void totaux(ColonnePdf& c, const Paires& paires)
{
    c.espace(10);
    ColonnePdf dedans;
    if (paires.isEmpty()) {
        // Gives the panel some height when there is nothing to total.
        dedans.espace(12);
    } else {
        QList<PartieColonnes> parties;
        for (const auto& [label, valeur] : paires) {
            PartieColonnes p;
            p.contenu.texte(label, style(8, false, QColor(0x75, 0x75, 0x75)));
            p.contenu.texte(valeur, style(11, true, bleuFonce));
            parties.append(p);
        }
        dedans.colonnes(parties, 8);
    }
    c.cadre(dedans, teinte(panneau, 4, 8));
}
}
