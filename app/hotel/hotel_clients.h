#pragma once
#include "services/montants_par_devise.h"
#include "services/sqlite_db.h"
#include <QDateTime>
#include <QDate>
#include <QString>

namespace zolt::hotel {

// Known clients: one row per name (trimmed, case ignored), in the order names were first met.
// A later row of the same name fills the kept row's empty telephone and company, and makes it a
// company's when it is one. Rows without a name are dropped.
Lignes dedupeClients(const Lignes& lignes);

// The stays (running, then closed) entered between the first day at 00:00:00 and the last day at
// 23:59:59, whose client, company, telephone or room contain the search text (case ignored);
// a stay whose entry does not read is kept. Newest entry first.
Lignes historiqueDansListes(const Lignes& enCours, const Lignes& clotures, const QDate& du, const QDate& au, const QString& recherche);

// The known clients whose name, or failing that whose telephone, contains the typed text
// (trimmed, case ignored), in the list's order; none for an empty text.
Lignes suggestionsClients(const Lignes& connus, const QString& saisie);

// What a stay has cost so far: the room (a closed stay its stored units less its discount, a
// running one the units billed up to now), its consumptions per currency, the totals per
// currency (the stay's first), what was already paid and what remains per currency.
struct ActiviteSejour {
    QString devise, mode;
    double nbJours = 1, unitesFacturees = 0, montantChambre = 0, dejaPaye = 0;
    Lignes consommations;
    MontantsParDevise consoParDevise, totalParDevise, resteParDevise;
};
ActiviteSejour activiteDuSejour(const QVariantMap& sejour, const Lignes& consommations, const QVariantMap& config,
                                const QDateTime& maintenant);

// What the name field shows once a client is chosen: "name — telephone", or the name alone.
QString affichageClient(const QVariantMap& client);
}
