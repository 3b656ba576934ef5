#pragma once
#include <QColor>
#include <QString>
#include "components/bandeau_ecran.h"
#include <QVariantMap>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zolt {

// What the parents' screens share.
namespace parent_ui {
// A round avatar: the photo at `url` once it has loaded over the network, the name's capital
// initial ("?" for an empty name) on a light blue disc until then or without a photo.
QLabel* avatar(const QString& nom, const QString& url, int diametre, QWidget* parent);
// The first letter of the name in capitals, "?" for an empty name.
QString initiale(const QString& nom);
// The child's name: `nom_complet` trimmed, "Apprenant" when empty or missing.
QString nomEnfant(const QVariantMap& enfant);
// The non-empty class, section and option names, trimmed, joined by " • ".
QString classeSectionOption(const QVariantMap& enfant);
// A small rounded chip.
QLabel* puce(const QString& texte, const QColor& couleur, QWidget* parent);
// A busy bar standing for a progress ring.
QProgressBar* attente(const QString& nom, QWidget* parent, int hauteur = 4);
// A grey centred text.
QLabel* texteGris(const QString& texte, QWidget* parent);
// A named button with its text as accessible name.
QPushButton* bouton(const QString& texte, const QString& nom, QWidget* parent, const QString& style = {});
// Opens the screen `nom` above `depuis` in its navigator.
void ouvrir(QWidget* depuis, const QString& nom, const QVariantMap& arguments);
// The bar of a parents' screen with its back arrow (it leaves the screen) and its title.
BandeauEcran bandeauRetour(QWidget* ecran, const QString& titre);
// Lays out the screen: the bar, then pages of which the first is a centred busy bar named
// `nomAttente`; returns the pages for the screen's others.
class QStackedWidget* pagesAvecAttente(QWidget* ecran, const BandeauEcran& bandeau, const QString& nomAttente);
// A page holding only a centred busy bar.
QWidget* pageAttente(QWidget* parent, const QString& nom);
// A scroll area (no frame, no horizontal bar) holding a column at most `largeur` wide,
// centred; *colonne receives the column, for the caller's layout.
class QScrollArea* zoneCentree(QWidget* parent, int largeur, QWidget** colonne);
// Removes every child of a layout (widgets deleted).
void vider(class QLayout* l);

inline const QColor vert = QColor(0x2E, 0x7D, 0x32);
inline const QColor orange = QColor(0xEF, 0x6C, 0x00);
inline const QColor bleuGris = QColor(0x54, 0x6E, 0x7A);
}
}
