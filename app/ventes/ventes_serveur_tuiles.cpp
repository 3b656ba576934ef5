/*
 * Keeps the product rows of a till and paints each one as a tile. The model stores the raw rows
 * and calls the till's function whenever a tile's look or text is read, so no computed figure is
 * kept here. The look travels from data() to paint() as a list of eight values found by position,
 * so the two must change together. Replacing the rows resets the view, appending announces just
 * the new ones, and a change of figures alone needs redessiner().
 */
#include "ventes/ventes_serveur_tuiles.h"
#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace zolt {

// The function must be callable, and what it captures must outlive the model: data() calls it
// without a test, and an empty std::function throws.
ModeleTuiles::ModeleTuiles(Fonction apparence, QObject* parent) : QAbstractListModel(parent), _apparence(std::move(apparence)) {}

int ModeleTuiles::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_produits.size()); }

QVariant ModeleTuiles::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _produits.size()) return {};
    const QVariantMap& p = _produits[index.row()];
    if (role == RoleProduit) return p;
    const ApparenceTuile a = _apparence(p);
    switch (role) {
    case Qt::DisplayRole: return a.nom;
    case Qt::AccessibleTextRole:
        // Blank parts are dropped so that a screen reader gets no stray commas: with no location,
        // the cart figures are followed directly by the price.
        return QStringList{a.nom, a.chiffres, a.emplacement, a.prix, a.stock, a.bouton}.filter(QRegularExpression(QStringLiteral("\\S")))
            .join(QStringLiteral(", "));
    case RoleApparence: return QVariant::fromValue(QVariantList{a.nom, a.chiffres, a.emplacement, a.prix, a.stock, a.bouton, a.dansPanier, a.enCours});
    default: return {};
    }
}

// The reset makes the view forget its current tile, so produitCourant() gives an empty row until
// one is chosen again.
void ModeleTuiles::definir(const QList<QVariantMap>& produits)
{
    beginResetModel();
    _produits = produits;
    endResetModel();
}

void ModeleTuiles::ajouter(const QList<QVariantMap>& produits)
{
    if (produits.isEmpty()) return;
    // The range includes both ends: with 50 rows held and 50 added, rows 50 to 99 are announced.
    // An empty list would give 50 to 49, hence the return above.
    beginInsertRows({}, int(_produits.size()), int(_produits.size() + produits.size() - 1));
    _produits += produits;
    endInsertRows();
}

void ModeleTuiles::redessiner()
{
    if (!_produits.isEmpty()) emit dataChanged(index(0), index(int(_produits.size()) - 1));
}

QVariantMap produitCourant(const QListView* liste, const ModeleTuiles* modele)
{
    const QModelIndex i = liste->currentIndex();
    // The view's row number is used as it is in the model, so modele must be the one set on liste,
    // with no sorting proxy between them.
    return i.isValid() ? modele->produit(i.row()) : QVariantMap();
}

QListView* listeTuiles(ModeleTuiles* modele)
{
    auto* l = new QListView;
    l->setObjectName(QStringLiteral("listeProduits"));
    l->setAccessibleName(QStringLiteral("Produits"));
    l->setModel(modele);
    // The view doesn't own its delegate. As a child of the list it is deleted with it, and
    // sizeHint() reaches the list through that parent.
    l->setItemDelegate(new DelegueTuile(l));
    l->setUniformItemSizes(true);
    // The tiles follow the list's width: the list never scrolls sideways.
    l->setResizeMode(QListView::Adjust);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    l->setStyleSheet(QStringLiteral("QListView{background:#F5F7FA;border:none;}"));
    return l;
}

