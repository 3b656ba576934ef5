#pragma once
#include "services/sqlite_db.h"
#include <QDate>
#include <QSet>
#include <optional>
#include <utility>

namespace zolt {

// The attendance calendar of a school: which timetable profile a class follows, on which
// weekdays it sits and when its day starts, public and school holidays, working days between two
// dates and the bounds of a school year. A value built from four lists of rows (profiles, public
// holidays, school holidays, school years); it never writes and never fails: text that does not
// read falls back to Monday to Friday, 08:00, no holiday, no bound.
class PresenceConfig {
public:
    PresenceConfig() = default;
    PresenceConfig(Lignes horaires, Lignes feries, Lignes vacances, Lignes annees);

    const Lignes& horaires() const { return _horaires; }

    // A profile naming the class wins over the first profile for every class.
    std::optional<QVariantMap> profilPourClasse(const QString& classe) const;
    // Weekdays 1 (Monday) to 7 (Sunday) of the profile; Monday to Friday when none is active.
    static QSet<int> joursActifs(const std::optional<QVariantMap>& profil);
    // Minutes after midnight at which the day starts; 480 when unknown.
    static int startMinJour(const std::optional<QVariantMap>& profil, std::optional<int> jourSemaine);
    bool estFerie(const QDate& date) const;
    // In a school holiday of that year (of any year when the name is empty).
    bool estVacances(const QDate& date, const QString& annee) const;
    int joursOuvres(const QDate& debut, const QDate& fin, const QString& classe, const QString& annee) const;
    std::pair<std::optional<QDate>, std::optional<QDate>> bornesAnnee(const QString& annee) const;

    // "07:45:30" as 465; nothing when the text is not hours and minutes.
    static std::optional<int> minutes(const QString& heure);

private:
    Lignes _horaires, _feries, _vacances, _annees;
};
}
