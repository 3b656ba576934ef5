#pragma once
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QFrame;
class QToolButton;
class QWidget;

namespace zolt::barre_finance {

// The bar of the cooperative bank's and the card savings' screens: white on dark blue, a back
// arrow that runs `retour`, the title and the product's logo at the right.
QFrame* barre(QWidget* ecran, const QString& titre, std::function<void()> retour);
// A white icon button added to the bar's actions.
QToolButton* boutonBarre(QFrame* barre, const QString& icone, const QString& libelle, const QString& nom);
// A confirmation dialog ("Annuler" and the given button); true when confirmed.
QCoro::Task<bool> confirmer(QWidget* ecran, QString titre, QString texte, QString bouton);
}
