/*
 * Checks the attendance calendar rules on small hand-made tables, with no server, database or
 * window. PresenceConfig takes four lists in this order: profiles, public holidays, vacations and
 * school years. The profile chosen for a class gives its active weekdays and starting times, and
 * joursOuvres counts the active days that no holiday or vacation takes. Many cases use badly
 * written values, to fix what the code falls back on.
 */
#include "ecole/presence_calc.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace zolt::test {
namespace {

// Builds a profile row as the database would give it; an empty grid means that no timetable was
// filled in.
QVariantMap profil(const char* nom, const char* portee, const char* classes, const QString& grille = {})
{
    return {{"nom", nom}, {"portee", portee}, {"classes", classes}, {"grille", grille}, {"status", "0"}};
}

TEST(PresenceConfig, UnProfilQuiNommeLaClasseLEmporteSurLeProfilDeToutes)
{
    // B's list is cut at the commas, its names trimmed and the empty piece dropped, so it covers
    // 6A and 7C.
    const PresenceConfig c({profil("A", "toutes", ""), profil("B", "selection", " 6A , ,7C"), profil("C", "selection", ""),
                            profil("D", "", "")},
                           {}, {}, {});
    struct Cas {
        const char* classe;
        const char* profil;
    };
    // The class asked for is not trimmed: " 6A" misses B and falls to A, the profile for all
    // classes. An empty class does not match B's empty piece either.
    for (const Cas& k : {Cas{"6A", "B"}, Cas{"7C", "B"}, Cas{"6B", "A"}, Cas{"", "A"}, Cas{" 6A", "A"}})
        EXPECT_EQ(c.profilPourClasse(QString::fromLatin1(k.classe)).value_or(QVariantMap()).value("nom").toString(), QString::fromLatin1(k.profil))
            << k.classe;
    // A selection that names no class covers none, and with no general profile there is no result.
    EXPECT_FALSE(PresenceConfig({profil("C", "selection", "")}, {}, {}, {}).profilPourClasse("6A"));
}

TEST(PresenceConfig, LaGrilleDonneLesJoursEtLHeureDeDebut)
{
    // Monday and Saturday count as active. Tuesday does not, because its "true" is a string and
    // not a boolean, nor does "Mercredi", because the keys are matched in lower case.
    const QString grille = QStringLiteral(R"({"lundi":{"actif":true,"debut":"7:5"},"mardi":{"actif":"true","debut":"8h00"},)"
                                          R"("Mercredi":{"actif":true},"samedi":{"actif":true,"debut":"07:30:00"}})");
    const auto p = std::optional<QVariantMap>(profil("J", "toutes", "", grille));
    EXPECT_EQ(PresenceConfig::joursActifs(p), (QSet<int>{1, 6}));
    EXPECT_EQ(PresenceConfig::joursActifs(std::nullopt), (QSet<int>{1, 2, 3, 4, 5}));
    const auto ferme = std::optional<QVariantMap>(profil("F", "toutes", "", R"({"lundi":{"actif":false}})"));
    // A grid without any active day gives Monday to Friday, as if there were no profile; otherwise
    // a class could have no working day at all.
    EXPECT_EQ(PresenceConfig::joursActifs(ferme), (QSet<int>{1, 2, 3, 4, 5}));
    // "7:5" is read as 7 x 60 + 5 = 425 minutes. "8h00" cannot be read and gives the default of
    // 480, while the seconds of "07:30:00" are ignored, giving 450.
    EXPECT_EQ(PresenceConfig::startMinJour(p, 1), 425);
    EXPECT_EQ(PresenceConfig::startMinJour(p, 2), 480);
    EXPECT_EQ(PresenceConfig::startMinJour(p, 6), 450);
    EXPECT_EQ(PresenceConfig::startMinJour(p, std::nullopt), 480);
    EXPECT_EQ(PresenceConfig::minutes("07:45:30"), 465);
    EXPECT_FALSE(PresenceConfig::minutes("07h45"));
    EXPECT_FALSE(PresenceConfig::minutes("null"));
}

TEST(PresenceConfig, FeriesVacancesJoursOuvresEtBornes)
{
    const PresenceConfig c({}, {{{"date_ferie", "2023-12-25"}, {"annuel", "1"}}, {{"date_ferie", "2024-06-30"}, {"annuel", "0"}},
                                {{"date_ferie", "2024-07-01 00:00"}, {"annuel", "0"}}},
                           {{{"annee_scolaire", "2024-2025"}, {"date_debut", "2024-12-23"}, {"date_fin", "2025-01-03"}},
                            {{"annee_scolaire", "2024-2025"}, {"date_debut", "2025-02-01"}, {"date_fin", ""}}},
                           {{{"nom", "2024-2025"}, {"date_debut", "2024-09-02"}, {"date_fin", ""}}});
    // A yearly holiday is compared by day and month, so it also holds before the year it was
    // entered for. The others need the exact date, and one written with a time is not recognised.
    EXPECT_TRUE(c.estFerie(QDate(2019, 12, 25)));
    EXPECT_TRUE(c.estFerie(QDate(2031, 12, 25)));
    EXPECT_TRUE(c.estFerie(QDate(2024, 6, 30)));
    EXPECT_FALSE(c.estFerie(QDate(2025, 6, 30)));
    EXPECT_FALSE(c.estFerie(QDate(2024, 7, 1)));
    // The last day of a vacation is included. An empty school year matches any vacation, and a
    // vacation without an end date is ignored.
    EXPECT_TRUE(c.estVacances(QDate(2025, 1, 3), "2024-2025"));
    EXPECT_TRUE(c.estVacances(QDate(2025, 1, 3), ""));
    EXPECT_FALSE(c.estVacances(QDate(2025, 1, 3), "2023-2024"));
    EXPECT_FALSE(c.estVacances(QDate(2025, 2, 3), ""));
    // One week, Monday to Sunday: 5; reversed: 0; one working day: 1.
    EXPECT_EQ(PresenceConfig().joursOuvres(QDate(2024, 3, 4), QDate(2024, 3, 10), "6A", ""), 5);
    EXPECT_EQ(PresenceConfig().joursOuvres(QDate(2024, 3, 10), QDate(2024, 3, 4), "6A", ""), 0);
    EXPECT_EQ(PresenceConfig().joursOuvres(QDate(2024, 3, 4), QDate(2024, 3, 4), "6A", ""), 1);
    // Across a daylight-saving change (last Sunday of March): still five days.
    EXPECT_EQ(PresenceConfig().joursOuvres(QDate(2024, 3, 25), QDate(2024, 3, 31), "6A", ""), 5);
    // Two weeks around Christmas: the holidays take every working day but two.
    EXPECT_EQ(c.joursOuvres(QDate(2024, 12, 16), QDate(2024, 12, 29), "6A", "2024-2025"), 5);
    const auto [debut, fin] = c.bornesAnnee("2024-2025");
    EXPECT_EQ(debut, QDate(2024, 9, 2));
    // An empty end date gives no bound, while the start of the same year stays usable.
    EXPECT_FALSE(fin);
    EXPECT_FALSE(c.bornesAnnee("2030-2031").first);
}
}
}
