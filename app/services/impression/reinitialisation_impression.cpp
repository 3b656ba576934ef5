/*
 * Puts the printing state shared by the process back to its starting point, one holder after
 * another, in a single call.
 */
#include "services/impression/reinitialisation_impression.h"
#include "services/impression/cachet_recu.h"
#include "services/impression/dialogue_impression.h"
#include "services/impression/imprimantes_choisies.h"
#include "services/impression/imprimantes_reseau.h"
#include "services/impression/largeur_ticket.h"
#include "services/impression/police_recu.h"

namespace zolt {
// Declared by hand: a change to its parameters in that file must be repeated here, or the link
// fails.
void reinitialiserTicketPropose();   // app/impression/ticket_en_attente_rappel.cpp

void reinitialiserImpression()
{
    ImprimantesChoisies::instance().reinitialiser();
    LargeurTicket::instance().reinitialiser();
    PoliceRecu::instance().reinitialiser();
    CachetRecu::instance().reinitialiser();
    DialogueImpression::remplacer({});
    ImprimantesReseau::setReseau(ReseauImprimantes::bouclage({}));
    reinitialiserTicketPropose();
}
}
