#pragma once
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zolt::outils_ecrans {
// The "more" button of a title bar with its menu (entries are added to *menu).
QToolButton* boutonMenu(QWidget* parent, QMenu** menu);
// A question with a refusing and an accepting button (the latter in red unless told); true when the
// accepting one closed it.
QCoro::Task<bool> confirmer(QWidget* parent, QString objet, QString titre, QString texte, QString non, QString oui, bool rouge = true);
// A dialog offering a few actions by name; the name chosen, empty when closed otherwise.
QCoro::Task<QString> demanderAction(QWidget* parent, QString objet, QString titre, QString texte, QStringList actions);
// An entry and a choice list named `nom`, whose accessible name is the label shown beside them.
QLineEdit* champNomme(QWidget* parent, const QString& nom, const QString& libelle);
QComboBox* choixNomme(QWidget* parent, const QString& nom, const QString& libelle);
// A centred, scrolling column of at most that width in the screen's body; its layout.
QVBoxLayout* colonneDefilante(QVBoxLayout* corps, QWidget* ecran, int largeurMax);
}
