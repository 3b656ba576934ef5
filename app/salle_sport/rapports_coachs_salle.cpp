/*
 * Builds the coach reports as plain RapportSalle values, with no loading or drawing done here.
 * Check-in rows first go through resumerPresencesCoachs, which folds them into one ResumeCoach per
 * key and ranks them. rapportPresencesCoachs then numbers that list in the order it receives, so
 * the ranking depends on the summary step. rapportCoachs works straight from the coach records and
 * needs no summary.
 */
#include "salle_sport/rapports_coachs_salle.h"
#include "salle_sport/coachs_salle.h"
#include <algorithm>

namespace zolt::salle {

namespace {
QString champCoach(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }
}

QList<ResumeCoach> resumerPresencesCoachs(const QVariantList& lignes)
{
    QList<ResumeCoach> r;
    // Maps a coach key to its position in r. A position stays valid when r grows, where a pointer
    // or reference to an element might not.
    QHash<QString, qsizetype> index;
    for (const QVariant& v : lignes) {
        const QVariantMap p = v.toMap();
        const QString iu = champCoach(p, "iu_coach");
        auto it = index.find(iu);
        if (it == index.end()) {
            const QString nom = champCoach(p, "nom_coach");
            // The name is settled by the first row of a key; a different name on a later row is
            // ignored.
            r << ResumeCoach{iu, nom.isEmpty() ? QStringLiteral("Coach") : nom, QString(), 0};
            it = index.insert(iu, r.size() - 1);
        }
        ResumeCoach& c = r[*it];
        ++c.presences;
        // Days are compared as text, which follows the calendar for yyyy-MM-dd. An empty text
        // sorts before the others, so the first dated row replaces the empty start.
        const QString jour = champCoach(p, "date_presence");
        if (jour > c.derniere) c.derniere = jour;
    }
    // Counts of 5, 7 and 5 come out as 7, then the two 5s in their first-met order, which a plain
    // sort would not promise.
    std::stable_sort(r.begin(), r.end(), [](const ResumeCoach& a, const ResumeCoach& b) { return a.presences > b.presences; });
    return r;
}

RapportSalle rapportCoachs(const EnteteSalle& e, const QVariantList& coachs, const QDate& aujourdhui)
{
    RapportSalle r;
    r.titre = QStringLiteral("Liste des coachs");
    r.entetes = {QStringLiteral("#"), QStringLiteral("Nom"), QStringLiteral("Téléphone"), QStringLiteral("Spécialité"), QStringLiteral("Embauché le"),
                 QStringLiteral("Statut")};
    for (const QVariant& v : coachs) {
        const QVariantMap c = v.toMap();
        // The size is read before the row is appended, so the first row is numbered 1.
        r.lignes << QStringList{QString::number(r.lignes.size() + 1), champCoach(c, "nom"), champCoach(c, "telephone"), champCoach(c, "specialite"),
                                champCoach(c, "date_embauche"), coachActif(c) ? QStringLiteral("Actif") : QStringLiteral("Inactif")};
    }
    r.infos = {{QStringLiteral("Adresse"), e.adresse},
               {QStringLiteral("Téléphone"), e.telephone},
               {QStringLiteral("Édité le"), aujourdhui.toString(QStringLiteral("yyyy-MM-dd"))},
               {QStringLiteral("Total"), QString::number(r.lignes.size()) + QStringLiteral(" coach(s)")}};
    return r;
}

RapportSalle rapportPresencesCoachs(const EnteteSalle& e, const QList<ResumeCoach>& resume, const QDate& debut, const QDate& fin)
{
    RapportSalle r;
    r.titre = QStringLiteral("Présences des coachs");
    r.entetes = {QStringLiteral("#"), QStringLiteral("Coach"), QStringLiteral("Présences"), QStringLiteral("Dernière présence")};
    r.poids = {0.4, 2.6, 1, 1.4};
    int total = 0;
    for (const ResumeCoach& c : resume) {
        r.lignes << QStringList{QString::number(r.lignes.size() + 1), c.nom, QString::number(c.presences),
                                c.derniere.isEmpty() ? QStringLiteral("—") : c.derniere};
        total += c.presences;
    }
    const QString f = QStringLiteral("yyyy-MM-dd");
    r.infos = {{QStringLiteral("Période"), debut.toString(f) + QStringLiteral("  →  ") + fin.toString(f)},
               {QStringLiteral("Adresse"), e.adresse},
               {QStringLiteral("Téléphone"), e.telephone},
               {QStringLiteral("Total présences"), QString::number(total)},
               {QStringLiteral("Coachs concernés"), QString::number(resume.size())}};
    return r;
}
}
