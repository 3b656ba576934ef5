#pragma once
#include "ecole/presence_calc.h"
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <utility>

namespace zolt {

// The figures of one school year of a child's career, as the parents' space shows them.
struct StatsAnneeParent {
    int ouvres = 0;          // working days from the year's first day to the end of the counted span
    int presents = 0;        // distinct days in the span with an arrival
    int absents = 0;         // ouvres - presents, within 0 .. ouvres
    int retardMoyen = 0;     // mean lateness of the late arrivals, whole minutes
    QString mention = QStringLiteral("—");
    int ouvresAnnee = 0;     // working days of the whole year
    int moisRestants = 0, joursRestants = 0;
    bool bornesConnues = false;   // both dates of the year come from the school-years list
};

// What the parents' career page computes on the device from the raw attendance rows and the
// school's calendar.
namespace parcours_parent {
// Arrival time "HH:mm" (seconds allowed, blanks around ignored) in minutes; nothing when the
// hours or the minutes do not read.
std::optional<int> heureEnMinutes(const QString& heure);
// A "yyyy-MM-dd" date, or a date and time, as an instant (a date alone is its midnight).
std::optional<QDateTime> instantPresence(const QString& texte);
// Months and days left from now to the last day. A day count that stays below zero borrows the
// month before again, so the days never come out negative.
std::pair<int, int> resteCalendaire(const QDateTime& maintenant, const QDateTime& dernierJour);
// The figures of the year `annee` for the class `classe`, over every attendance row given.
StatsAnneeParent statsAnnee(const PresenceConfig& calendrier, const QList<QVariantMap>& presences, const QString& annee, const QString& classe,
                            const QDateTime& maintenant);
// Red for an irregular child, orange for a fairly regular one, grey without figures, else green.
QColor couleurMention(const QString& mention);
// The label of a holiday row: the first non-empty of libelle, motif, nom, description, intitule.
QString libelleFerieVacances(const QVariantMap& ligne);
}
}
