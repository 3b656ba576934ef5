#include "services/pdf/mise_en_page_pdf.h"
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace zolt {
namespace {

constexpr double infini = 1e7;

QFont policeDe(const EcriturePdf& e, const StyleTexte& s)
{
    QFont f = e.police(s.taille, s.gras);
    if (s.italique) f.setItalic(true);
    return f;
}

double hauteurTexte(const EcriturePdf& e, const QString& texte, const StyleTexte& s, double largeur)
{
    if (texte.isEmpty()) return 0;
    const QFontMetricsF m = e.mesures(policeDe(e, s));
    const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1.0, largeur), infini),
                                    int(s.alignement | Qt::TextWordWrap), texte);
    if (s.lignesMax > 0) return std::min(r.height(), s.lignesMax * m.lineSpacing());
    return r.height();
}

void dessinerTexte(EcriturePdf& e, QPainter& p, const QRectF& zone, const QString& texte, const StyleTexte& s)
{
    if (texte.isEmpty()) return;
    p.save();
    p.setFont(policeDe(e, s));
    p.setPen(s.couleur);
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
            l.setLineWidth(zone.width());
            l.setPosition(QPointF(0, y));
            y += l.height() + s.interligne;
        }
        layout.endLayout();
        layout.draw(&p, zone.topLeft());
    }
    p.restore();
}

class BlocTexte : public BlocPdf {
public:
    BlocTexte(QString t, StyleTexte s) : _t(std::move(t)), _s(std::move(s)) {}
    double hauteur(const EcriturePdf& e, double l) const override
    {
        if (_s.interligne <= 0) return hauteurTexte(e, _t, _s, l);
        // The lines of plain wrapping, each followed by the extra leading.
        StyleTexte sansInterligne = _s;
        sansInterligne.interligne = 0;
        const double simple = hauteurTexte(e, _t, sansInterligne, l);
        const QFontMetricsF m = e.mesures(policeDe(e, _s));
        const int lignes = std::max(1, int(std::lround(simple / m.lineSpacing())));
        return simple + (lignes - 1) * _s.interligne;
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override { dessinerTexte(e, p, z, _t, _s); }

private:
    QString _t;
    StyleTexte _s;
};

class BlocLigne : public BlocPdf {
public:
    BlocLigne(QString g, QString d, StyleTexte sg, StyleTexte sd, bool etale)
        : _g(std::move(g)), _d(std::move(d)), _sg(std::move(sg)), _sd(std::move(sd)), _etale(etale)
    {
        _sg.alignement = Qt::AlignLeft;
        _sd.alignement = _etale ? Qt::AlignRight : Qt::AlignLeft;
    }
    // Spread: the value keeps its width (at most 60 %) at the right. Side by side: the label
    // keeps its width (at most half) and the value takes the rest.
    QPair<double, double> largeurs(const EcriturePdf& e, double l) const
    {
        if (_etale) {
            if (_d.isEmpty()) return {l, 0};
            const double ld = std::min(l * 0.6, e.mesures(policeDe(e, _sd)).horizontalAdvance(_d) + 1);
            return {l - ld - 4, ld};
        }
        if (_g.isEmpty()) return {0, l};
        const double lg = std::min(l * 0.5, e.mesures(policeDe(e, _sg)).horizontalAdvance(_g) + 1);
        return {lg, l - lg - 4};
    }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        const auto [lg, ld] = largeurs(e, l);
        return std::max(hauteurTexte(e, _g, _sg, lg), hauteurTexte(e, _d, _sd, ld));
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        const auto [lg, ld] = largeurs(e, z.width());
        dessinerTexte(e, p, QRectF(z.x(), z.y(), lg, z.height()), _g, _sg);
        dessinerTexte(e, p, QRectF(z.right() - ld, z.y(), ld, z.height()), _d, _sd);
    }

private:
    QString _g, _d;
    StyleTexte _sg, _sd;
    bool _etale;
};

class BlocSeparateur : public BlocPdf {
public:
    BlocSeparateur(double ep, double esp, bool pointille) : _ep(ep), _esp(esp), _pointille(pointille) {}
    double hauteur(const EcriturePdf&, double) const override { return _ep + 2 * _esp; }
    void dessiner(EcriturePdf&, QPainter& p, const QRectF& z) const override
    {
        p.save();
        QPen pen(Qt::black, _ep);
        if (_pointille) pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        const double y = z.y() + _esp + _ep / 2;
        p.drawLine(QPointF(z.left(), y), QPointF(z.right(), y));
        p.restore();
    }

private:
    double _ep, _esp;
    bool _pointille;
};

