#pragma once
#include "services/montants_par_devise.h"
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace zolt::hotel {

// A stored hotel instant (ISO 8601 local time, without a zone); nothing when it does not read.
std::optional<QDateTime> lireInstant(const QVariant& v);
// An instant as the hotel stores it: yyyy-MM-ddTHH:mm:ss.
QString ecrireInstant(const QDateTime& t);
// A row's value read as a real; 0 when absent or unreadable.
double reel(const QVariant& v);
// A row's value as text, the default when absent, null or empty.
QString texteOu(const QVariant& v, const QString& defaut);

// Units between two instants in a tariff mode ("heure", "demi_journee", "mois", anything else
// nights counted by started 24 hours or, with the night type "cutoff", by passages of the daily
// cut-off hour). Always a whole number of at least 1.
double calculerUnites(const QDateTime& entree, const QString& heureCutoff, const QString& mode,
                      const QString& nuiteeType, const QDateTime& sortie);
// The units a stay is billed if it ended at `sortie`: the larger of the real and planned units.
double unitesFacturees(const QVariantMap& sejour, const QVariantMap& config, const QDateTime& sortie);
// The end of a quantity of units from a start (a night is always 24 hours here).
QDateTime finDepuisQuantite(const QDateTime& debut, const QString& mode, double quantite);
// The room amount of a stay at `maintenant`: a closed stay its stored units less its discount,
// another its billed units so far; never below 0.
double montantChambre(const QVariantMap& sejour, const QVariantMap& config, const QDateTime& maintenant);

// The room figures of a check-out made at `maintenant`, then, once the consumptions are added,
// what is due per currency.
struct InfosCheckout {
    QString devise, mode;
    double pu = 0, unitesReel = 0, unitesPrevu = 0, unitesFacturees = 0, depassement = 0, supplement = 0,
           montantChambre = 0, dejaPaye = 0;
    double totalConso = 0;
    MontantsParDevise consoParDevise, totalParDevise, resteParDevise;
    double total = 0, reste = 0, tropPercu = 0;
};
InfosCheckout checkoutInfoAvecConfig(const QVariantMap& sejour, const QVariantMap& config, const QDateTime& maintenant);
// Adds the stay's consumptions to the room figures: per-currency totals, remainders and excess.
void ajouterConsommations(InfosCheckout& info, const QList<QVariantMap>& consommations);

// The first pending reservation, then running stay, of the room (matched by number) that
// overlaps the period; periods are half-open, rows without a key or readable dates are skipped.
struct ConflitChambre {
    bool sejour = false;
    QVariantMap ligne;
    bool existe() const { return !ligne.isEmpty(); }
};
ConflitChambre trouverConflit(const QList<QVariantMap>& reservations, const QList<QVariantMap>& sejoursEnCours, const QString& numero,
                       const QDateTime& debut, const QDateTime& fin, const QString& exclureReservationIu = {});
// Each instant as dd/MM HH:mm, dd/MM at midnight, "?" when it does not read, joined by " → ".
QString periodeCourte(const QVariant& debut, const QVariant& fin);
// A conflict as the live availability line says it: "Réservation NAME (short period)" or
// "Séjour en cours (NAME)".
QString texteConflitCourt(const ConflitChambre& c);
// The first conflict as the service refuses a write with it; empty when the room is free.
QString conflitDansListes(const QList<QVariantMap>& reservations, const QList<QVariantMap>& sejoursEnCours,
                          const QString& numero, const QDateTime& debut, const QDateTime& fin,
                          const QString& exclureReservationIu);
}
