#pragma once
#include "ventes/panier.h"
#include <QAbstractListModel>
#include <QStyledItemDelegate>

namespace zolt {

// The products shown on the sales screen, each with its figures in the user's open cart.
class ModeleProduitsVentes : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RoleLigne = Qt::UserRole + 1, RoleChiffres, RoleOccupe, RoleAuPanier };
    explicit ModeleProduitsVentes(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_lignes.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

    // Publishes the rows (the list redraws from them) with the figures and the busy flag.
    void publier(const QList<QVariantMap>& lignes, const QHash<qint64, ChiffresProduit>& chiffres, bool occupe, bool emplacement);
    const QVariantMap& ligne(int i) const { return _lignes.at(i); }

private:
    QList<QVariantMap> _lignes;
    QHash<qint64, ChiffresProduit> _chiffres;
    bool _occupe = false;
    bool _emplacement = false;
};

// One product tile: the add square, the name, barcode, location, stock and sold quantity, the
// price badge and the "Vendre" / "Modifier" button.
class TuileVenteDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override;

    // Where a click lands on a tile of that rectangle.
    enum class Zone { Ajout, Bouton, Ailleurs };
    static Zone zone(const QRect& tuile, const QPoint& p);
    static QRect carre(const QRect& tuile);
    static QRect bouton(const QRect& tuile);
};

// Texts of a product row as the tile shows them.
namespace tuile_vente {
QString nom(const QVariantMap& p);
QString prix(const QVariantMap& p);   // "1500.00FC"
QString stock(const QVariantMap& p);  // "Stock: 8.00"
}
}
