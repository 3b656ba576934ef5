/*
 * Turns rows already read by the caller into the hotel overview's figures, alerts and planning;
 * nothing here reads or writes storage. The late rent rows that loyersEnRetardDe builds are the
 * input that statistiquesDe, completerStatistiques and alertesDe expect, so it runs first. Invoice
 * and arrears amounts are added up per currency. The planning is a grid of states keyed by room
 * number and day text, filled by planningDe and read back through PlanningHotel::etat.
 */
#include "hotel/hotel_statistiques.h"
#include "hotel/hotel_tarification.h"
#include "hotel/locataires_mois.h"
#include "hotel/outils_ecrans_hotel.h"
#include "services/nombres.h"

namespace zolt::hotel {

namespace {
// planningDe writes the grid's keys and etat looks them up with this one format; if the two
// differed, every lookup would fall back to "libre". alertesDe also compares it with the text
// partieDate returns.
const QString formatJourPlanning = QStringLiteral("yyyy-MM-dd");

// The day of a local instant written "yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-ddTHH:mm:ss.zzz"
// with a real date and time; an invalid date for any other text (with an offset, spaces, another form).
QDate jourInstantLocal(const QVariant& v)
{
    // The cast below reads the variant's string in place, which is valid only once the type is
    // known to be QString.
    if (v.typeId() != QMetaType::QString) return {};
    const QString& t = *static_cast<const QString*>(v.constData());
    const auto chiffres = [&](int debut, int n, int& valeur) {
        valeur = 0;
        for (int i = debut; i < debut + n; ++i) {
            const char16_t c = t.at(i).unicode();
            if (c < u'0' || c > u'9') return false;
            valeur = valeur * 10 + (c - u'0');
        }
        return true;
    };
    const qsizetype n = t.size();
    // The length test comes before any at(), whose index must be in range. It also turns away a
    // trailing "Z", which makes 20 characters.
    if (n != 10 && n != 19 && n != 23) return {};
    int annee = 0, mois = 0, jour = 0;
    if (!chiffres(0, 4, annee) || t.at(4) != u'-' || !chiffres(5, 2, mois) || t.at(7) != u'-' || !chiffres(8, 2, jour)) return {};
    // The time does not change the result, but it must be well formed: "T24:00:00" gives an
    // invalid date, and avantMinuit then leaves the text to lireInstant.
    if (n > 10) {
        int h = 0, m = 0, sec = 0, ms = 0;
        if (t.at(10) != u'T' || !chiffres(11, 2, h) || t.at(13) != u':' || !chiffres(14, 2, m) || t.at(16) != u':' || !chiffres(17, 2, sec)
            || h > 23 || m > 59 || sec > 59)
            return {};
        if (n == 23 && (t.at(19) != u'.' || !chiffres(20, 3, ms))) return {};
    }
    // An impossible day such as 30 February gives an invalid QDate, like the refusals above.
    return QDate(annee, mois, jour);
}

// Whether the instant reads (as `lireInstant` reads it) as before that midnight. A local instant
// two days or more before, or any day after, is judged by its day alone: a shift of the clock
// that night moves it by hours, never across those days. Any other is read whole.
bool avantMinuit(const QVariant& v, const QDateTime& minuit)
{
    const QDate j = jourInstantLocal(v), aujourdhui = minuit.date();
    // With midnight on 10 March, the 8th is before and the 11th is not, by day alone; the 9th and
    // the 10th go on to lireInstant.
    if (j.isValid() && j < aujourdhui.addDays(-1)) return true;
    if (j.isValid() && j > aujourdhui) return false;
    // A value that gives no instant counts as not before, so it raises no no-show.
    const auto debut = lireInstant(v);
    return debut && *debut < minuit;
}
}

StatistiquesHotel statistiquesDe(const Lignes& chambres, const Lignes& sejoursEnCours, const Lignes& reservations,
                                 const Lignes& factures, const Lignes& loyersRetard)
{
    StatistiquesHotel s;
    s.chambresTotal = int(chambres.size());
    for (const QVariantMap& c : chambres) {
        // A room in another state, such as "maintenance", counts only in the total, so occupied
        // and free rooms need not add up to it.
        const QString statut = valeurTexte(c, "statut");
        if (statut == QLatin1String("occupee")) ++s.chambresOccupees;
        if (statut == QLatin1String("libre")) ++s.chambresLibres;
    }
    s.sejoursEnCours = int(sejoursEnCours.size());
    s.reservations = int(reservations.size());
    for (const QVariantMap& f : factures) {
        if (valeurTexte(f, "statut") == QLatin1String("annulee")) continue;
        const QString devise = texteOu(f.value(QStringLiteral("devise")), QStringLiteral("FC"));
        const double solde = reel(f.value(QStringLiteral("solde")));
        // Balance and payment are counted independently: an invoice with 40 paid and 60 left adds
        // 60 to the unpaid amounts and 40 to the collected ones.
        if (nombres::depasse(solde, 0, devise)) {
            ++s.impayesN;
            s.impayes.ajouter(devise, solde);
        }
        const double paye = reel(f.value(QStringLiteral("montant_paye")));
        if (paye > 0) s.encaisse.ajouter(devise, paye);
    }
    completerStatistiques(s, loyersRetard);
    return s;
}

// Needs the room counts already set in s. The rate and the number of late rents are overwritten,
// but the arrears are added to those s holds, so a second call on the same s would count them
// twice.
void completerStatistiques(StatistiquesHotel& s, const Lignes& loyersRetard)
{
    // 100.0 keeps the division real: 3 rooms of 8 give 37.5. A branch without rooms gets 0 instead
    // of a division by zero.
    s.taux = s.chambresTotal == 0 ? 0 : s.chambresOccupees * 100.0 / s.chambresTotal;
    s.retardN = int(loyersRetard.size());
    for (const QVariantMap& l : loyersRetard)
        s.arrieres.ajouter(valeurTexte(l, "devise"), reel(l.value(QStringLiteral("du"))) - reel(l.value(QStringLiteral("paye"))));
}

Lignes loyersEnRetardDe(const Lignes& locatairesAvecLoyers, const QString& moisCourant)
{
    Lignes r;
    for (const QVariantMap& loc : locatairesAvecLoyers)
        for (const QVariant& v : loc.value(QStringLiteral("loyers")).toList()) {
            const QVariantMap mois = v.toMap();
            // Periods are compared as text, which follows the calendar only when both are written
            // year first with padded months. The current month itself is kept as late while
            // something remains due.
            const QString periode = valeurTexte(mois, "periode");
            // Settled at the cent: what real arithmetic leaves below it (100 - 99.999) is paid.
            if (periode.isEmpty() || periode > moisCourant || !nombres::depasse(resteDuMois(mois), 0, valeurTexte(mois, "devise"))) continue;
            // What the deposit covered counts as paid.
            r << QVariantMap{{QStringLiteral("locataire"), valeurTexte(loc, "nom")},
                             {QStringLiteral("periode"), periode},
                             {QStringLiteral("du"), reel(mois.value(QStringLiteral("montant_du")))},
                             {QStringLiteral("paye"), reel(mois.value(QStringLiteral("montant_paye"))) + reel(mois.value(QStringLiteral("deduit_garantie")))},
                             {QStringLiteral("devise"), texteOu(mois.value(QStringLiteral("devise")), QStringLiteral("FC"))}};
        }
    return r;
}

AlertesHotel alertesDe(const Lignes& sejoursEnCours, const Lignes& reservations, const Lignes& loyersRetard, const QDateTime& maintenant)
{
    AlertesHotel a;
    const QString aujourdhui = maintenant.date().toString(formatJourPlanning);
    const QDateTime minuit(maintenant.date(), QTime(0, 0));
    for (const QVariantMap& s : sejoursEnCours)
        if (partieDate(s.value(QStringLiteral("date_sortie_prevue"))) == aujourdhui) a.departs << s;
    // The reservations' status is not looked at here, so the caller must pass only those that
    // still count.
    for (const QVariantMap& r : reservations) {
        if (partieDate(r.value(QStringLiteral("date_debut"))) == aujourdhui) a.arrivees << r;
        if (avantMinuit(r.value(QStringLiteral("date_debut")), minuit)) a.noshow << r;
    }
    a.loyersRetard = loyersRetard;
    return a;
}

QString PlanningHotel::etat(const QString& chambre, const QDate& jour) const
{
    // An unknown room, or a day outside the 14 computed, reads as "libre".
    return etats.value(chambre).value(jour.toString(formatJourPlanning), QStringLiteral("libre"));
}

PlanningHotel planningDe(const Lignes& chambres, const Lignes& sejoursEnCours, const Lignes& reservations, const QDate& debut)
{
    PlanningHotel p;
    for (int i = 0; i < 14; ++i) p.jours << debut.addDays(i);
    // Each stay's and reservation's days, read once and grouped by room number.
    using Periodes = QHash<QString, QList<QPair<QDate, QDate>>>;
    const auto grouper = [](const Lignes& lignes, const char* cleDebut, const char* cleFin) {
        Periodes g;
        for (const QVariantMap& l : lignes) {
            const auto d = lireInstant(l.value(QString::fromLatin1(cleDebut)));
            const auto f = lireInstant(l.value(QString::fromLatin1(cleFin)));
            // A row with either date unreadable is left out and marks no day.
            if (d && f) g[valeurTexte(l, "chambre_numero")].append({d->date(), f->date()});
        }
        return g;
    };
    const Periodes occupees = grouper(sejoursEnCours, "date_entree", "date_sortie_prevue");
    const Periodes reservees = grouper(reservations, "date_debut", "date_fin");
    const auto couvre = [](const QList<QPair<QDate, QDate>>& periodes, const QDate& jour) {
        // Both ends are included: a stay from the 3rd to the 5th also marks the 5th, its departure
        // day.
        return std::any_of(periodes.cbegin(), periodes.cend(), [&](const auto& x) { return jour >= x.first && jour <= x.second; });
    };
    for (const QVariantMap& c : chambres) {
        const QString numero = valeurTexte(c, "numero");
        const QString statut = valeurTexte(c, "statut");
        const auto sejoursChambre = occupees.value(numero);
        const auto reservationsChambre = reservees.value(numero);
        QHash<QString, QString> jours;
        for (const QDate& jour : std::as_const(p.jours)) {
            QString e = QStringLiteral("libre");
            // A stay wins over a reservation, and both win over the room's own status. That status
            // carries no dates, so it fills each remaining day: a room in maintenance shows
            // "reservee" on its reserved days and "maintenance" on the others.
            if (couvre(sejoursChambre, jour)) e = QStringLiteral("occupee");
            else if (couvre(reservationsChambre, jour)) e = QStringLiteral("reservee");
            else if (statut == QLatin1String("occupee") || statut == QLatin1String("maintenance")) e = statut;
            jours.insert(jour.toString(formatJourPlanning), e);
        }
        // Tested before the insert, which would make it always true. Rooms sharing a number are
        // listed once, with the states of the last one.
        if (!p.etats.contains(numero)) p.chambres << numero;
        p.etats.insert(numero, jours);
    }
    return p;
}
}
