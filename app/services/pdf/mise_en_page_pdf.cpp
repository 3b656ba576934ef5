#include "services/pdf/mise_en_page_pdf.h"
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace zolt {
namespace {

constexpr double infini = 1e7;

double hauteurTexte(const EcriturePdf& e, const QString& texte, const StyleTexte& s, double largeur)
{
    if (texte.isEmpty()) return 0;
    const QFontMetricsF m = e.mesures(e.police(s.taille, s.gras));
    const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1.0, largeur), infini),
                                    int(s.alignement | Qt::TextWordWrap), texte);
    return r.height();
}

void dessinerTexte(EcriturePdf& e, QPainter& p, const QRectF& zone, const QString& texte, const StyleTexte& s)
{
    if (texte.isEmpty()) return;
    p.save();
    p.setFont(e.police(s.taille, s.gras));
    p.setPen(s.couleur);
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
        const double simple = hauteurTexte(e, _t, {_s.taille, _s.gras, _s.alignement, _s.couleur, 0}, l);
        const QFontMetricsF m = e.mesures(e.police(_s.taille, _s.gras));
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
    BlocLigne(QString g, QString d, StyleTexte s) : _g(std::move(g)), _d(std::move(d)), _s(std::move(s)) {}
    double largeurDroite(const EcriturePdf& e, double l) const
    {
        if (_d.isEmpty()) return 0;
        const QFontMetricsF m = e.mesures(e.police(_s.taille, _s.gras));
        return std::min(l * 0.6, m.horizontalAdvance(_d) + 1);
    }
    double hauteur(const EcriturePdf& e, double l) const override
    {
        const double ld = largeurDroite(e, l);
        const double ecart = ld > 0 ? 4 : 0;
        StyleTexte g = _s, d = _s;
        g.alignement = Qt::AlignLeft;
        d.alignement = Qt::AlignRight;
        return std::max(hauteurTexte(e, _g, g, l - ld - ecart), hauteurTexte(e, _d, d, ld));
    }
    void dessiner(EcriturePdf& e, QPainter& p, const QRectF& z) const override
    {
        const double ld = largeurDroite(e, z.width());
        const double ecart = ld > 0 ? 4 : 0;
        StyleTexte g = _s, d = _s;
        g.alignement = Qt::AlignLeft;
        d.alignement = Qt::AlignRight;
        dessinerTexte(e, p, QRectF(z.x(), z.y(), z.width() - ld - ecart, z.height()), _g, g);
        dessinerTexte(e, p, QRectF(z.right() - ld, z.y(), ld, z.height()), _d, d);
    }

private:
    QString _g, _d;
    StyleTexte _s;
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
    _blocs.push_back(std::make_shared<BlocLigne>(g, d, s));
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
    const FormatPdf f = format(e);
    QPainter& p = e.nouvellePage(f);
    dessiner(e, p, f.zoneUtile());
    if (_calque) {
        p.save();
        _calque(p, f.page());
        p.restore();
    }
    return e.finir();
}

DocumentPdf::DocumentPdf(const FormatPdf& format) : _format(format) {}

QByteArray DocumentPdf::construire(const QString& titre) const
{
    EcriturePdf e(titre);
    const QRectF zone = _format.zoneUtile();
    struct Place {
        int page;
        QRectF rect;
    };
    // Pagination first, so the footer knows the page count.
    std::vector<Place> places;
    int page = 0;
    double y = zone.y();
    for (const auto& b : _blocs) {
        const double h = b->hauteur(e, zone.width());
        if (y + h > zone.bottom() + 0.01 && y > zone.y()) {
            ++page;
            y = zone.y();
        }
        places.push_back({page, QRectF(zone.x(), y, zone.width(), h)});
        y += h;
    }
    const int total = page + 1;
    auto finirPage = [&](QPainter& p, int n) {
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
    };
    int courante = -1;
    for (size_t i = 0; i < _blocs.size(); ++i) {
        while (courante < places[i].page) {
            if (courante >= 0) finirPage(e.peintre(), courante);
            e.nouvellePage(_format);
            ++courante;
        }
        QPainter& p = e.peintre();
        p.save();
        p.setClipRect(zone.adjusted(-1, -1, 1, 1));
        _blocs[i]->dessiner(e, p, places[i].rect);
        p.restore();
    }
    if (courante < 0) {
        e.nouvellePage(_format);
        courante = 0;
    }
    finirPage(e.peintre(), courante);
    return e.finir();
}
}
