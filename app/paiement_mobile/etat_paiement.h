#pragma once
#include <QString>

class QLabel;

namespace zolt {

// The one way a mobile-money payment's page writes its state: the status line shows it and a
// screen reader says it as it comes, from the first message to the outcome, the keyboard staying
// where it is (components/annonce). What the line shows may add to the state's words (an icon's
// sign, the seconds left, rewritten every second): pass it as `affiche`; the reader then hears
// the state's words, once per state, never the ticking of the seconds. The same state written
// again says nothing; an empty state clears the line and says nothing.
//
// A line hidden while it has no state speaks its first state as it shows: write the state, then
// show the line.
void ecrireEtatPaiement(QLabel* ligne, const QString& etat, const QString& affiche = {});
}
