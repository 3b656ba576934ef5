#pragma once
#include <QString>

class QFrame;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace zolt {

class FeuilleBas;

// Shared pieces of the two previews.

// The body of the preview drawn anew: the old one hidden and deleted, a fresh one returned.
// With no line, the body holds the centred text and null is returned.
QVBoxLayout* nouveauCorps(QVBoxLayout* corps, QWidget*& contenu, QWidget* ecran, bool vide, const QString& texteVide, const QString& nomVide);
// A list of cards that scrolls up and down, and the column the cards go in.
QScrollArea* listeDeCartes(QWidget* parent, QVBoxLayout** colonne);
QFrame* carteLigne(QWidget* parent);
// The sheet of the preview leaves with its screen.
void lierFeuille(QWidget* ecran, FeuilleBas* feuille);
// Pushes the print screen over the preview: the sheet steps aside and comes back with the
// preview, its fields still filled.
void pousserSurFeuille(QWidget* ecran, FeuilleBas* feuille, QWidget* suivant);
}
