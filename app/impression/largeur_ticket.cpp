/*
 * Keeps the receipt roll chosen on this workstation and turns it into a page width in points. The
 * choice lives in one shared object and is mirrored in the preferences as the nominal width alone;
 * charger looks the rest up in the catalogue again. Store failures never reach the caller.
 */
#include "impression/largeur_ticket.h"
#include "impression/imprimantes_choisies.h"
#include "services/pdf/format_pdf.h"
#include "services/preferences_service.h"
#include <algorithm>

namespace zolt {

LargeurTicket& LargeurTicket::instance()
{
    static LargeurTicket l;
    return l;
}

const QList<LargeurTicketEntree>& LargeurTicket::catalogue()
{
    // The 80 mm roll is laid out 81 mm wide, the sales receipt's own width.
    static const QList<LargeurTicketEntree> c = {
        {58, 48, QStringLiteral("Le plus courant (617-R58P, POS-58…)")},
        {80, 81, QStringLiteral("Caisse standard")},
        {76, 64, QStringLiteral("Imprimantes à impact, cuisine")},
        {57, 48, QStringLiteral("Terminaux de paiement (identique au 58)")},
        {44, 36, QStringLiteral("Petites imprimantes portables")},
        {60, 50, QStringLiteral("Kiosques, bornes")},
        {112, 104, QStringLiteral("Grands tickets, bons de livraison")},
        {38, 30, QStringLiteral("Étiquettes et mini-tickets")},
    };
    return c;
}

// Relies on the position of the 80 mm entry: a row inserted before it in the catalogue would
// change the default.
LargeurTicketEntree LargeurTicket::parDefaut() { return catalogue().at(1); }

std::optional<LargeurTicketEntree> LargeurTicket::entreeDe(int mm)
{
    for (const auto& e : catalogue())
        if (e.mm == mm) return e;
    return std::nullopt;
}

LargeurTicketEntree LargeurTicket::de(int mm) { return entreeDe(mm).value_or(parDefaut()); }

void LargeurTicket::setChoisie(const std::optional<LargeurTicketEntree>& e)
{
    // Entries compare by nominal width only, so choosing the same roll again emits nothing.
    if (e == _choisie) return;
    _choisie = e;
    emit choisieChange();
}

std::optional<LargeurTicketEntree> LargeurTicket::charger()
{
    try {
        const auto mm = PreferencesService::instance().init().getInt(QString::fromLatin1(cle));
        // Tests for absence, not for zero: a stored 0 goes through de() and gives the 80 mm entry.
        if (!mm)
            instance().setChoisie(std::nullopt);
        else
            instance().setChoisie(de(int(std::clamp<qint64>(*mm, -1, 100000))));
    } catch (...) {
    }
    return instance().choisie();
}

void LargeurTicket::choisir(const std::optional<LargeurTicketEntree>& e)
{
    // Set before the store is touched, so the choice applies to this session even if saving fails.
    instance().setChoisie(e);
    try {
        auto& p = PreferencesService::instance().init();
        if (e)
            p.setInt(QString::fromLatin1(cle), e->mm);
        else
            p.remove(QString::fromLatin1(cle));
    } catch (...) {
    }
}

double LargeurTicket::largeurPdfOu(double defautPt)
{
    // A choice of 58 gives 48 mm of printable width times ptParMm, not 58. A roll tag missing from
    // the catalogue counts as 80 mm, laid out on 81, so defautPt serves only when there is neither
    // choice nor tag.
    if (const auto c = instance().choisie()) return c->imprimableMm * FormatPdf::ptParMm;
    if (const auto r = ImprimantesChoisies::rouleauDe(ImprimantesChoisies::instance().recu()))
        return de(*r).imprimableMm * FormatPdf::ptParMm;
    return defautPt;
}
}
