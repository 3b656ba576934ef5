#pragma once
#include "services/montants_par_devise.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>

namespace zolt::hotel {

// The occupancy and money figures of a branch.
struct StatistiquesHotel {
    int chambresTotal = 0, chambresOccupees = 0, chambresLibres = 0;
    double taux = 0;
    int sejoursEnCours = 0, reservations = 0;
    int impayesN = 0;
    MontantsParDevise impayes, encaisse;
    int retardN = 0;
    MontantsParDevise arrieres;
};
StatistiquesHotel statistiquesDe(const Lignes& chambres, const Lignes& sejoursEnCours, const Lignes& reservations,
                                 const Lignes& factures, const Lignes& loyersRetard);
// The occupancy rate from the room counts and the late rents' part, once the rest is counted.
void completerStatistiques(StatistiquesHotel& s, const Lignes& loyersRetard);

// The late rent months of the tenants (each with its live `loyers`): {locataire, periode, du,
// paye, devise}. A month is late when what the cash and the deposit paid leaves more than 0.0001
// due and its month is not after the current one.
Lignes loyersEnRetardDe(const Lignes& locatairesAvecLoyers, const QString& moisCourant);

// Today's departures and arrivals, the reservations whose start has passed (no-shows) and the
// late rents.
struct AlertesHotel {
    Lignes departs, arrivees, noshow, loyersRetard;
};
AlertesHotel alertesDe(const Lignes& sejoursEnCours, const Lignes& reservations, const Lignes& loyersRetard, const QDateTime& maintenant);

// The state of each room ("occupee", "reservee", "maintenance", "libre") on each of 14 days from
// the start's day, by room number in the rooms' order (a number met twice keeps the later room).
struct PlanningHotel {
    QList<QDate> jours;
    QStringList chambres;
    QHash<QString, QHash<QString, QString>> etats;   // room number -> day key -> state
    QString etat(const QString& chambre, const QDate& jour) const;
};
PlanningHotel planningDe(const Lignes& chambres, const Lignes& sejoursEnCours, const Lignes& reservations, const QDate& debut);
}
