/*
 * Feeds product rows to item views and draws their actions as table icons, or the whole row as a
 * card. The model keeps the rows and the user's role; the role decides which actions a row offers,
 * and the delegate asks the model for that list when it paints, hit-tests or explains a row. One
 * function turns the list into rectangles, so what is drawn, clicked and hovered stays in the same
 * place. A click leaves the delegate as a signal with the row number, plus the action's name when
 * an action was hit; no product is changed here.
 */
#include "catalogue/modele_produits.h"
#include "components/comment_ca_marche.h"
#include "components/icone.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace zolt {

namespace {
const QColor mpBleu(0x15, 0x65, 0xC0);
const QColor mpVert(0x2E, 0x7D, 0x32);
const QColor mpTeinte(0xE3, 0xEC, 0xF7);
constexpr int mpDisque = 32;
constexpr int mpIconeTable = 26;
constexpr int mpHauteurCarte = 92;

// An empty value gives a bare 0, not 0.00, while zeroSiAbsent holds; any other is written with two
// decimals, so 12.5 reads 12.50.
QString mpDeuxDecimales(const QVariant& v, bool zeroSiAbsent = true)
{
    if (valeurVide(v) && zeroSiAbsent) return QStringLiteral("0");
    return QString::number(StockService::_toDouble(v), 'f', 2);
}
}

void ModeleProduits::setLignes(const Lignes& lignes)
{
    // A further page extends the list: rows are inserted, so the view keeps its place.
    const int avant = int(_lignes.size());
    // Whole maps are compared, so a change in one row already shown leads to the reset below, as
    // do a first fill and a list that is not longer. With 50 rows held and 80 given, rows 50 to 79
    // are announced as new. The size test must come first: std::equal reads as many items from the
    // new list as the old one holds.
    if (lignes.size() > avant && avant > 0 && std::equal(_lignes.cbegin(), _lignes.cend(), lignes.cbegin())) {
        beginInsertRows({}, avant, int(lignes.size()) - 1);
        _lignes = lignes;
        endInsertRows();
        return;
    }
    beginResetModel();
    _lignes = lignes;
    endResetModel();
}

void ModeleProduits::setSante(bool sante)
{
    if (_sante == sante) return;
    _sante = sante;
    // Only this column's title depends on the flag, so the rows need no reset.
    emit headerDataChanged(Qt::Horizontal, ColProduit, ColProduit);
}

void ModeleProduits::setRole(const QString& role)
{
    if (role == _role) return;
    // The role changes the actions of the rows, hence their icons, tooltips and accessible text,
    // so the views must read everything again.
    beginResetModel();
    _role = role;
    endResetModel();
}

bool ModeleProduits::estService(const QVariantMap& l) { return texteOuVide(l.value(QStringLiteral("nature"))) == QLatin1String("Service"); }

bool ModeleProduits::peutModifier() const { return _role == QLatin1String("Admin") || _role == QLatin1String("Appro"); }

// The order here is the order drawn from left to right, and the names are the keys the delegate
// compares and emits. Admin gets four actions on goods and three on a service, Appro gets edit and
// label, and any other role the label alone.
QList<ActionProduit> ModeleProduits::actions(int ligne) const
{
    QList<ActionProduit> a;
    // value() answers an empty map for a row out of range, so an outdated row number does not read
    // past the list.
    const QVariantMap l = _lignes.value(ligne);
    const bool admin = _role == QLatin1String("Admin");
    if (peutModifier()) a.append({QStringLiteral("modifier"), QStringLiteral("Modifier"), QStringLiteral("edit"), mpBleu});
    if (admin && !estService(l))
        a.append({QStringLiteral("inventorier"), QStringLiteral("Inventorier"), QStringLiteral("manage_search"), QColor(0x00, 0x89, 0x7B)});
    a.append({QStringLiteral("etiquette"), QStringLiteral("Étiquette code-barres"), QStringLiteral("qr_code"), QColor(0x00, 0x20, 0x60)});
    if (admin) a.append({QStringLiteral("supprimer"), QStringLiteral("Supprimer"), QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28)});
    return a;
}

