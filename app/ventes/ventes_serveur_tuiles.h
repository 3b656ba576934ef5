#pragma once
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QVariantMap>
#include <functional>

class QListView;

namespace zolt {

// What a till's product tile shows, worked out by the till from the product and its cart figures.
struct ApparenceTuile {
    QString nom;
    QString chiffres;    // the product's quantity and amount in the user's cart
    QString emplacement; // empty: no line
    QString prix;
    QString stock;
    QString bouton;      // "Modifier" or "Vendre"
    bool dansPanier = false;
    bool enCours = false;   // its line is being written
};

// The products of a till as a list model: one tile per product, drawn by DelegueTuile. The
// tills read each tile's appearance when it is drawn, so that the cart figures shown are the
// latest ones; the accessible text of a row reads the whole tile.
class ModeleTuiles : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RoleApparence = Qt::UserRole + 1, RoleProduit };
    using Fonction = std::function<ApparenceTuile(const QVariantMap&)>;
    explicit ModeleTuiles(Fonction apparence, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void definir(const QList<QVariantMap>& produits);
    void ajouter(const QList<QVariantMap>& produits);
    const QList<QVariantMap>& produits() const { return _produits; }
    QVariantMap produit(int rang) const { return _produits.value(rang); }
    // The tiles are drawn again (figures or busy marks changed).
    void redessiner();

private:
    Fonction _apparence;
    QList<QVariantMap> _produits;
};

// The list of a till's tiles, named for screen readers and tests.
QListView* listeTuiles(ModeleTuiles* modele);
// The product row of the list's current tile; an empty row when no tile is current.
QVariantMap produitCourant(const QListView* liste, const ModeleTuiles* modele);

class DelegueTuile : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
}
