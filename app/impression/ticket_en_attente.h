#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace zolt {

// The receipt being printed, noted before a protected print so that a print cut short by a
// crash is noticed at the next start.
struct TicketAProteger {
    QString idm;
    QString numero;
    QString client;
    QString date;

    // The sales print screen's receipt: merchant, invoice number and customer from the
    // preferences, the time of printing. Nothing (an unprotected print) when the merchant or
    // the invoice number is empty or the store fails.
    static std::optional<TicketAProteger> depuisPreferences();
};

// A receipt whose print did not end.
struct TicketEnAttente {
    QString numero;
    QString client;
    QString date;
    QDateTime horodatage;
    // Less than 12 hours old at the program's clock.
    bool encoreUtile() const;
};

QString cleTicketEnAttente(const QString& idm);
// Writes the note (numero, client, date, ms); nothing when idm or numero is empty. Errors ignored.
void poserTicketEnAttente(const QString& idm, const QString& client, const QString& date, const QString& numero);
// Removes the note; errors ignored.
void retirerTicketEnAttente(const QString& idm);
// The note still worth offering; a stale or malformed one (but not one that is not JSON) is
// removed on the way.
std::optional<TicketEnAttente> ticketEnAttente(const QString& idm);
}
