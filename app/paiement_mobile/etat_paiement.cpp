#include "paiement_mobile/etat_paiement.h"
#include "components/annonce.h"
#include <QLabel>
#include <QVariant>

namespace zolt {

namespace {
// The state the reader was last told, kept on the line itself: pages write their line from
// several places (the gateway's changes, a refused entry, the recording's outcome).
const char* const proprieteEtatDit = "zoltEtatPaiementDit";
}

void ecrireEtatPaiement(QLabel* ligne, const QString& etat, const QString& affiche)
{
    if (!ligne) return;
    const QString montre = affiche.isEmpty() ? etat : affiche;
    if (ligne->text() != montre) ligne->setText(montre);
    // Read under the state's words only while the line shows more than them; its own text
    // otherwise (a fixed name would hide every later state from the reader).
    const QString nom = montre == etat ? QString() : etat;
    if (ligne->accessibleName() != nom) ligne->setAccessibleName(nom);
    if (ligne->property(proprieteEtatDit).toString() == etat) return;
    ligne->setProperty(proprieteEtatDit, etat);
    if (etat.isEmpty()) return;
    // A notification only from its first state on: one that shows with the page, empty, would
    // be spoken as a bare "notification".
    rendreAnnonce(ligne);
    annoncer(ligne);
}
}
