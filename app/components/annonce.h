#pragma once

class QLabel;

namespace zolt {

// A line a screen reader speaks as it comes, without the keyboard leaving the field the user is
// in: a refusal, a message, a payment's state. Orca, the desktop's reader, ignores a label whose
// text changes and a label that shows (a status line there is silent); what it speaks at once is
// a notification that shows: its role and its name, "notification Montant invalide ! …". Qt 6.4
// has no announcement event, so such a label is given the notification role.
//
// Installs the interfaces this needs, once the application object is made (a factory
// installed later is asked first, and Qt's own widgets' factory comes with the application).
// The navigator calls it as it is made, before any screen.
void installerAnnonces();
// Makes the label one, before it is first shown; it keeps its look. Its name is its text, or
// its accessible name if set.
void rendreAnnonce(QLabel* ligne);
// Has the reader speak the label's text now, as if it had just shown: after its text changed
// while it stays on screen. Nothing while it is hidden (it speaks when it shows).
void annoncer(QLabel* ligne);
}
