#pragma once
#include "services/montants_par_devise.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace zolt::hotel {

// The rent computations every tenant screen and report shares. They read rows as the hotel
// service returns them, tolerate missing or unreadable values and touch nothing but the clock.

// The first rent month "yyyy-MM": the lease start when it begins with a month, else the
// earliest well-formed period of the rent rows; empty when neither gives one.
QString moisDebutLoc(const QVariantMap& locataire, const Lignes& loyers);
// The months from that month to the current one, oldest first, at most 600; empty when the
// text does not begin with a month or the month lies in the future.
QStringList moisJusquaCourant(const QString& premierMois);
// What the month still owes: its amount due less the cash paid and what the deposit covered.
double resteDuMois(const QVariantMap& mois);
// A month is settled when cash paid plus the deposit deduction reaches its amount due (within
// 0.0001); a month owing more than that is unpaid.
bool moisSolde(const QVariantMap& mois);
// The tenant's unpaid months, oldest first: {periode, montant_du, montant_paye, deduit_garantie,
// devise}. Without a month list (no first month, or one in the future), the stored rows that
// still owe something.
Lignes moisImpayesReels(const QVariantMap& locataire, const Lignes& loyers);
// One rent row reduced to what the unpaid months read: a building's list reads tens of
// thousands of them, and a map per row cost more than the rest of the load.
struct MoisLoyer {
    QString periode;
    std::optional<double> du;   // nothing when missing or unreadable: the tenant's rent applies
    double paye = 0;
    double deduit = 0;
    QString devise;
};
MoisLoyer moisLoyer(const QVariantMap& ligne);
MoisLoyer moisLoyer(const QVariant& periode, const QVariant& du, const QVariant& paye, const QVariant& deduit, const QVariant& devise);
// The same unpaid months as `moisImpayesReels`, from reduced rows (the fallback rows carry the
// five fields only).
Lignes moisImpayes(const QVariantMap& locataire, const QList<MoisLoyer>& loyers);
// The unpaid months over a tenant's month list (`moisJusquaCourant` of its first month, not
// empty), each month's row given by its place in the list: nothing when the month has none.
Lignes moisImpayesSur(const QVariantMap& locataire, const QStringList& mois, const std::function<const MoisLoyer*(qsizetype)>& ligneDuMois);
// A tenant row's unpaid months: those its list load computed (`impayes`), else from its rent
// rows (`loyers`, as the server sends them).
Lignes impayesDuLocataire(const QVariantMap& locataire);
// What the unpaid months owe, per currency, the tenant's currency first.
MontantsParDevise arrieres(const QVariantMap& locataire, const Lignes& impayes);
// Amounts per currency as one text: "100,00 FC + 20,00 USD" (the first currency always shown).
QString texteParDevise(const MontantsParDevise& m, const QString& deviseLocataire);
// The tariff that applies to a room: its default tariff, else the first of its type; empty.
QVariantMap _tarifDe(const QVariantMap& chambre, const Lignes& tarifs);
// The room a tenant rents: by its local id, else the first room whose number begins `bien`.
QVariantMap chambreDuLocataire(const QVariantMap& locataire, const Lignes& chambres);
// The deposit in rent units: "2 mois", "1.5 nuit(s)"; empty when the unit price is 0 or less.
QString garantieEnUnites(double garantie, double prixUnite, const QString& unite);
// The tenant's currency, "FC" when it has none.
QString deviseLocataire(const QVariantMap& locataire);
// The instalments of a month: its `paiements_json` as a list (empty when it is not one);
// an element that is not an object reads as an empty map.
QVariantList tranchesDuMois(const QVariantMap& mois);
// An amount as the hotel screens and documents write it: "#,##0.00" in French.
QString montantFr(double v);
}
