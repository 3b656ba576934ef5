/*
 * Turns the rows of the sales list and their cart figures into painted tiles. The model holds one
 * snapshot, replaced as a whole by publier() and given out through data() under separate roles;
 * the delegate keeps no state and reads those roles again at each paint. The tuile_vente helpers
 * feed both the accessible text and the drawing, so the two agree on name, price and stock.
 * paint() and zone() share carre() and bouton(), which keeps clicks in line with what is drawn.
 */
#include "ventes/ventes_screen_modele.h"

#include "components/icone.h"
#include "components/theme_provider.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace zolt {

namespace tuile_vente {
QString nom(const QVariantMap& p)
{
    const QString n = p.value("produit").toString();
    return n.isEmpty() ? QStringLiteral("Sans nom") : n;
}
QString prix(const QVariantMap& p)
{
    return QString::number(Panier::nombre(p.value("pv")), 'f', 2) + p.value("devise").toString();
}
QString stock(const QVariantMap& p) { return QStringLiteral("Stock: ") + QString::number(Panier::nombre(p.value("qte")), 'f', 2); }
}

QVariant ModeleProduitsVentes::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _lignes.size()) return {};
    const QVariantMap& p = _lignes.at(index.row());
    // A product with no entry in the hash gets a default-built ChiffresProduit; the tests on
    // totalCount > 0 below then decide whether it counts as in the cart.
    const ChiffresProduit c = _chiffres.value(Panier::identifiant(p.value("id")));
    switch (role) {
    case Qt::DisplayRole:
        return tuile_vente::nom(p);
    case Qt::AccessibleTextRole: {
        QStringList t{tuile_vente::nom(p)};
        const QString bc = p.value("barcode").toString();
        t << (bc.isEmpty() ? QStringLiteral("Sans code-barres") : bc);
        if (_emplacement) t << QStringLiteral("Empl: ") + p.value("emplacement").toString();
        if (p.value("nature").toString() != QLatin1String("Service")) t << tuile_vente::stock(p);
        t << tuile_vente::prix(p);
        if (c.totalCount > 0) t << QStringLiteral("Vendu: ") + QString::number(c.totalCount, 'f', 2);
        return t.join(QStringLiteral(" — "));
    }
    case RoleLigne:
        return p;
    case RoleChiffres:
        // The order is a contract with paint(), which takes the quantity from position 0.
        return QVariant::fromValue(QList<double>{c.totalCount, c.remise, c.totalMontant});
    case RoleOccupe:
        return _occupe;
    case RoleAuPanier:
        return c.totalCount > 0;
    // This role lies outside the Role enum, which ends at Qt::UserRole + 4; paint() asks for it by
    // the same number, so both places must change together.
    case Qt::UserRole + 20:
        return _emplacement;
    default:
        return {};
    }
}

void ModeleProduitsVentes::publier(const QList<QVariantMap>& lignes, const QHash<qint64, ChiffresProduit>& chiffres, bool occupe,
                                   bool emplacement)
{
    // An empty list goes through the reset, as it has no last index for dataChanged. Going from 8
    // rows to 7 also resets, while 8 to 8 keeps the selection by position, not by product id.
    if (lignes.size() == _lignes.size() && !lignes.isEmpty()) {
        // Same rows in number: the view keeps its scroll position and selection.
        _lignes = lignes;
        _chiffres = chiffres;
        _occupe = occupe;
        _emplacement = emplacement;
        emit dataChanged(index(0), index(int(_lignes.size()) - 1));
        return;
    }
    // The four fields change between begin and end, so a view never reads new rows with old
    // figures.
    beginResetModel();
    _lignes = lignes;
    _chiffres = chiffres;
    _occupe = occupe;
    _emplacement = emplacement;
    endResetModel();
}

// For a tile at (0, 0) of 320 x 104, the centre line is y = 51 and the square covers x 20 to 59, y
// 31 to 70.
QRect TuileVenteDelegate::carre(const QRect& t) { return QRect(t.left() + 20, t.center().y() - 20, 40, 40); }

// On the same tile the button covers x 189 to 298, y 53 to 82; it stays below the centre line to
// leave the upper half to the price badge.
QRect TuileVenteDelegate::bouton(const QRect& t) { return QRect(t.right() - 130, t.center().y() + 2, 110, 30); }

TuileVenteDelegate::Zone TuileVenteDelegate::zone(const QRect& t, const QPoint& p)
{
    // The square accepts clicks 6 px beyond its edges, so x 14 to 65 in the example above. It is
    // tested first and wins if a narrow tile makes the two areas overlap.
    if (carre(t).adjusted(-6, -6, 6, 6).contains(p)) return Zone::Ajout;
    if (bouton(t).contains(p)) return Zone::Bouton;
    return Zone::Ailleurs;
}

QSize TuileVenteDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The list gives each tile its whole width; only the height is the tile's own.
    return QSize(320, 104);
}

