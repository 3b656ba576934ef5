/*
 * Works out the attendance figures of one school year from raw rows whose dates and times arrive
 * as text. The texts are parsed by hand into moments with a numeric key, and statsAnnee compares
 * those keys to settle the year's bounds and to keep the rows inside the counted span. It then
 * counts distinct days and lateness against the calendar, and finally derives the time left and
 * the mention. No state is kept between calls, and "now" is passed in by the caller.
 */
#include "ecole/parent_parcours_calcul.h"
#include "ecole/parcours_eleve_ecole.h"
#include "services/texte_valeur.h"
#include <QSet>
#include <algorithm>
#include <cmath>

namespace zolt::parcours_parent {

namespace {
QString texteParcoursParent(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QLatin1String(c))); }

QDateTime minuitDe(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
}

std::optional<int> heureEnMinutes(const QString& heure)
{
    // Parts after the second are ignored: "07:45:30" gives 7 * 60 + 45 = 465.
    const QStringList parts = heure.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2) return std::nullopt;
    bool okH = false, okM = false;
    const int h = parts[0].trimmed().toInt(&okH), m = parts[1].trimmed().toInt(&okM);
    if (!okH || !okM) return std::nullopt;
    return h * 60 + m;
}

namespace {
// The number written by `n` digits from `debut`, or -1 when one of them is not a digit.
int chiffresParcours(const QString& t, int debut, int n)
{
    int v = 0;
    for (int i = debut; i < debut + n; ++i) {
        // A text that ends too early also gives -1, so callers need no length check of their own.
        if (i >= t.size() || !t.at(i).isDigit()) return -1;
        v = v * 10 + t.at(i).digitValue();
    }
    return v;
}

// A date and time on the wall clock, ordered as written: a local QDateTime asks the system's
// time zone at each construction, too slow for hundreds of rows per year card.
struct MomentParcours {
    QDate jour;
    QTime heure = QTime(0, 0);
    // A day spans 86,400,000 ms and the time of day stays below that, so comparing keys orders by
    // date first, then by time.
    qint64 cle() const { return jour.toJulianDay() * 86'400'000LL + heure.msecsSinceStartOfDay(); }
};

// Read by hand, for the same reason.
std::optional<MomentParcours> lireMoment(const QString& texte)
{
    const QString t = texte.trimmed();
    // The length test must come first, since the reads at fixed positions rely on it. Months and
    // days need two digits: "2024-9-1" is refused.
    if (t.size() < 10 || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-')) return std::nullopt;
    const int annee = chiffresParcours(t, 0, 4), mois = chiffresParcours(t, 5, 2), quantieme = chiffresParcours(t, 8, 2);
    if (annee < 0 || mois < 0 || quantieme < 0) return std::nullopt;
    const QDate jour(annee, mois, quantieme);
    if (!jour.isValid()) return std::nullopt;
    if (t.size() == 10) return MomentParcours{jour};
    const QChar separateur = t.at(10);
    if (separateur != QLatin1Char(' ') && separateur != QLatin1Char('T')) return std::nullopt;
    // Hours and minutes, then seconds and their fraction when written; a zone is ignored.
    if (t.size() < 16 || t.at(13) != QLatin1Char(':')) return std::nullopt;
    const int h = chiffresParcours(t, 11, 2), m = chiffresParcours(t, 14, 2);
    int sec = 0, ms = 0;
    if (t.size() >= 19 && t.at(16) == QLatin1Char(':')) {
        sec = chiffresParcours(t, 17, 2);
        // The fraction is read only with three digits; an unreadable one counts as 0 instead of
        // refusing the whole text.
        if (t.size() >= 23 && t.at(19) == QLatin1Char('.')) ms = std::max(chiffresParcours(t, 20, 3), 0);
    }
    const QTime heure(h, m, sec, ms);
    // Also catches the -1 of an unreadable hour, minute or second, which makes the QTime invalid.
    if (!heure.isValid()) return std::nullopt;
    return MomentParcours{jour, heure};
}
}

std::optional<QDateTime> instantPresence(const QString& texte)
{
    const auto m = lireMoment(texte);
    if (!m) return std::nullopt;
    return QDateTime(m->jour, m->heure);
}

std::pair<int, int> resteCalendaire(const QDateTime& maintenant, const QDateTime& dernierJour)
{
    if (dernierJour <= maintenant) return {0, 0};
    const QDate n = maintenant.date(), f = dernierJour.date();
    int mois = (f.year() - n.year()) * 12 + f.month() - n.month();
    int jours = f.day() - n.day();
    // Borrow whole months, going back from the one before the last day's month, until the day
    // count is no longer negative (31 January to 1 March needs two).
    QDate emprunt = QDate(f.year(), f.month(), 1);
    // From 31 January to 1 March 2025: 2 months and -30 days; February's 28 give 1 month and -2
    // days, then January's 31 give 0 months and 29 days.
    while (jours < 0) {
        emprunt = emprunt.addMonths(-1);
        jours += emprunt.daysInMonth();
        --mois;
    }
    return {std::max(mois, 0), jours};
}

StatsAnneeParent statsAnnee(const PresenceConfig& calendrier, const QList<QVariantMap>& presences, const QString& annee, const QString& classe,
                            const QDateTime& maintenant)
{
    StatsAnneeParent s;
    const auto [debutAnnee, finAnnee] = calendrier.bornesAnnee(annee);
    std::optional<MomentParcours> debut, fin;
    if (debutAnnee) debut = MomentParcours{*debutAnnee};
    if (finAnnee) fin = MomentParcours{*finAnnee};
    // A bound the calendar lacks is taken from the earliest or latest row whose date reads; a
    // bound it does have is kept.
    if (!debut || !fin) {
        std::optional<MomentParcours> premier, dernier;
        for (const QVariantMap& p : presences) {
            const auto t = lireMoment(texteParcoursParent(p, "date_presence"));
            if (!t) continue;
            if (!premier || t->cle() < premier->cle()) premier = t;
            if (!dernier || t->cle() > dernier->cle()) dernier = t;
        }
        if (!debut) debut = premier;
        if (!fin) fin = dernier;
    }
    s.bornesConnues = debutAnnee.has_value() && finAnnee.has_value();
    if (!debut || !fin) {
        s.bornesConnues = false;
        return s;
    }
    const MomentParcours present{maintenant.date(), maintenant.time()};
    const bool enCours = present.cle() < fin->cle();
    // A running year is counted only up to now, so days still to come are not taken for absences.
    // Before the year starts, the span shrinks to its first moment.
    MomentParcours finCompte = enCours ? present : *fin;
    if (finCompte.cle() < debut->cle()) finCompte = *debut;

    // The start of each weekday (1 Monday .. 7 Sunday), read once from the class's timetable.
    const std::optional<QVariantMap> profil = calendrier.profilPourClasse(classe);
    int debutJour[8] = {};
    for (int j = 1; j <= 7; ++j) debutJour[j] = PresenceConfig::startMinJour(profil, j);
    QSet<QString> jours;
    int sommeRetards = 0, retards = 0;
    for (const QVariantMap& p : presences) {
        const QString date = texteParcoursParent(p, "date_presence");
        const auto t = lireMoment(date);
        if (!t || t->cle() < debut->cle() || t->cle() > finCompte.cle()) continue;
        const QString arrivee = texteParcoursParent(p, "heure_arrivee");
        if (arrivee.isEmpty()) continue;
        // Keyed on the date alone, so two arrivals on one day count once. This precedes the
        // reading of the time: an unreadable arrival still marks the child present.
        jours.insert(date.trimmed().left(10));
        const auto minutes = heureEnMinutes(arrivee);
        if (!minutes) continue;
        // With a start at 450 (07:30), an arrival at 07:45 is 15 late. Early and punctual arrivals
        // stay out of the mean.
        const int retard = *minutes - debutJour[t->jour.dayOfWeek()];
        if (retard > 0) {
            sommeRetards += retard;
            ++retards;
        }
    }
    s.ouvres = calendrier.joursOuvres(debut->jour, finCompte.jour, classe, annee);
    s.presents = int(jours.size());
    // Attendance on non-working days can push presents above ouvres: 3 and 5 give 0 absences, not
    // -2. The inner max keeps the clamp's bounds in order.
    s.absents = std::clamp(s.ouvres - s.presents, 0, std::max(s.ouvres, 0));
    s.retardMoyen = retards == 0 ? 0 : int(std::round(double(sommeRetards) / retards));
    s.ouvresAnnee = calendrier.joursOuvres(debut->jour, fin->jour, classe, annee);
    // Needs both calendar dates, because an end taken from the last row says nothing about when
    // the year finishes.
    if (s.bornesConnues && enCours) std::tie(s.moisRestants, s.joursRestants) = resteCalendaire(maintenant, minuitDe(fin->jour));
    s.mention = ParcoursEleve::mentionPour(s.ouvres, s.presents, s.retardMoyen);
    return s;
}

QColor couleurMention(const QString& mention)
{
    // The order decides when several words match, and any text not recognised here, even an empty
    // one, ends up green.
    if (mention.contains(QStringLiteral("Irrégulier"))) return QColor(0xC6, 0x28, 0x28);
    if (mention.contains(QStringLiteral("Assez"))) return QColor(0xEF, 0x6C, 0x00);
    if (mention == QStringLiteral("—")) return QColor(0x75, 0x75, 0x75);
    return QColor(0x2E, 0x7D, 0x32);
}

QString libelleFerieVacances(const QVariantMap& ligne)
{
    for (const char* c : {"libelle", "motif", "nom", "description", "intitule"})
        if (const QString t = texteParcoursParent(ligne, c); !t.isEmpty()) return t;
    return {};
}
}
