#pragma once
#include "services/montants_par_devise.h"
#include <QDate>
#include <QHash>
#include <QString>

namespace zolt {
class DatabaseService;
}

namespace zolt::salon {

// A salon period's figures per currency. A sale's shares are taken of its `tot_pv`, which the
// sale already stores net of its discount, with the present percentages of its live service.
struct TotauxSalon {
    MontantsParDevise recettes;
    MontantsParDevise partProprietaire;
    MontantsParDevise partCoiffeurs;
    MontantsParDevise depenses;
    MontantsParDevise paye;
    MontantsParDevise reste;
};

// What one hairdresser earned, was paid and is still owed.
struct SituationCoiffeur {
    MontantsParDevise aPayer;
    MontantsParDevise paye;
    MontantsParDevise reste;
};

// Due less paid for each currency due, in its order, then minus paid for the currencies only paid.
MontantsParDevise resteAPayer(const MontantsParDevise& du, const MontantsParDevise& paye);

// Makes sure the hairdressers' payments carry their `status` column (rows before it are live).
void assurerStatutPaiements(DatabaseService& db);

// The branch's figures for the days from `debut` to `fin`, both included.
TotauxSalon calculerRevenus(DatabaseService& db, const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin);

// Each live hairdresser's situation over the period, by the hairdresser's row number, in one
// pass over the period's sales and payments.
QHash<qint64, SituationCoiffeur> calculerSituations(DatabaseService& db, const QString& idm, const QString& idSuc, const QDate& debut,
                                                    const QDate& fin, const QList<QVariantMap>& coiffeurs);

// "#,##0.00" in French, a space and the currency; "0.00 USD" for an empty map, one per line.
QStringList lignesMontants(const MontantsParDevise& m);
}
