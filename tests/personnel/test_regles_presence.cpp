// The attendance rules: times, ratings, labels, amounts, matricules and the check-in address.
#include "personnel/regles_personnel.h"
#include "plateforme/horloge.h"
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::personnel;

namespace {

// The optional result keeps an unreadable time apart from midnight, which is a valid 0.
TEST(ReglesPresence, ConversionsDesHeures)
{
    // Spaces around the time and trailing seconds are ignored, and the colon is required: "08h00"
    // and "9" give no value. An unreadable hour before a colon counts as 0, so "xx:30" gives 30.
    const struct {
        const char* texte;
        std::optional<int> minutes;
    } cas[] = {{"08:00", 480}, {" 8:00 ", 480}, {"08:00:00", 480}, {"08h00", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
               {"xx:30", 30},  {"23:59", 1439}, {"9", std::nullopt}};
    for (const auto& c : cas) EXPECT_EQ(hm2min(QString::fromUtf8(c.texte)), c.minutes) << c.texte;
    EXPECT_EQ(min2hm(0), "00:00");
    // Negative minutes are clamped to midnight instead of wrapping to the previous day.
    EXPECT_EQ(min2hm(-15), "00:00");
    // 485 is 8 × 60 + 5; both parts are padded to two digits.
    EXPECT_EQ(min2hm(485), "08:05");
    EXPECT_EQ(min2hm(1439), "23:59");
}

TEST(ReglesPresence, ArriveeNoteeApresTolerance)
{
    // Start, end and tolerance in minutes. The tolerance is taken off the real arrival first, and
    // the result is then compared with the start.
    const Horaire h{"08:00", "17:00", 10};
    // The gap is the counted time minus the start, negative when early. For 07:30, 450 - 10 = 440
    // is counted, and 440 - 480 gives -40. 08:10 lands exactly on 08:00 and is still on time.
    const struct {
        const char* reel;
        const char* compte;
        const char* statut;
        int ecart;
    } cas[] = {{"08:10", "08:00", "a_lheure", 0}, {"08:11", "08:01", "retard", 1}, {"08:05", "07:55", "avance", -5}, {"07:30", "07:20", "avance", -40}};
    for (const auto& c : cas) {
        const Note n = noterArrivee(h, QString::fromLatin1(c.reel));
        EXPECT_EQ(n.heureComptee, c.compte) << c.reel;
        EXPECT_EQ(n.statut, c.statut) << c.reel;
        EXPECT_EQ(n.ecart, c.ecart) << c.reel;
    }
    // Never before midnight; without tolerance the counted time is the real one.
    EXPECT_EQ(noterArrivee(Horaire{"08:00", "17:00", 15}, "00:05").heureComptee, "00:00");
    const Note exacte = noterArrivee(Horaire{"08:00", "17:00", 0}, "08:00");
    EXPECT_EQ(exacte.statut, "a_lheure");
    EXPECT_EQ(exacte.heureComptee, "08:00");
    // No usable start hour or time: not rated, the tolerance still taken off.
    for (const Horaire& sans : {Horaire{}, Horaire{"08h00", "17:00", 5}}) {
        const Note n = noterArrivee(sans, "08:30");
        EXPECT_EQ(n.statut, "non_defini");
        EXPECT_EQ(n.ecart, 0);
        // The default Horaire has no tolerance, so 08:30 stays; the other has an unreadable start
        // but 5 minutes of tolerance, which gives 08:25.
        EXPECT_EQ(n.heureComptee, sans.tolere ? "08:25" : "08:30");
    }
    // Here the schedule is valid and the scanned time is not; one unreadable side is enough to
    // leave the arrival unrated.
    EXPECT_EQ(noterArrivee(h, "tard").statut, "non_defini");
}

TEST(ReglesPresence, DepartSansTolerance)
{
    // The tolerance of 30 is deliberately large: leaving at 16:59 is still one minute early, and
    // 17:30 counts as 30 full minutes of overtime.
    const Horaire h{"08:00", "17:00", 30};
    const struct {
        const char* heure;
        const char* statut;
        int ecart;
    } cas[] = {{"16:59", "anticipe", -1}, {"17:00", "a_lheure", 0}, {"17:30", "supplementaire", 30}, {"", "non_defini", 0}};
    for (const auto& c : cas) {
        const Note n = noterDepart(h, QString::fromLatin1(c.heure));
        EXPECT_EQ(n.statut, c.statut) << c.heure;
        EXPECT_EQ(n.ecart, c.ecart) << c.heure;
    }
    // An empty end hour leaves the departure unrated even though the start is valid.
    EXPECT_EQ(noterDepart(Horaire{"08:00", "", 0}, "17:00").statut, "non_defini");
}

TEST(ReglesPresence, LibellesEtCouleurs)
{
    // The minutes are a QVariant because numbers, text and a missing value must all be accepted.
    // The sign is dropped since the wording carries it: "-3" reads "Anticipé 3 min". Text that is
    // no number counts as 0.
    const struct {
        const char* code;
        QVariant minutes;
        const char* libelle;
        QRgb couleur;
    } cas[] = {{"retard", 5, "Retard 5 min", 0xFFE53935},         {"avance", -40, "Avance 40 min", 0xFF1E88E5},
               {"a_lheure", 0, "À l'heure", 0xFF43A047},          {"anticipe", "-3", "Anticipé 3 min", 0xFFF57C00},
               {"supplementaire", 30, "+30 min", 0xFF00897B},     {"non_defini", 0, "—", 0xFF9E9E9E},
               {"", QVariant(), "—", 0xFF9E9E9E},                 {"retard", "abc", "Retard 0 min", 0xFFE53935}};
    for (const auto& c : cas) {
        EXPECT_EQ(libelleStatut(QString::fromLatin1(c.code), c.minutes), QString::fromUtf8(c.libelle)) << c.code;
        // rgba() includes the alpha byte, so the expected colours need their leading 0xFF.
        EXPECT_EQ(couleurStatut(QString::fromLatin1(c.code)).rgba(), c.couleur) << c.code;
    }
}

TEST(ReglesPresence, JoursEnFrancais)
{
    // The capitalised French name matters beyond display: the scan tests seed their service hours
    // under "Vendredi" in this same spelling.
    EXPECT_EQ(jourSemaine(QDate(2026, 12, 14)), "Lundi");
    EXPECT_EQ(jourSemaine(QDate(2026, 12, 18)), "Vendredi");
    EXPECT_EQ(jourSemaine(QDate(2026, 12, 20)), "Dimanche");
}

TEST(ReglesPersonnel, MontantsLusAvecLaVirgule)
{
    EXPECT_DOUBLE_EQ(versDouble(QVariant("1500,50")), 1500.5);
    EXPECT_DOUBLE_EQ(versDouble(QVariant(" 12.25 ")), 12.25);
    EXPECT_DOUBLE_EQ(versDouble(QVariant(7)), 7);
    // This reader is lenient: unreadable text and a missing value both become 0 and cannot be told
    // apart. montantSaisi below reports the refusal instead.
    EXPECT_DOUBLE_EQ(versDouble(QVariant("abc")), 0);
    EXPECT_DOUBLE_EQ(versDouble(QVariant()), 0);
    // A typed salary: empty is 0; what is no amount of the currency's cents is refused.
    struct Cas {
        const char *texte, *devise;
        bool lu;
        double valeur;
    };
    // The currency sets the number of decimals: USD takes 1500,50 but not 1500.505, and FCFA takes
    // no decimals at all. Spaces between digits are accepted. 1e308 is finite and still refused,
    // as are infinity and negative amounts.
    for (const Cas& c : {Cas{"1500,50", "USD", true, 1500.5}, Cas{"1 500.50", "FC", true, 1500.5}, Cas{"", "USD", true, 0}, Cas{"douze", "USD", false, 0},
                         Cas{"inf", "USD", false, 0}, Cas{"1e308", "USD", false, 0}, Cas{"-5", "USD", false, 0}, Cas{"1500.505", "USD", false, 0},
                         Cas{"1500", "FCFA", true, 1500}, Cas{"1500,5", "FCFA", false, 0}}) {
        const nombres::Saisie s = montantSaisi(c.texte, c.devise);
        EXPECT_EQ(bool(s), c.lu) << c.texte;
        // A refused entry also carries 0, the same as an empty one, so a caller has to test the
        // result itself before using the value.
        EXPECT_DOUBLE_EQ(s.valeur, c.valeur) << c.texte;
    }
}

TEST(ReglesPersonnel, MatriculeEnCentiemesDeSeconde)
{
    // The last digit of the millisecond clock is dropped: 1797580800123 / 10 gives 179758080012.
    Horloge::fixer(QDateTime::fromMSecsSinceEpoch(1797580800123));
    EXPECT_EQ(nouveauMatricule(), "179758080012");
    // Two calls within the same hundredth of a second return the same number; the function adds no
    // counter or random part.
    EXPECT_EQ(nouveauMatricule(), nouveauMatricule());
    Horloge::avancer(10);
    EXPECT_EQ(nouveauMatricule(), "179758080013");
    // The clock is shared by the whole process, so it is released here; otherwise later tests
    // would run at this fixed instant.
    Horloge::liberer();
}

TEST(ReglesPersonnel, InitialesDuNom)
{
    // At most two initials are taken, from the first two words, and repeated spaces do not count
    // as words. A blank name gives "?".
    EXPECT_EQ(initiales("  jean   pierre kabila"), "JP");
    EXPECT_EQ(initiales("amani"), "A");
    EXPECT_EQ(initiales("   "), "?");
}

TEST(ReglesPersonnel, AdresseDuQrDuJour)
{
    // The accented letter is escaped as its two UTF-8 bytes, while the marks !*'()-_.~ stay as
    // they are, as in JavaScript's encodeURIComponent.
    EXPECT_EQ(composantUri("a b/é!*'()-_.~"), "a%20b%2F%C3%A9!*'()-_.~");
    // An empty branch keeps its parameter with no value, whereas the token parameter is left out
    // entirely when none is passed.
    const QString sans = adressePointage("http://127.0.0.1:8123", "M 1&x", "", QDate(2026, 12, 18));
    EXPECT_EQ(sans, "http://127.0.0.1:8123/zolt/mob/presence_checkin.php?idm=M%201%26x&suc=&date=2026-12-18");
    const QString avec = adressePointage("https://zolt.example", "M1", "S/1", QDate(2026, 12, 18), "j+t");
    // The plus sign must become %2B, because PHP would read a bare plus in a query as a space.
    EXPECT_EQ(avec, "https://zolt.example/zolt/mob/presence_checkin.php?idm=M1&suc=S%2F1&date=2026-12-18&jeton=j%2Bt");
    const QUrlQuery q(QUrl(avec).query());
    EXPECT_EQ(q.queryItemValue("suc", QUrl::FullyDecoded), "S/1");
}
}
