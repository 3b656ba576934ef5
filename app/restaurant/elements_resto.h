#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QVBoxLayout;
class QWidget;

class QAbstractItemView;

namespace zolt::restaurant {

// A modal dialog of one name field (named `nomChamp`) and its buttons: "Annuler" when asked,
// then the confirming button (named "confirmer…" by the caller), which closes the dialog and
// hands `valider` the name as typed. The dialog deletes itself once closed.
struct DialogueNom {
    QDialog* dialogue = nullptr;
    QLineEdit* champ = nullptr;
};
DialogueNom dialogueNom(QWidget* parent, const QString& nom, const QString& titre, const QString& texte, const QString& indication, const QString& nomChamp,
                        const QString& bouton, const QString& nomBouton, bool avecAnnuler, std::function<void(const QString&)> valider);

// The row under a list that acts on its selected row: "Modifier" and "Supprimer", then the add
// button at the far end, added to the layout.
struct BoutonsListe {
    QPushButton* modifier = nullptr;
    QPushButton* supprimer = nullptr;
    QPushButton* ajouter = nullptr;
};
BoutonsListe boutonsListe(QVBoxLayout* l, const QString& quoi, const QString& libelleAjout);
// "Modifier" and "Supprimer" act on the view's chosen row: enabled only while one is chosen.
void activerSelonChoix(const BoutonsListe& b, QAbstractItemView* vue);

// The tables as a grid of square tiles on a grey ground, laid again whenever the grid's width
// changes: `colonnes` tiles to a row, 2 px apart, filling the width.
QListView* grilleTables(QStandardItemModel* modele, const QString& nom, QWidget* parent, std::function<int()> colonnes);
void ajusterTuiles(QListView* grille, QStandardItemModel* modele, int colonnes);
// A table's tile: its name, its open total with two decimals and its waiter's short name (none
// for "no"); orange with white text while a bill is open. The row stays readable under `role`.
QStandardItem* tuileTable(const QVariantMap& table, double total, bool sombre, int role);
// A waiter's name on a tile: 17 characters at most, then "..".
QString nomServeurCourt(const QString& nom);

// The waiter sheet: the bold title, a search field (`indication`) keeping the names that contain
// the typed text, the names and "Annuler". The name tapped; nothing when cancelled or closed.
QCoro::Task<std::optional<QString>> feuilleServeurs(QWidget* ecran, QStringList noms, QString titre, QString indication);

// "Confirmer la suppression" with the text, "Annuler" and "Supprimer" (named
// "confirmerSuppression"), which closes the dialog, then calls `supprimer`. It deletes itself once
// closed.
QDialog* dialogueSuppressionTable(QWidget* parent, const QString& texte, std::function<void()> supprimer);
}
