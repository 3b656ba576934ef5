#pragma once
#include "services/montants_par_devise.h"
#include "services/sqlite_db.h"
#include <QDateTime>
#include <QJsonArray>
#include <QString>

namespace zolt::hotel {

// An invoice as built from stays before it is stored: its lines (libelle, montant, devise; the
// deductions negative), its currency and what is due in that currency, never below 0.
struct FactureConstruite {
    QJsonArray lignes;
    QString devise;
    double montantTotal = 0;
};

// A consumption's line wording: "label xQTY", then " · date" when it has a readable date.
QString libelleConsommation(const QVariantMap& conso);

// The invoice of one stay: its room line, one line per consumption (in the list's order), the
// reservation deposit and the discount. Only the invoice currency's amounts make the total.
FactureConstruite factureSejour(const QVariantMap& sejour, const Lignes& consommations, const QVariantMap& config,
                                const QDateTime& maintenant, double remise);

// The stays of a company (name trimmed, case ignored) entered from the period start up to 24
// hours after its end, running ones first; those whose entry does not read are left out.
Lignes sejoursDeSociete(const Lignes& enCours, const Lignes& clotures, const QDateTime& debut, const QDateTime& fin,
                        const QString& societe);

// A company's invoice over its stays, each with its consumptions. The deposits give one line per
// currency; only the invoice currency's deposit is taken off the total, as the other lines of
// other currencies are never added to it.
FactureConstruite factureSociete(const QList<QPair<QVariantMap, Lignes>>& sejours, const QVariantMap& config,
                                 const QDateTime& maintenant, double remise);

// Per-currency totals of an invoice row's lines (a line without currency in the invoice's);
// the invoice currency's `montant_total` alone when no line gives one.
MontantsParDevise totauxFacture(const QVariantMap& facture);
// Per-currency sums of payments (a payment without currency in the invoice's).
MontantsParDevise payesFacture(const Lignes& paiements, const QString& deviseFacture);
// For each currency of the totals, what remains, never below 0.
MontantsParDevise soldesFacture(const MontantsParDevise& totaux, const MontantsParDevise& payes);
// "payee" when every balance is 0.0001 or less; else "emise" without payment, "partiel" with.
QString statutFacture(const MontantsParDevise& totaux, const MontantsParDevise& payes);
// Whether the stored invoice is cancelled.
bool factureAnnulee(const QVariantMap& facture);
}
