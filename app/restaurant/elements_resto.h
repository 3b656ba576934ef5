#pragma once
#include <QString>
#include <functional>

class QDialog;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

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
}
