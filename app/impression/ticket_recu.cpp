/*
 * Sets up receipts the same way for both PDF builders (roll width, merchant's font scale, stamp
 * overlay sized to that width) and draws the closing lines of a roll receipt.
 */
#include "impression/ticket_recu.h"
#include "impression/cachet_recu.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"

namespace zolt {

RecuRouleau recuRouleau(double largeurParDefautPt, double hauteurPage)
{
    RecuRouleau r;
    r.largeur = LargeurTicket::largeurPdfOu(largeurParDefautPt);
    r.hauteurPage = hauteurPage;
    r.taille = [](double t) { return PoliceRecu::auto_(t); };
    // The overlay is requested unconditionally here, whereas ticketRecu asks for it only when
    // avecCachet is true. It must be given the width resolved above, not the default.
    r.calque = CachetRecu::calque(r.largeur);
    return r;
}

TicketPdf ticketRecu(double largeurParDefautPt, bool avecCachet)
{
    const double largeur = LargeurTicket::largeurPdfOu(largeurParDefautPt);
    TicketPdf t(largeur);
    t.setEchellePolices(&PoliceRecu::auto_);
    if (avecCachet) t.setCalque(CachetRecu::calque(largeur));
    return t;
}

void piedDeRouleau(TicketPdf& t, const QString& mention, const QString& zolt)
{
    // Only the mention and its 8-point gap are skipped; the rule below is drawn in either case.
    if (!mention.isEmpty() && mention != QLatin1String("null")) {
        t.espace(8);
        StyleTexte italique{8, false, Qt::AlignHCenter};
        italique.italique = true;
        t.texte(mention, italique);
    }
    t.separateur(0.5, 2);
    if (zolt == QLatin1String("oui")) {
        t.texte(QStringLiteral("Application: ZOLT"), {7, false, Qt::AlignHCenter});
        t.texte(QStringLiteral("par Norvanta"), {7, false, Qt::AlignHCenter});
    }
}
}
