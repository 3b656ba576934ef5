/*
 * Offers a fixed list of roll widths and keeps the chosen one in a shared object; loading turns
 * the stored millimetres into an entry of that list and hands it to the setter, which signals a
 * change.
 */
#include "services/impression/largeur_ticket.h"
#include "services/preferences_service.h"

namespace zolt {

LargeurTicket& LargeurTicket::instance()
{
    static LargeurTicket l;
    return l;
}

const QList<LargeurTicketEntree>& LargeurTicket::catalogue()
{
    // parDefaut() takes the entry at index 1, so the 80 mm row must stay second.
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

LargeurTicketEntree LargeurTicket::parDefaut() { return catalogue().at(1); }

std::optional<LargeurTicketEntree> LargeurTicket::entreeDe(int mm)
{
    for (const auto& e : catalogue())
        if (e.mm == mm) return e;
    return std::nullopt;
}

void LargeurTicket::setChoisie(const std::optional<LargeurTicketEntree>& e)
{
    // Entries compare by mm alone: one with the same width but another label is not stored and
    // signals nothing.
    if (e == _choisie) return;
    _choisie = e;
    emit choisieChange();
}

std::optional<LargeurTicketEntree> LargeurTicket::charger()
{
    try {
        const auto mm = PreferencesService::instance().init().getInt(QStringLiteral("ticket_largeur_mm"));
        if (!mm) {
            instance().setChoisie(std::nullopt);
            return std::nullopt;
        }
        const auto e = entreeDe(int(*mm)).value_or(parDefaut());
        instance().setChoisie(e);
        return e;
    } catch (...) {
        // After an error the caller gets nothing but the earlier choice stays, whereas an absent
        // preference clears it.
        return std::nullopt;
    }
}
}
