#pragma once
#include "services/pdf/mise_en_page_pdf.h"
#include "services/pdf/recu_pdf.h"

namespace zolt {

// A receipt whose width comes from the chosen roll (or the default given, in points), whose
// font sizes follow the merchant's receipt font settings, and which carries the stamp overlay
// when the stamp is switched on and its image is loaded.
TicketPdf ticketRecu(double largeurParDefautPt, bool avecCachet = false);

// A roll receipt of the receipt kit set up the same way: the chosen roll's width (or the default
// given, in points), the page height, the merchant's receipt font sizes and the stamp overlay.
RecuRouleau recuRouleau(double largeurParDefautPt, double hauteurPage);

// The foot of a roll receipt: the receipt mention (none for an empty text or "null"), a rule, and
// the application's line when the preference `zolt` is "oui".
void piedDeRouleau(TicketPdf& t, const QString& mention, const QString& zolt);
}
