#pragma once
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QWidget;

class QToolButton;

namespace zolt {
// Every icon of the program, by its Material name ("visibility", "visibility_off", "person",
// "store", ...), painted from the Material icon font of the system's package. The font is
// loaded from its file, so no system font setting is needed. Without a colour, an icon takes
// the application's text colour when it is painted, so it follows the theme.
bool iconeConnue(const QString& nom);
QIcon icone(const QString& nom, const QColor& couleur = QColor());
QPixmap pixmapIcone(const QString& nom, int taille, const QColor& couleur = QColor());
// The icon as rich text, to stand inside a label's text (the label then shows rich text).
QString htmlIcone(const QString& nom, int taille);
// A label that shows one icon, square, at the given size in pixels.
QLabel* etiquetteIcone(const QString& nom, int taille, const QColor& couleur = QColor(), QWidget* parent = nullptr);

// Puts the icon on a button (none for an empty name); its name stays readable as the button's
// "icone" property.
void poserIcone(QAbstractButton* bouton, const QString& nom, const QColor& couleur = QColor());
// A tool button whose menu opens at the first press. Its icon (three dots) already says so: Qt's
// drop-down mark beside it is hidden.
void ouvrirMenuAuClic(QToolButton* bouton);

// Where an icon stands inside a field: before its text or after it.
enum class BordChamp { Debut, Fin };
// An icon inside a field (a search glass, a calendar, a scanner, a list's arrow, a field's
// emblem), named by what it is or does: a screen reader meets each as a push button and says
// its name, which its tooltip shows too. Returns its action (triggered by a click on it).
QAction* actionChamp(QLineEdit* champ, const QIcon& icone, BordChamp bord, const QString& nom);
// The field's own clear button (shown while the field holds text), named.
void effacementNomme(QLineEdit* champ, const QString& nom = QStringLiteral("Effacer"));

// Shows the icon in a label (or nothing for an empty name); same "icone" property.
void poserIcone(QLabel* etiquette, const QString& nom, int taille, const QColor& couleur = QColor());

// Puts the icon on a list row; its name stays readable in the row's roleIcone data.
constexpr int roleIcone = Qt::UserRole + 64;
void poserIcone(QListWidgetItem* ligne, const QString& nom, const QColor& couleur = QColor());

// A row that shows the icon before the widget (a label, a title), for texts led by an icon; the
// widget keeps its own text, buddy and name; the icon is the row's label named "icone". The row
// takes the widget.
QWidget* ligneIcone(const QString& nom, int taille, QWidget* contenu, const QColor& couleur = QColor());

// A page that says a list is empty: a large grey icon above the text (a label with that object
// name), both centred.
QWidget* pageVide(const QString& nom, const QString& texte, const QString& nomTexte, QWidget* parent);

// A country's flag (ISO 3166 two-letter code) drawn from the colour emoji font of the system's
// package; the "public" (globe) icon for any other code.
QIcon drapeau(const QString& iso);
}
