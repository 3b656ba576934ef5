#pragma once
#include "services/sqlite_db.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QStyledItemDelegate>

namespace zolt {

// A row action of the catalogue, by its name: "modifier", "inventorier", "etiquette", "supprimer".
struct ActionProduit {
    QString nom;
    QString libelle;   // the tooltip and menu text
    QString icone;
    QColor couleur;
};

// The products shown by the catalogue, for its table and its cards alike (one model, two views).
class ModeleProduits : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonne { ColIcone, ColProduit, ColCodeBarres, ColStock, ColPrix, ColActions, NbColonnes };
    static constexpr int roleLigne = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;
    void setLignes(const Lignes& lignes);
    void setSante(bool sante);
    void setRole(const QString& role);
    const Lignes& lignes() const { return _lignes; }
    QVariantMap ligne(int r) const { return _lignes.value(r); }

    // The actions the role may take on that row, in the order the row shows them.
    QList<ActionProduit> actions(int ligne) const;
    static bool estService(const QVariantMap& l);
    bool peutModifier() const;

    // What a cell shows.
    static QString texteNom(const QVariantMap& l);
    static QString texteStock(const QVariantMap& l);
    static QString textePrix(const QVariantMap& l);

    int rowCount(const QModelIndex& p = {}) const override;
    int columnCount(const QModelIndex& p = {}) const override;
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    Lignes _lignes;
    bool _sante = false;
    QString _role;
};

// Draws a product as a card (narrow windows) or the icons of the actions column (the table), and
// turns a click on an action disc or icon into actionChoisie.
class DelegueProduits : public QStyledItemDelegate {
    Q_OBJECT
public:
    DelegueProduits(const ModeleProduits* modele, bool carte, QObject* parent);
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    bool editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& o, const QModelIndex& i) override;
    bool helpEvent(QHelpEvent* e, QAbstractItemView* v, const QStyleOptionViewItem& o, const QModelIndex& i) override;
    // Where each action of the row is drawn.
    QList<QPair<QRect, QString>> zonesActions(const QRect& cellule, int ligne) const;

signals:
    void actionChoisie(int ligne, const QString& action);
    void carteTouchee(int ligne);

private:
    const ModeleProduits* _modele;
    bool _carte;
};
}
