#include "hotel/hotel_statistiques.h"
#include "hotel/hotel_tarification.h"
#include "hotel/locataires_mois.h"
#include "hotel/outils_ecrans_hotel.h"

namespace zolt::hotel {

namespace {
const QString formatJourPlanning = QStringLiteral("yyyy-MM-dd");

}

StatistiquesHotel statistiquesDe(const Lignes& chambres, const Lignes& sejoursEnCours, const Lignes& reservations,
                                 const Lignes& factures, const Lignes& loyersRetard)
{
    StatistiquesHotel s;
    s.chambresTotal = int(chambres.size());
    for (const QVariantMap& c : chambres) {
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
        if (solde > 0.0001) {
            ++s.impayesN;
            s.impayes.ajouter(devise, solde);
        }
        const double paye = reel(f.value(QStringLiteral("montant_paye")));
        if (paye > 0) s.encaisse.ajouter(devise, paye);
    }
    completerStatistiques(s, loyersRetard);
    return s;
}

void completerStatistiques(StatistiquesHotel& s, const Lignes& loyersRetard)
{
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
            const QString periode = valeurTexte(mois, "periode");
            // 0.0001 left is settled: the margin keeps a remainder of 0.0001 read back from real
            // arithmetic (100 - 99.9999) on that side.
            if (periode.isEmpty() || periode > moisCourant || resteDuMois(mois) <= 0.0001 + 1e-9) continue;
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
    for (const QVariantMap& r : reservations) {
        if (partieDate(r.value(QStringLiteral("date_debut"))) == aujourdhui) a.arrivees << r;
        const auto debut = lireInstant(r.value(QStringLiteral("date_debut")));
        if (debut && *debut < minuit) a.noshow << r;
    }
    a.loyersRetard = loyersRetard;
    return a;
}

QString PlanningHotel::etat(const QString& chambre, const QDate& jour) const
{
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
            if (d && f) g[valeurTexte(l, "chambre_numero")].append({d->date(), f->date()});
        }
        return g;
    };
    const Periodes occupees = grouper(sejoursEnCours, "date_entree", "date_sortie_prevue");
    const Periodes reservees = grouper(reservations, "date_debut", "date_fin");
    const auto couvre = [](const QList<QPair<QDate, QDate>>& periodes, const QDate& jour) {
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
            if (couvre(sejoursChambre, jour)) e = QStringLiteral("occupee");
            else if (couvre(reservationsChambre, jour)) e = QStringLiteral("reservee");
            else if (statut == QLatin1String("occupee") || statut == QLatin1String("maintenance")) e = statut;
            jours.insert(jour.toString(formatJourPlanning), e);
        }
        if (!p.etats.contains(numero)) p.chambres << numero;
        p.etats.insert(numero, jours);
    }
    return p;
}
}