QString ModeleProduits::texteNom(const QVariantMap& l)
{
    const QString n = texteOuVide(l.value(QStringLiteral("produit")));
    return n.isEmpty() ? QStringLiteral("Sans nom") : n;
}

QString ModeleProduits::texteStock(const QVariantMap& l) { return estService(l) ? QStringLiteral("—") : mpDeuxDecimales(l.value(QStringLiteral("qte"))); }

// The currency follows the amount without a space: 12.5 and USD give 12.50USD.
QString ModeleProduits::textePrix(const QVariantMap& l)
{
    return mpDeuxDecimales(l.value(QStringLiteral("pv"))) + texteOuVide(l.value(QStringLiteral("devise")));
}

int ModeleProduits::rowCount(const QModelIndex& p) const { return p.isValid() ? 0 : int(_lignes.size()); }

int ModeleProduits::columnCount(const QModelIndex& p) const { return p.isValid() ? 0 : NbColonnes; }

QVariant ModeleProduits::data(const QModelIndex& i, int role) const
{
    if (!i.isValid() || i.row() >= _lignes.size()) return {};
    const QVariantMap& l = _lignes[i.row()];
    // The full row is answered whichever column is asked, before the roles that depend on the
    // column.
    if (role == roleLigne) return l;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (i.column()) {
        case ColProduit: return texteNom(l);
        case ColCodeBarres: {
            const QString b = texteOuVide(l.value(QStringLiteral("barcode")));
            return b.isEmpty() ? QStringLiteral("—") : b;
        }
        case ColStock: return texteStock(l);
        case ColPrix: return textePrix(l);
        case ColActions: {
            // The delegate paints icons here, so there is no text to display; accessibility tools
            // get the action labels joined by commas instead.
            if (role == Qt::DisplayRole) return {};
            QStringList n;
            for (const auto& a : actions(i.row())) n << a.libelle;
            return n.join(QStringLiteral(", "));
        }
        default: return {};
        }
    case Qt::DecorationRole:
        if (i.column() == ColIcone) return icone(QStringLiteral("shopping_bag"), mpBleu);
        return {};
    case Qt::ForegroundRole:
        if (i.column() == ColProduit) return mpBleu;
        if (i.column() == ColPrix) return mpVert;
        return {};
    case Qt::FontRole:
        if (i.column() == ColProduit || i.column() == ColPrix) {
            QFont f = QApplication::font();
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (i.column() == ColStock || i.column() == ColPrix) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (i.column() == ColProduit && peutModifier()) return QStringLiteral("Modifier");
        return {};
    default: return {};
    }
}

QVariant ModeleProduits::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case ColProduit: return _sante ? QStringLiteral("Service") : QStringLiteral("Produit");
    case ColCodeBarres: return QStringLiteral("Code-barres");
    case ColStock: return QStringLiteral("Stock");
    case ColPrix: return QStringLiteral("Prix");
    case ColActions: return QStringLiteral("Actions");
    default: return QString();
    }
}

// The delegate passes the view's row numbers straight to this model, so it needs a view whose rows
// follow the model's own order, and a model that outlives it.
DelegueProduits::DelegueProduits(const ModeleProduits* modele, bool carte, QObject* parent)
    : QStyledItemDelegate(parent), _modele(modele), _carte(carte)
{
}

QList<QPair<QRect, QString>> DelegueProduits::zonesActions(const QRect& c, int ligne) const
{
    QList<QPair<QRect, QString>> zones;
    const auto actions = _modele->actions(ligne);
    if (_carte) {
        // The discs under the price, right-aligned.
        int x = c.right() - 20 - int(actions.size()) * (mpDisque + 6) + 6;
        for (const auto& a : actions) {
            if (a.nom == QLatin1String("modifier")) continue;   // the card itself opens the form
            zones.append({QRect(x, c.top() + 46, mpDisque, mpDisque), a.nom});
            x += mpDisque + 6;
        }
        // Re-align to the right edge once the card's own edit action is left out.
        if (!zones.isEmpty()) {
            // right() is the last pixel inside a QRect. In a row 400 wide starting at 0, with four
            // actions, the three discs first start at 233, 271 and 309 and the last ends at 340;
            // the shift is 399 - 20 - 340 = 39, which brings that end to 379.
            const int decalage = c.right() - 20 - zones.last().first.right();
            for (auto& z : zones) z.first.translate(decalage, 0);
        }
    } else {
        int x = c.left() + 6;
        for (const auto& a : actions) {
            // Icons are 26 px wide, one every 32 px; sizeHint reserves the column's width with the
            // same step, so change both together.
            zones.append({QRect(x, c.center().y() - mpIconeTable / 2, mpIconeTable, mpIconeTable), a.nom});
            x += mpIconeTable + 6;
        }
    }
    return zones;
}

