#include "impression/ticket_recu.h"
#include "impression/cachet_recu.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"

namespace zolt {

TicketPdf ticketRecu(double largeurParDefautPt, bool avecCachet)
{
    const double largeur = LargeurTicket::largeurPdfOu(largeurParDefautPt);
    TicketPdf t(largeur);
    t.setEchellePolices(&PoliceRecu::auto_);
    if (avecCachet) t.setCalque(CachetRecu::calque(largeur));
    return t;
}
}
