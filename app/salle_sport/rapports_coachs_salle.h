#pragma once
#include "salle_sport/rapports_abonnes_salle.h"

namespace zolt::salle {

// One coach's check-ins over a period: the name of the first row met ("Coach" without one), the
// number of rows and the latest day.
struct ResumeCoach {
    QString iu, nom, derniere;
    int presences = 0;
};
// The rows grouped by coach key (an absent key is one coach), most check-ins first; coaches with
// as many keep the order in which they were first met.
QList<ResumeCoach> resumerPresencesCoachs(const QVariantList& lignes);

// The list of every loaded coach, whatever the search shows.
RapportSalle rapportCoachs(const EnteteSalle& e, const QVariantList& coachs, const QDate& aujourdhui);
// The check-ins per coach over the period.
RapportSalle rapportPresencesCoachs(const EnteteSalle& e, const QList<ResumeCoach>& resume, const QDate& debut, const QDate& fin);
}