void DelegueTuile::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariantList a = index.data(ModeleTuiles::RoleApparence).toList();
    if (a.size() < 8) return;
    const bool dansPanier = a[6].toBool(), enCours = a[7].toBool();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(6, 4, -6, -4);
    QPainterPath cadre;
    cadre.addRoundedRect(r, 10, 10);
    p->fillPath(cadre, dansPanier ? QColor(0xFF, 0xE0, 0xB2) : QColor(Qt::white));
    p->setPen(option.state & QStyle::State_Selected ? QPen(QColor(0x00, 0x20, 0x60), 2) : QPen(QColor(0xCF, 0xD8, 0xDC)));
    p->drawPath(cadre);
    // The quick-add mark on the left, an hourglass while the line is written.
    const QRect rond(r.left() + 12, r.center().y() - 16, 32, 32);
    p->setBrush(enCours ? QColor(0x90, 0xA4, 0xAE) : QColor(0x15, 0x65, 0xC0));
    p->setPen(Qt::NoPen);
    p->drawEllipse(rond);
    p->setPen(Qt::white);
    QFont f = option.font;
    f.setBold(true);
    p->setFont(f);
    p->drawText(rond, Qt::AlignCenter, enCours ? QStringLiteral("…") : QStringLiteral("+"));
    const int droite = 170;
    // The 36 covers three gaps of 12. In a list 600 wide, r is 588 wide and the text gets 588 - 32
    // - 170 - 36 = 350, which ends 12 pixels before the right-hand column.
    const QRect texte(rond.right() + 12, r.top() + 6, r.width() - rond.width() - droite - 36, r.height() - 12);
    const QFontMetrics fm(f);
    p->setPen(QColor(0x21, 0x21, 0x21));
    // Three lines share the height by thirds: an 84-pixel tile leaves 64 here, so each line gets a
    // band of 22.
    p->drawText(texte.adjusted(0, 0, 0, -texte.height() * 2 / 3), Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(a[0].toString(), Qt::ElideRight, texte.width()));
    QFont petit = option.font;
    petit.setPointSizeF(petit.pointSizeF() * 0.9);
    p->setFont(petit);
    p->setPen(QColor(0x2E, 0x7D, 0x32));
    const QFontMetrics pm(petit);
    p->drawText(texte.adjusted(0, texte.height() / 3, 0, -texte.height() / 3), Qt::AlignLeft | Qt::AlignVCenter,
                pm.elidedText(a[1].toString(), Qt::ElideRight, texte.width()));
    p->setPen(QColor(0x75, 0x75, 0x75));
    p->drawText(texte.adjusted(0, texte.height() * 2 / 3, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                pm.elidedText(a[2].toString(), Qt::ElideRight, texte.width()));
    const QRect cote(r.right() - droite, r.top() + 6, droite - 12, r.height() - 12);
    p->setFont(f);
    p->setPen(QColor(0x21, 0x21, 0x21));
    p->drawText(cote.adjusted(0, 0, 0, -cote.height() * 2 / 3), Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(a[3].toString(), Qt::ElideLeft, cote.width()));
    p->setFont(petit);
    p->drawText(cote.adjusted(0, cote.height() / 3, 0, -cote.height() / 3), Qt::AlignRight | Qt::AlignVCenter, a[4].toString());
    // The label of the sell-or-edit action, dark blue when the product is in the cart.
    const QString b = a[5].toString();
    // Measured in the small font, the one still set on the painter, with 8 pixels on each side: a
    // label 48 wide gives a button of 64.
    const int lb = pm.horizontalAdvance(b) + 16;
    const QRect bouton(cote.right() - lb, cote.bottom() - 22, lb, 20);
    QPainterPath pb;
    pb.addRoundedRect(bouton, 6, 6);
    p->fillPath(pb, dansPanier ? QColor(0x00, 0x20, 0x60) : QColor(0x2E, 0x7D, 0x32));
    p->setPen(Qt::white);
    p->drawText(bouton, Qt::AlignCenter, b);
    p->restore();
}

QSize DelegueTuile::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // As wide as the part of the list that shows, once its scroll bar has taken its place.
    if (const auto* v = qobject_cast<const QAbstractItemView*>(parent())) return {v->viewport()->width(), 84};
    return {option.rect.width(), 84};
}
}