void DelegueProduits::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const
{
    const QList<ActionProduit> actions = _modele->actions(i.row());
    // The zones carry only names; this finds the icon and colour that go with one. The empty
    // action is a fallback, as both lists come from the same model row.
    const auto dessinAction = [&](const QString& nom) {
        for (const auto& a : actions)
            if (a.nom == nom) return a;
        return ActionProduit{};
    };
    // Both ways out of this method must restore the painter, which the view goes on using for
    // other items.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (!_carte) {
        QStyleOptionViewItem fond = o;
        initStyleOption(&fond, i);
        // The style draws the cell's background and selection; without text, nothing is written
        // under the icons.
        fond.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &fond, p, o.widget);
        for (const auto& [zone, nom] : zonesActions(o.rect, i.row())) {
            const ActionProduit a = dessinAction(nom);
            p->drawPixmap(zone.adjusted(3, 3, -3, -3), pixmapIcone(a.icone, zone.width() - 6, a.couleur));
        }
        p->restore();
        return;
    }
    const QVariantMap l = _modele->ligne(i.row());
    // These insets leave a gap between cards. The action zones are computed from the uncut o.rect,
    // so the discs end 12 px inside this border.
    const QRect carte = o.rect.adjusted(8, 4, -8, -4);
    const bool choisie = o.state & QStyle::State_Selected;
    QPainterPath chemin;
    chemin.addRoundedRect(carte, 10, 10);
    p->fillPath(chemin, o.palette.color(QPalette::Base));
    p->setPen(QPen(choisie ? mpBleu : o.palette.color(QPalette::Mid), choisie ? 2 : 1));
    p->drawPath(chemin);

    const QRect carre(carte.left() + 10, carte.top() + (carte.height() - 44) / 2, 44, 44);
    QPainterPath teinte;
    teinte.addRoundedRect(carre, 8, 8);
    p->fillPath(teinte, mpTeinte);
    p->drawPixmap(carre.adjusted(10, 10, -10, -10), pixmapIcone(QStringLiteral("shopping_bag"), 24, mpBleu));

    const QString prix = ModeleProduits::textePrix(l);
    QFont gras = o.font;
    gras.setBold(true);
    // The right-hand column fits the price with its margin, or three discs, the most a card shows:
    // 3 * 38 + 12 = 126 px. The name, barcode and stock share what is left.
    const int largeurDroite = qMax(QFontMetrics(gras).horizontalAdvance(prix) + 16, 3 * (mpDisque + 6) + 12);
    const QRect texte(carre.right() + 12, carte.top() + 8, carte.right() - largeurDroite - carre.right() - 16, carte.height() - 16);

    p->setFont(gras);
    p->setPen(mpBleu);
    const QFontMetrics mg(gras);
    QString nom = ModeleProduits::texteNom(l);
    // At most two lines, the second cut with an ellipsis.
    QStringList lignesNom;
    QString reste = nom;
    while (!reste.isEmpty() && lignesNom.size() < 2) {
        // Finds the longest start of the text that fits. It stops at one character, so each pass
        // consumes something even when the width is tiny or negative.
        int n = reste.size();
        while (n > 1 && mg.horizontalAdvance(reste.left(n)) > texte.width()) --n;
        if (lignesNom.size() == 1 || n == reste.size()) {
            lignesNom << mg.elidedText(reste, Qt::ElideRight, texte.width());
            break;
        }
        // Cuts at the last blank when there is one: if 10 characters of "Savon de Marseille" fit,
        // the first line is "Savon de" and "Marseille" goes to the second. A single long word is
        // cut where the width ends.
        const int blanc = reste.left(n).lastIndexOf(QLatin1Char(' '));
        if (blanc > 0) n = blanc;
        lignesNom << reste.left(n);
        reste = reste.mid(n).trimmed();
    }
    // y moves down with each line drawn, so a one-line name brings the barcode and stock up with
    // it.
    int y = texte.top();
    for (const auto& ln : lignesNom) {
        p->drawText(QRect(texte.left(), y, texte.width(), mg.height()), Qt::AlignLeft | Qt::AlignVCenter, ln);
        y += mg.height();
    }
    QFont normal = o.font;
    const QFontMetrics mn(normal);
    p->setFont(normal);
    p->setPen(QColor(0x75, 0x75, 0x75));
    const QString code = texteOuVide(l.value(QStringLiteral("barcode")));
    p->drawText(QRect(texte.left(), y + 2, texte.width(), mn.height()), Qt::AlignLeft | Qt::AlignVCenter,
                mn.elidedText(code.isEmpty() ? QStringLiteral("Sans code-barres") : code, Qt::ElideRight, texte.width()));
    y += mn.height() + 2;
    if (!ModeleProduits::estService(l)) {
        p->setPen(o.palette.color(QPalette::Text));
        p->drawText(QRect(texte.left(), y + 2, texte.width(), mn.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("Stock: ") + ModeleProduits::texteStock(l));
    }
    p->setFont(gras);
    p->setPen(mpVert);
    p->drawText(QRect(carte.right() - largeurDroite, carte.top() + 10, largeurDroite - 12, mg.height()), Qt::AlignRight | Qt::AlignVCenter,
                prix);
    for (const auto& [zone, nomAction] : zonesActions(o.rect, i.row())) {
        const ActionProduit a = dessinAction(nomAction);
        p->setPen(Qt::NoPen);
        p->setBrush(a.couleur);
        p->drawEllipse(zone);
        p->drawPixmap(zone.adjusted(7, 7, -7, -7), pixmapIcone(a.icone, 18, Qt::white));
    }
    p->restore();
}

