#pragma once

class QObject;
class QWidget;

namespace zolt {
// True while the screen still exists and, when it lives in a navigator, is still one of its
// routes (a screen below another one still counts). Work that ends after its screen has gone
// shows nothing.
bool ecranToujoursAffiche(const QWidget* ecran);
// True when the screen is the navigator's current route (or has no navigator at all).
bool ecranCourant(const QWidget* ecran);
// True when a key sent to the receiver belongs to the screen's own form: the screen is current,
// the key started in the screen (its focused field) or on its bare window, and no dialog, list or sheet opened over it has the key.
bool toucheDuFormulaire(const QWidget* ecran, const QObject* destinataire);
}
