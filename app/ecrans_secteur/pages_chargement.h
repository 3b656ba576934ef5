#pragma once
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zolt {
class BarreEcran;
}

namespace zolt::pages_chargement {

// The column of a screen that loads its rows: no margins, with the bar (its title and back arrow) on top;
// `barre` receives the bar when the screen adds actions to it.
QVBoxLayout* colonneAvecBarre(QWidget* ecran, const QString& titre, BarreEcran** barre = nullptr);

// A page that shows only a busy bar, centred.
QWidget* creerPageAttente(QWidget* parent);

// The first two pages of a screen that loads its rows: page 0 a busy bar, page 1 the red
// failure text over "Réessayer". The screen adds its own pages after them.
struct PagesChargement {
    QStackedWidget* pages = nullptr;
    QLabel* erreur = nullptr;
};
PagesChargement creerPagesChargement(QWidget* parent, std::function<void()> reessayer);
// A failed load: the failure page, its text "Erreur chargement: " and the error.
void afficherEchecChargement(const PagesChargement& p, const QString& erreur);

// What a confirmation of a removal shows; each name is the object name tests find it by.
struct Confirmation {
    QString nomDialogue, titre;
    QString nomTexte, texte;
    QString nomAnnuler;
    QString action, nomAction;
};
// Asks before a removal: the text, "Annuler" and the action in red. True when confirmed.
QCoro::Task<bool> confirmerSuppression(QWidget* parent, Confirmation c);
}