void TuileVenteDelegate::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const
{
    const QVariantMap l = i.data(ModeleProduitsVentes::RoleLigne).toMap();
    const QList<double> c = i.data(ModeleProduitsVentes::RoleChiffres).value<QList<double>>();
    const bool auPanier = i.data(ModeleProduitsVentes::RoleAuPanier).toBool();
    const bool occupe = i.data(ModeleProduitsVentes::RoleOccupe).toBool();
    const bool emplacement = i.data(Qt::UserRole + 20).toBool();
    const bool sombre = ThemeProvider::instance().estSombre();
    const QColor orange("#F57C00"), bleu("#1565C0"), vert("#2E7D32");
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Only the card is inset; carre() and bouton() take the full o.rect, the rectangle zone() must
    // also be given for clicks to match.
    const QRect carte = o.rect.adjusted(8, 4, -8, -4);
    QPainterPath chemin;
    chemin.addRoundedRect(carte, 10, 10);
    QColor fond = auPanier ? (sombre ? QColor(96, 125, 139, 90) : QColor("#FFF3E0")) : o.palette.color(QPalette::Base);
    p->fillPath(chemin, fond);
    p->setPen(QPen(auPanier ? orange : bleu, auPanier ? 1.5 : 0.5));
    if (o.state & QStyle::State_Selected) p->setPen(QPen(bleu, 2.5));
    p->drawPath(chemin);

    // The add square.
    const QRect sq = carre(o.rect);
    const QColor couleurAjout = auPanier ? orange : bleu;
    QPainterPath pc;
    pc.addRoundedRect(sq, 8, 8);
    p->fillPath(pc, QColor(couleurAjout.red(), couleurAjout.green(), couleurAjout.blue(), 30));
    if (occupe)
        icone(QStringLiteral("hourglass_empty"), couleurAjout).paint(p, sq.adjusted(8, 8, -8, -8));
    else
        icone(QStringLiteral("add_shopping_cart"), couleurAjout).paint(p, sq.adjusted(6, 6, -6, -6));

    // The texts.
    const int x = sq.right() + 16;
    // On a 320 px tile, x is 75 and 189 - 16 - 75 leaves 98 px; longer names and second lines are
    // elided.
    const int largeurTexte = bouton(o.rect).left() - 16 - x;
    QFont f = o.font;
    QFont fn = f;
    fn.setBold(true);
    fn.setPointSizeF(f.pointSizeF() * 1.15);
    const QColor texte = o.palette.color(QPalette::Text);
    int y = carte.top() + 8;
    p->setFont(fn);
    p->setPen(auPanier ? orange : texte);
    const QFontMetrics mn(fn);
    p->drawText(QRect(x, y, largeurTexte, mn.height()), Qt::AlignLeft | Qt::AlignVCenter,
                mn.elidedText(tuile_vente::nom(l), Qt::ElideRight, largeurTexte));
    y += mn.height() + 2;
    QFont fp = f;
    fp.setPointSizeF(f.pointSizeF() * 0.85);
    const QFontMetrics mp(fp);
    p->setFont(fp);
    p->setPen(QColor("#757575"));
    const QString bc = l.value("barcode").toString();
    QString ligne2 = bc.isEmpty() ? QStringLiteral("Sans code-barres") : bc;
    if (emplacement) ligne2 += QStringLiteral("   Empl: ") + l.value("emplacement").toString();
    p->drawText(QRect(x, y, largeurTexte, mp.height()), Qt::AlignLeft | Qt::AlignVCenter, mp.elidedText(ligne2, Qt::ElideRight, largeurTexte));
    y += mp.height() + 4;
    // xs moves past the stock text so that the sold badge follows it; a service has no stock text
    // and its badge starts at the left edge.
    int xs = x;
    if (l.value("nature").toString() != QLatin1String("Service")) {
        const double s = Panier::nombre(l.value("qte"));
        QFont fs = f;
        fs.setBold(s <= 0);
        p->setFont(fs);
        p->setPen(s <= 0 ? QColor("#C62828") : bleu);
        const QString t = tuile_vente::stock(l);
        p->drawText(QPoint(xs, y + QFontMetrics(fs).ascent()), t);
        xs += QFontMetrics(fs).horizontalAdvance(t) + 16;
    }
    if (auPanier && !c.isEmpty()) {
        const QString t = QStringLiteral("Vendu: ") + QString::number(c.value(0), 'f', 2);
        const QRect badge(xs, y - 1, mp.horizontalAdvance(t) + 14, mp.height() + 4);
        QPainterPath pb;
        pb.addRoundedRect(badge, 8, 8);
        p->fillPath(pb, vert);
        p->setFont(fp);
        p->setPen(Qt::white);
        p->drawText(badge, Qt::AlignCenter, t);
    }

    // The price badge and the button.
    const QRect b = bouton(o.rect);
    const QString prix = tuile_vente::prix(l);
    QFont fpx = f;
    fpx.setBold(true);
    const QFontMetrics mpx(fpx);
    // The badge is at least as wide as the button and grows to the left for a long price, with the
    // right edges aligned. With a text height of 16 it covers y 25 to 46, which leaves 6 px above
    // the button at 53.
    const int lp = qMax(b.width(), mpx.horizontalAdvance(prix) + 16);
    const QRect badgePrix(b.right() - lp + 1, b.top() - mpx.height() - 12, lp, mpx.height() + 6);
    QPainterPath pp;
    pp.addRoundedRect(badgePrix, 8, 8);
    p->fillPath(pp, QColor(46, 125, 50, 40));
    p->setFont(fpx);
    p->setPen(vert);
    p->drawText(badgePrix, Qt::AlignCenter, prix);
    QPainterPath pbt;
    pbt.addRoundedRect(b, 6, 6);
    // The busy flag belongs to the whole model, so all tiles turn grey together, and it takes
    // precedence over the cart colours.
    p->fillPath(pbt, occupe ? QColor("#90A4AE") : (auPanier ? orange : bleu));
    p->setPen(Qt::white);
    p->drawText(b, Qt::AlignCenter, occupe ? QStringLiteral("…") : (auPanier ? QStringLiteral("Modifier") : QStringLiteral("Vendre")));
    p->restore();
}
}
