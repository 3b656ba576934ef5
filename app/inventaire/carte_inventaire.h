#pragma once
#include <QColor>
#include <QLabel>
#include <QStringList>
#include <QStyledItemDelegate>

class QListView;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;

namespace zolt {

// The cards of the inventory lists, painted by one delegate from the row's data: an optional
// round icon at the left, the title in bold on one line, lines under it, and lines at the
// right. Every text also goes into the row's accessible text.
namespace carte {
enum Role {
    Lignes = Qt::UserRole + 20,   // QStringList under the title
    CouleurLignes,                // QColor of those lines (invalid: the muted text colour)
    Droite,                       // QStringList at the right, the first one bold
    CouleurDroite,                // QColor of the first right line (invalid: text colour)
    Icone,                        // icon name
    CouleurIcone,                 // QColor of the icon's disc
    Donnees,                      // the row as a QVariantMap
    GrasDroite,                   // QVariantList of the right lines' indexes drawn bold
};

struct Contenu {
    QString titre;
    QStringList lignes;
    QColor couleurLignes;
    QStringList droite;
    QColor couleurDroite;
    QList<int> grasDroite = {0};
    QString icone;
    QColor couleurIcone;
};

QStandardItem* item(const Contenu& c, const QVariantMap& donnees = {});
// A list of cards over the model, named for tests and screen readers.
QListView* vue(QStandardItemModel* modele, const QString& nom, const QString& nomAccessible, QWidget* parent);

// The body of a list screen: a progress bar while loading, an icon over a text when empty, or
// the list.
struct Pages {
    QStackedWidget* pile = nullptr;
    QWidget* chargement = nullptr;
    QWidget* vide = nullptr;
    QLabel* texteVide = nullptr;
    QListView* liste = nullptr;
    void montrerChargement() const;
    void montrer(bool aucun) const;
};
Pages pages(QStandardItemModel* modele, const QString& nomListe, const QString& nomAccessible, const QString& iconeVide,
            const QString& texteVide, QWidget* parent);

// A one-line label that cuts its text with an ellipsis when narrow; the whole text stays its
// text (for screen readers) and its tooltip.
class LabelElide : public QLabel {
public:
    explicit LabelElide(const QString& texte, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
protected:
    void paintEvent(QPaintEvent*) override;
};

class Delegue : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& i) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& i) const override;
};
}
}
