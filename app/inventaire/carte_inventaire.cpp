/*
 * Shows inventory entries as cards in a list, with a loading page and an empty page beside it. An
 * entry's content is stored in a model item under one role per part, and the delegate reads the
 * same roles back to measure and paint the card, so a part added to one side needs the other too.
 * The pages are stacked, and the caller switches between them as its data arrives.
 */
#include "inventaire/carte_inventaire.h"
#include "components/icone.h"
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QLabel>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QStandardItemModel>

namespace zolt::carte {

namespace {
constexpr int tailleDisque = 36;
constexpr int marge = 10;
}

QStandardItem* item(const Contenu& c, const QVariantMap& donnees)
{
    auto* it = new QStandardItem(c.titre);
    it->setEditable(false);
    it->setData(c.lignes, Lignes);
    it->setData(c.couleurLignes, CouleurLignes);
    it->setData(c.droite, Droite);
    it->setData(c.couleurDroite, CouleurDroite);
    QVariantList gras;
    // Line numbers of the right column, counted from 0; paint() compares them with its own loop
    // index.
    for (int n : c.grasDroite) gras << n;
    it->setData(gras, GrasDroite);
    it->setData(c.icone, Icone);
    it->setData(c.couleurIcone, CouleurIcone);
    it->setData(donnees, Donnees);
    // The delegate paints the parts itself and may shorten them, so the whole text is also given
    // to screen readers and to the tooltip.
    QStringList tout = {c.titre};
    tout << c.lignes << c.droite;
    it->setData(tout.join(QStringLiteral(", ")), Qt::AccessibleTextRole);
    it->setToolTip(tout.join(QLatin1Char('\n')));
    return it;
}

QListView* vue(QStandardItemModel* modele, const QString& nom, const QString& nomAccessible, QWidget* parent)
{
    auto* v = new QListView(parent);
    v->setObjectName(nom);
    v->setAccessibleName(nomAccessible);
    v->setModel(modele);
    // The view takes ownership of neither its delegate nor its model. Making the view the
    // delegate's parent frees it; the model's lifetime stays with the caller.
    v->setItemDelegate(new Delegue(v));
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setSpacing(3);
    return v;
}

LabelElide::LabelElide(const QString& texte, QWidget* parent) : QLabel(texte, parent)
{
    // With the Ignored policy the layout disregards the text's width, so a long text cannot widen
    // the window and is shortened when painted.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize LabelElide::minimumSizeHint() const { return QSize(40, fontMetrics().height()); }

void LabelElide::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

void Pages::montrerChargement() const { pile->setCurrentWidget(chargement); }

void Pages::montrer(bool aucun) const { pile->setCurrentWidget(aucun ? vide : static_cast<QWidget*>(liste)); }

Pages pages(QStandardItemModel* modele, const QString& nomListe, const QString& nomAccessible, const QString& iconeVide,
            const QString& texteVide, QWidget* parent)
{
    Pages p;
    p.pile = new QStackedWidget(parent);
    p.chargement = new QWidget(p.pile);
    p.chargement->setObjectName(QStringLiteral("chargement"));
    auto* l = new QVBoxLayout(p.chargement);
    auto* barre = new QProgressBar(p.chargement);
    // An empty range makes the bar a busy indicator with no percentage.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setMaximumWidth(160);
    barre->setAccessibleName(QStringLiteral("Chargement"));
    l->addWidget(barre, 0, Qt::AlignCenter);
    p.vide = pageVide(iconeVide, texteVide, QStringLiteral("texteVide"), p.pile);
    p.vide->setObjectName(QStringLiteral("pageVide"));
    p.texteVide = p.vide->findChild<QLabel*>(QStringLiteral("texteVide"));
    p.liste = vue(modele, nomListe, nomAccessible, p.pile);
    // The first page added to a stack becomes the current one, so loading shows until montrer() is
    // called.
    p.pile->addWidget(p.chargement);
    p.pile->addWidget(p.vide);
    p.pile->addWidget(p.liste);
    return p;
}

QSize Delegue::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& i) const
{
    const QFontMetrics fm(option.font);
    // The left side has the title plus its lines, the right side only its lines; the taller one
    // sets the height.
    const int n = std::max<int>(i.data(Lignes).toStringList().size() + 1, i.data(Droite).toStringList().size());
    // With a line spacing of 16, a title and two lines need 3 * 16 + 4 = 52, plus the margins 72.
    // A title alone needs 20, so the 36 of the disc decides and the card is 56 high.
    return QSize(240, std::max(tailleDisque, fm.lineSpacing() * n + 4) + 2 * marge);
}

void Delegue::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& i) const
{
    // Copied because initStyleOption fills in the item's own font, text and state, and the option
    // received is const.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, i);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = opt.palette;
    // Pulled in by one pixel so that the outline stays inside the item's rectangle.
    QRectF fond = QRectF(opt.rect).adjusted(1, 1, -1, -1);
    QPainterPath chemin;
    chemin.addRoundedRect(fond, 8, 8);
    p->fillPath(chemin, (opt.state & QStyle::State_Selected) ? pal.color(QPalette::AlternateBase).darker(104) : pal.color(QPalette::Base));
    p->setPen(QPen(pal.color(QPalette::Mid), 0.6));
    p->drawPath(chemin);

    QRect zone = opt.rect.adjusted(marge, marge, -marge, -marge);
    const QString nomIcone = i.data(Icone).toString();
    if (!nomIcone.isEmpty()) {
        const QRect disque(zone.left(), zone.center().y() - tailleDisque / 2, tailleDisque, tailleDisque);
        const QColor c = i.data(CouleurIcone).value<QColor>();
        p->setPen(Qt::NoPen);
        p->setBrush(c.isValid() ? c : pal.color(QPalette::Highlight));
        p->drawEllipse(disque);
        // The inset of 7 on each side leaves 22 pixels, the same size as the pixmap requested (36
        // - 14); the two must change together.
        p->drawPixmap(disque.adjusted(7, 7, -7, -7), pixmapIcone(nomIcone, tailleDisque - 14, Qt::white));
        zone.setLeft(disque.right() + marge);
    }

    const QFontMetrics fm(opt.font);
    QFont gras = opt.font;
    gras.setBold(true);
    const QFontMetrics fg(gras);
    // The right column takes what its longest line needs, at most half the card.
    const QStringList droite = i.data(Droite).toStringList();
    int largeurDroite = 0;
    // Measured in bold even for lines drawn in the normal font, so that those listed in GrasDroite
    // fit too.
    for (const auto& t : droite) largeurDroite = std::max(largeurDroite, fg.horizontalAdvance(t) + 4);
    largeurDroite = std::min(largeurDroite, zone.width() / 2);
    // In a zone 300 wide, a longest line of 204 is cut to 150, and the left side keeps 300 - 150 -
    // 10 = 140. With no right column the margin goes too and the left side has the full width.
    const QRect gauche = zone.adjusted(0, 0, -(largeurDroite + (largeurDroite ? marge : 0)), 0);
    const QStringList lignes = i.data(Lignes).toStringList();
    const int hauteurGauche = fg.lineSpacing() + fm.lineSpacing() * int(lignes.size());
    // The title and its lines are centred as one block, so a card with few lines stays level with
    // its disc.
    int y = zone.center().y() - hauteurGauche / 2;
    p->setFont(gras);
    p->setPen(pal.color(QPalette::Text));
    p->drawText(QRect(gauche.left(), y, gauche.width(), fg.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                fg.elidedText(i.data(Qt::DisplayRole).toString(), Qt::ElideRight, gauche.width()));
    y += fg.lineSpacing();
    p->setFont(opt.font);
    const QColor cl = i.data(CouleurLignes).value<QColor>();
    p->setPen(cl.isValid() ? cl : pal.color(QPalette::PlaceholderText));
    for (const auto& t : lignes) {
        p->drawText(QRect(gauche.left(), y, gauche.width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(t, Qt::ElideRight, gauche.width()));
        y += fm.lineSpacing();
    }
    if (largeurDroite) {
        const QRect d(zone.right() - largeurDroite, zone.top(), largeurDroite, zone.height());
        const int h = fg.lineSpacing() * int(droite.size());
        int yd = d.center().y() - h / 2;
        const QVariantList enGras = i.data(GrasDroite).toList();
        for (int n = 0; n < droite.size(); ++n) {
            const QColor cd = i.data(CouleurDroite).value<QColor>();
            p->setFont(enGras.contains(n) ? gras : opt.font);
            // The special colour applies to the first right-hand line only; the others use the
            // normal text colour.
            p->setPen(n == 0 && cd.isValid() ? cd : pal.color(QPalette::Text));
            const QFontMetrics m(p->font());
            p->drawText(QRect(d.left(), yd, d.width(), fg.lineSpacing()), Qt::AlignRight | Qt::AlignVCenter,
                        m.elidedText(droite.at(n), Qt::ElideRight, d.width()));
            // Steps by the bold spacing for both fonts, matching the height h used to centre the
            // column.
            yd += fg.lineSpacing();
        }
    }
    // The view paints its other items with the same painter, so the pen, brush, font and
    // antialiasing set here must not leak out.
    p->restore();
}
}