QSize DelegueProduits::sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const
{
    // A card takes the width the view offers, or 360 px while none is known. Its height is fixed,
    // and the offsets used in painting and in the zones rely on it.
    if (_carte) return {o.rect.width() > 0 ? o.rect.width() : 360, mpHauteurCarte};
    // Four actions need 4 * 32 + 12 = 140 px: a 6 px margin on the left, the icons with their
    // gaps, and 6 px more on the right.
    if (i.column() == ModeleProduits::ColActions) return {int(_modele->actions(i.row()).size()) * (mpIconeTable + 6) + 12, 36};
    return QStyledItemDelegate::sizeHint(o, i);
}

bool DelegueProduits::editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& o, const QModelIndex& i)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            // Actions are tested before the card, so a click on a disc does not count as a touch
            // on the card too.
            for (const auto& [zone, nom] : zonesActions(o.rect, i.row()))
                if (zone.contains(me->position().toPoint())) {
                    emit actionChoisie(i.row(), nom);
                    return true;
                }
            if (_carte) {
                emit carteTouchee(i.row());
                // False leaves the event unconsumed, so the view carries on with its own handling
                // of the click.
                return false;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(e, m, o, i);
}

bool DelegueProduits::helpEvent(QHelpEvent* e, QAbstractItemView* v, const QStyleOptionViewItem& o, const QModelIndex& i)
{
    if (e->type() == QEvent::ToolTip) {
        // Uses the same zones as painting and clicking. Away from an action, the base class takes
        // over and shows the model's own tooltip.
        for (const auto& [zone, nom] : zonesActions(o.rect, i.row()))
            if (zone.contains(e->pos()))
                for (const auto& a : _modele->actions(i.row()))
                    if (a.nom == nom) {
                        // The card's label disc reads "Étiquette"; the table's icon the full name.
                        QToolTip::showText(e->globalPos(), _carte && nom == QLatin1String("etiquette") ? QStringLiteral("Étiquette") : a.libelle, v);
                        return true;
                    }
    }
    return QStyledItemDelegate::helpEvent(e, v, o, i);
}
}
