/*
 * Puts the shared objects of the printing layer back to their starting state, one after the other,
 * since what they hold would otherwise last from one test to the next.
 */
#include "impression/reinitialisation_impression.h"
#include "impression/cachet_recu.h"
#include "impression/dialogue_impression.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"

namespace zolt {
// Declared by hand: a change of its parameters must be repeated here, or the link fails.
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
