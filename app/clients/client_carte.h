#pragma once
#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QAbstractItemView>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>
#include <QVariantMap>
#include <optional>

namespace zolt {

class GestionClientsState;

// What a customer's card shows, worked out from its row (texts as stored, amounts read by the
// screen's lenient rule).
struct ValeursCarte {
    QString nom, tel, detail, dateRetraitTexte;
    double total = 0, paye = 0, reste = 0, solde = 0;
    bool enDette = false;
    bool commandeOuverte = false;
    std::optional<QDateTime> retrait;
    QColor accent;

    static ValeursCarte depuis(const QVariantMap& ligne);
};

// The pickup date of a row: an ISO date or date and time; none for a blank, "inconnu" or an
// unreadable text. A date alone means the start of that day.
std::optional<QDateTime> dateRetrait(const QString& texte);
// The delay badge: "En retard" once the date has passed, else whole days and hours ("2j 5h").
QString texteDelai(const QDateTime& retrait, const QDateTime& maintenant);
// "#,##0.00" in French, without currency.
QString montantCarte(double v);

// The shown customers, one row each; the row's map is its UserRole.
class ClientsModele : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ClientsModele(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setLignes(const QList<QVariantMap>& lignes);
    const QList<QVariantMap>& lignes() const { return _lignes; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_lignes.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<QVariantMap> _lignes;
};

// A list whose delegate is a card delegate shows each card to accessibility tools as an item
// holding its buttons (made once, by the first card delegate).
void activerAccessibiliteCartes();

// Paints a customer's card and tells which of its parts a click reached: the actions menu, the
// credit invoices button or one of the debt buttons.
class ClientCarteDelegue : public QStyledItemDelegate {
    Q_OBJECT
public:
    ClientCarteDelegue(const GestionClientsState& etat, QObject* parent = nullptr);

    struct Zones {
        QRect carte, menu, factures;
        QList<QPair<QString, QRect>> boutons;   // debt buttons by label
        int hauteur = 0;
    };
    // The card's parts inside the row's rectangle, in the view's coordinates.
    Zones zones(const QRect& ligne, const QVariantMap& client) const;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The pressable parts of a card, in reading order, with their French accessible names:
    // the actions menu, the invoices button, then the debt buttons.
    struct Bouton {
        enum Sorte { Menu, Factures, Dette } sorte = Menu;
        QString cle;          // a debt button's label, as `boutonDette` passes it
        QString nom, description;
        QRect zone;
    };
    QList<Bouton> boutons(const QRect& ligne, const QVariantMap& client) const;
    // Does what a click on that part does.
    void appuyer(const Bouton& b, const QVariantMap& client, const QPoint& global);
    // What a reader hears after the customer's name: detail, amounts and pickup, or no debt.
    static QString descriptionCarte(const QVariantMap& client);

    // The cards are laid out for the width of the list's viewport (this width without a list).
    void setLargeur(int l) { _largeur = l; }
    // Also gives the view its accessible list of cards (set once the view uses this delegate).
    void setVue(QAbstractItemView* vue);

signals:
    void menuDemande(const QVariantMap& client, const QPoint& global);
    void facturesDemandees(const QVariantMap& client);
    void boutonDette(const QVariantMap& client, const QString& bouton);

protected:
    bool editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& option, const QModelIndex& index) override;

private:
    int largeur() const;
    const GestionClientsState& _etat;
    QPointer<QAbstractItemView> _vue;
    int _largeur = 600;
};
}
