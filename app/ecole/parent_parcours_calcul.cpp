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
    const QStringList parts = heure.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2) return std::nullopt;
    bool okH = false, okM = false;
    const int h = parts[0].trimmed().toInt(&okH), m = parts[1].trimmed().toInt(&okM);
    if (!okH || !okM) return std::nullopt;
    return h * 60 + m;
}

std::optional<QDateTime> instantPresence(const QString& texte)
{
    const QString t = texte.trimmed();
    if (t.size() < 10) return std::nullopt;
    const QDate jour = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!jour.isValid()) return std::nullopt;
    if (t.size() == 10) return minuitDe(jour);
    const QChar separateur = t.at(10);
    if (separateur != QLatin1Char(' ') && separateur != QLatin1Char('T')) return std::nullopt;
    // The time part: hours and minutes, seconds and fractions allowed, a zone ignored.
    const QString reste = t.mid(11).trimmed();
    for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        const QString f = QString::fromLatin1(format);
        const QTime h = QTime::fromString(reste.left(f.size()), f);
        if (h.isValid()) return QDateTime(jour, h);
    }
    return std::nullopt;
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
    std::optional<QDateTime> debut, fin;
    if (debutAnnee) debut = minuitDe(*debutAnnee);
    if (finAnnee) fin = minuitDe(*finAnnee);
    if (!debut || !fin) {
        std::optional<QDateTime> premier, dernier;
        for (const QVariantMap& p : presences) {
            const auto t = instantPresence(texteParcoursParent(p, "date_presence"));
            if (!t) continue;
            if (!premier || *t < *premier) premier = t;
            if (!dernier || *t > *dernier) dernier = t;
        }
        if (!debut) debut = premier;
        if (!fin) fin = dernier;
    }
    s.bornesConnues = debutAnnee.has_value() && finAnnee.has_value();
    if (!debut || !fin) {
        s.bornesConnues = false;
        return s;
    }
    QDateTime finCompte = maintenant < *fin ? maintenant : *fin;
    if (finCompte < *debut) finCompte = *debut;

    const std::optional<QVariantMap> profil = calendrier.profilPourClasse(classe);
    QSet<QString> jours;
    int sommeRetards = 0, retards = 0;
    for (const QVariantMap& p : presences) {
        const QString date = texteParcoursParent(p, "date_presence");
        const auto t = instantPresence(date);
        if (!t || *t < *debut || *t > finCompte) continue;
        const QString arrivee = texteParcoursParent(p, "heure_arrivee");
        if (arrivee.isEmpty()) continue;
        jours.insert(date.trimmed().left(10));
        const auto minutes = heureEnMinutes(arrivee);
        if (!minutes) continue;
        const int retard = *minutes - PresenceConfig::startMinJour(profil, t->date().dayOfWeek());
        if (retard > 0) {
            sommeRetards += retard;
            ++retards;
        }
    }
    s.ouvres = calendrier.joursOuvres(debut->date(), finCompte.date(), classe, annee);
    s.presents = int(jours.size());
    s.absents = std::clamp(s.ouvres - s.presents, 0, std::max(s.ouvres, 0));
    s.retardMoyen = retards == 0 ? 0 : int(std::round(double(sommeRetards) / retards));
    s.ouvresAnnee = calendrier.joursOuvres(debut->date(), fin->date(), classe, annee);
    if (s.bornesConnues && maintenant < *fin) std::tie(s.moisRestants, s.joursRestants) = resteCalendaire(maintenant, *fin);
    s.mention = ParcoursEleve::mentionPour(s.ouvres, s.presents, s.retardMoyen);
    return s;
}

QColor couleurMention(const QString& mention)
{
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