class BlocEspace : public BlocPdf {
public:
    explicit BlocEspace(double h) : _h(h) {}
    double hauteur(const EcriturePdf&, double) const override { return _h; }
    void dessiner(EcriturePdf&, QPainter&, const QRectF&) const override {}

private:
    double _h;
};

QRectF aligner(const QRectF& zone, QSizeF taille, Qt::Alignment a)
{
    double x = zone.x();
    if (a & Qt::AlignHCenter) x = zone.x() + (zone.width() - taille.width()) / 2;
    else if (a & Qt::AlignRight) x = zone.right() - taille.width();
    return QRectF(QPointF(x, zone.y()), taille);
}

class BlocImage : public BlocPdf {
public:
    BlocImage(QImage i, double lm, double hm, Qt::Alignment a) : _i(std::move(i)), _lm(lm), _hm(hm), _a(a) {}
    QSizeF taille(double l) const
    {
        if (_i.isNull()) return {};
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

class BlocCode : public BlocPdf {
public:
    BlocCode(TypeCode t, QString d, double l, double h, QString sous, StyleTexte s)
        : _t(t), _d(std::move(d)), _l(l), _h(h), _sous(std::move(sous)), _s(std::move(s))
    {
        _code = CodesPdf::vectoriser(_t, _d);
    }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        StyleTexte s = _s;
        s.alignement = Qt::AlignHCenter;
        if (!_code) return hauteurTexte(e, _d, s, l);
        const double texte = _sous.isEmpty() ? 0 : hauteurTexte(e, _sous, s, std::min(_l, l)) + 1;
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

class BlocCadre : public BlocPdf {
public:
    BlocCadre(ColonnePdf c, StyleCadre s) : _c(std::move(c)), _s(std::move(s)) {}
    double largeurCadre(double l) const { return _s.largeur > 0 ? std::min(_s.largeur, l) : l; }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        return _c.hauteur(e, largeurCadre(l) - 2 * _s.marge) + 2 * _s.marge;
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        const QRectF r = aligner(z, QSizeF(largeurCadre(z.width()), z.height()), _s.alignement);
        p.save();
        const double demi = _s.trait.isValid() ? _s.epaisseur / 2 : 0;
        const QRectF bord = r.adjusted(demi, demi, -demi, -demi);
        p.setPen(_s.trait.isValid() ? QPen(_s.trait, _s.epaisseur) : QPen(Qt::NoPen));
        p.setBrush(_s.fond.isValid() ? QBrush(_s.fond) : QBrush(Qt::NoBrush));
        if (_s.trait.isValid() || _s.fond.isValid()) {
            if (_s.rayon > 0) p.drawRoundedRect(bord, _s.rayon, _s.rayon);
            else p.drawRect(bord);
        }
        p.restore();
        _c.dessiner(e, p, r.adjusted(_s.marge, _s.marge, -_s.marge, -_s.marge));
    }

private:
    ColonnePdf _c;
    StyleCadre _s;
};

class BlocColonnes : public BlocPdf {
public:
    BlocColonnes(QList<PartieColonnes> p, double ecart) : _p(std::move(p)), _ecart(ecart) {}
    QList<double> largeurs(double l) const
    {
        double fixe = _ecart * std::max<qsizetype>(0, _p.size() - 1), poids = 0;
        for (const auto& x : _p) {
            if (x.largeur > 0) fixe += x.largeur;
            else poids += x.poids;
        }
        const double reste = std::max(0.0, l - fixe);
        QList<double> r;
        for (const auto& x : _p) r << (x.largeur > 0 ? x.largeur : (poids > 0 ? reste * x.poids / poids : 0));
        return r;
    }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        const QList<double> ls = largeurs(l);
        double h = 0;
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

// One row of a table (the header is a row too). The frame of a table drawn "Cadre" is made of
// the sides of each row, the top of the header and the bottom of the last row.
class BlocRangee : public BlocPdf {
public:
    BlocRangee(std::shared_ptr<const TableauPdf> t, QStringList cellules, bool entete, bool derniere,
               std::shared_ptr<BlocPdf> enteteRepete, int indice = -1)
        : _t(std::move(t)), _cellules(std::move(cellules)), _entete(entete), _derniere(derniere),
          _enteteRepete(std::move(enteteRepete)), _indice(indice)
    {
    }
    bool teintee() const { return !_entete && _t->fondAlterne.isValid() && _indice % 2 == 1; }
    QColor fond() const
    {
        if (_entete) return _t->fondEntete;
        const auto it = _t->stylesLignes.constFind(_indice);
        if (it != _t->stylesLignes.cend() && it->fond.isValid()) return it->fond;
        return teintee() ? _t->fondAlterne : QColor();
    }
    std::shared_ptr<BlocPdf> enteteARepeter() const override { return _enteteRepete; }
    bool gardeAvecSuivant() const override { return _entete; }

    QList<double> largeurs(double l) const
    {
        double total = 0;
        for (const auto& c : _t->colonnes) total += c.poids;
        QList<double> r;
        for (const auto& c : _t->colonnes) r << (total > 0 ? l * c.poids / total : 0);
        return r;
    }
    StyleTexte style(int i) const
    {
        StyleTexte s = _entete ? _t->entete : _t->corps;
        s.alignement = _t->colonnes[i].alignement;
        if (!_entete) {
            const auto it = _t->stylesLignes.constFind(_indice);
            if (it != _t->stylesLignes.cend()) {
                s.gras = s.gras || it->gras;
                if (it->couleur.isValid()) s.couleur = it->couleur;
                if (it->taille > 0) s.taille = it->taille;
            }
        }
        return s;
    }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        const QList<double> ls = largeurs(l);
        const double m = _t->marge;
        double h = 0;
        for (int i = 0; i < ls.size(); ++i)
            h = std::max(h, hauteurTexte(e, _cellules.value(i), style(i), ls[i] - 2 * m));
        if (h == 0) h = e.mesures(policeDe(e, style(0))).height();
        return std::max(h + 2 * m, _entete ? _t->hauteurEntete : _t->hauteurLigne);
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        const QList<double> ls = largeurs(z.width());
        const double m = _t->marge;
        p.save();
        if (const QColor f = fond(); f.isValid()) p.fillRect(z, f);
        double x = z.x();
        for (int i = 0; i < ls.size(); ++i) {
            // Cells shorter than the row's minimum height are centred in it.
            const StyleTexte s = style(i);
            const double ht = hauteurTexte(e, _cellules.value(i), s, ls[i] - 2 * m);
            const bool centre = (_entete ? _t->hauteurEntete : _t->hauteurLigne) > 0;
            const double dy = centre ? std::max(m, (z.height() - ht) / 2) : m;
            dessinerTexte(e, p, QRectF(x + m, z.y() + dy, ls[i] - 2 * m, z.height() - dy - m), _cellules.value(i), s);
            x += ls[i];
        }
        p.setPen(QPen(_t->couleurTraits, _t->epaisseur));
        using T = TableauPdf::Traits;
        const auto h = [&](double y) { p.drawLine(QPointF(z.left(), y), QPointF(z.right(), y)); };
        const auto v = [&](double xx) { p.drawLine(QPointF(xx, z.top()), QPointF(xx, z.bottom())); };
        switch (_t->traits) {
        case T::Aucun:
            break;
        case T::Lignes:
            if (!teintee()) h(z.bottom());
            break;
        case T::Cadre:
            v(z.left());
            v(z.right());
            if (_entete) h(z.top());
            if (_derniere || (_entete && _t->lignes.isEmpty())) h(z.bottom());
            break;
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
    std::shared_ptr<const TableauPdf> _t;
    QStringList _cellules;
    bool _entete, _derniere;
    std::shared_ptr<BlocPdf> _enteteRepete;
    int _indice;
};

class BlocSaut : public BlocPdf {
public:
    double hauteur(const EcriturePdf&, double) const override { return 0; }
    void dessiner(EcriturePdf&, QPainter&, const QRectF&) const override {}
    bool sautDePageAvant() const override { return true; }
};

struct Placement {
    int page;
    std::shared_ptr<BlocPdf> bloc;
    QRectF rect;
};

// Places the blocks on pages of the zone's height: a block that does not fit starts the next
// page (with its table's header when it repeats one), and a header left last on a page goes
// along with it.
std::vector<Placement> paginer(const EcriturePdf& e, const std::vector<std::shared_ptr<BlocPdf>>& blocs, const QRectF& zone)
{
    std::vector<Placement> places;
    int page = 0;
    double y = zone.y();
    for (const auto& b : blocs) {
        const double h = b->hauteur(e, zone.width());
        if (b->sautDePageAvant()) {
            if (y > zone.y()) {
                ++page;
                y = zone.y();
            }
            continue;
        }
        if (y + h > zone.bottom() + 0.01 && y > zone.y()) {
            ++page;
            y = zone.y();
            // The headers and titles that ended the previous page come along (never a whole page).
            std::vector<Placement> emportes;
            while (!places.empty() && places.back().page == page - 1 && places.back().bloc->gardeAvecSuivant() &&
                   places.back().rect.y() > zone.y() + 0.01) {
                emportes.insert(emportes.begin(), places.back());
                places.pop_back();
            }
            if (emportes.empty())
                if (auto t = b->enteteARepeter()) emportes.push_back({page, t, {}});
            for (auto& x : emportes) {
                const double hx = x.bloc->hauteur(e, zone.width());
                places.push_back({page, x.bloc, QRectF(zone.x(), y, zone.width(), hx)});
                y += hx;
            }
        }
        places.push_back({page, b, QRectF(zone.x(), y, zone.width(), h)});
        y += h;
    }
    return places;
}

// Draws placed blocks page by page; `finir` closes each page (footer, overlay).
void dessinerPages(EcriturePdf& e, const std::vector<Placement>& places, const FormatPdf& format,
                   const std::function<void(QPainter&, int)>& finir)
{
    const QRectF zone = format.zoneUtile();
    int courante = -1;
    for (const auto& pl : places) {
        while (courante < pl.page) {
            if (courante >= 0) finir(e.peintre(), courante);
            e.nouvellePage(format);
            ++courante;
        }
        QPainter& p = e.peintre();
        p.save();
        p.setClipRect(zone.adjusted(-1, -1, 1, 1));
        pl.bloc->dessiner(e, p, pl.rect);
        p.restore();
    }
    if (courante < 0) {
        e.nouvellePage(format);
        courante = 0;
    }
    finir(e.peintre(), courante);
}
}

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

ColonnePdf& ColonnePdf::bloc(std::shared_ptr<BlocPdf> b)
{
    if (b) _blocs.push_back(std::move(b));
    return *this;
}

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
    auto t = std::make_shared<TableauPdf>(tableau);
    t->entete.taille = taillePolice(t->entete.taille);
    t->corps.taille = taillePolice(t->corps.taille);
    QStringList titres;
    for (const auto& c : t->colonnes) titres << c.titre;
    auto entete = std::make_shared<BlocRangee>(t, titres, true, false, nullptr);
    _blocs.push_back(entete);
    for (int i = 0; i < t->lignes.size(); ++i)
        _blocs.push_back(std::make_shared<BlocRangee>(t, t->lignes[i], false, i == t->lignes.size() - 1,
                                                      t->repeterEntete ? entete : nullptr, i));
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

double TicketPdf::taillePolice(double taille) const { return _echelle ? _echelle(taille) : taille; }

FormatPdf TicketPdf::format(const EcriturePdf& e) const
{
    const double contenu = hauteur(e, _largeur - 2 * _marge);
    return FormatPdf::points(_largeur, std::max(contenu + 2 * _marge, 2 * _marge + 1), _marge);
}

QByteArray TicketPdf::construire(const QString& titre) const
{
    EcriturePdf e(titre);
    const FormatPdf f = _hauteurPage > 0 ? FormatPdf::points(_largeur, _hauteurPage, _marge) : format(e);
    const auto places = paginer(e, _blocs, f.zoneUtile());
    dessinerPages(e, places, f, [&](QPainter& p, int) {
        if (_calque) {
            p.save();
            _calque(p, f.page());
            p.restore();
        }
    });
    return e.finir();
}

DocumentPdf::DocumentPdf(const FormatPdf& format) : _format(format) {}

QByteArray DocumentPdf::construire(const QString& titre) const
{
    EcriturePdf e(titre);
    const QRectF zone = _format.zoneUtile();
    // Pagination first, so the footer knows the page count.
    const auto places = paginer(e, _blocs, zone);
    const int total = places.empty() ? 1 : places.back().page + 1;
    dessinerPages(e, places, _format, [&](QPainter& p, int n) {
        if (!_pied.isEmpty()) {
            QString t = _pied;
            t.replace(QLatin1String("{page}"), QString::number(n + 1)).replace(QLatin1String("{pages}"), QString::number(total));
            p.save();
            p.setFont(e.police(_taillePied));
            p.setPen(QColor(0x42, 0x42, 0x42));
            p.drawText(QRectF(zone.x(), zone.bottom() + 4, zone.width(), _format.margeBas - 4),
                       int(Qt::AlignHCenter | Qt::AlignTop), t);
            p.restore();
        }
        if (_calque) {
            p.save();
            _calque(p, _format.page());
            p.restore();
        }
    });
    return e.finir();
}
}
