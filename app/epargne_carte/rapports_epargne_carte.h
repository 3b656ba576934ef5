#pragma once
#include "services/pdf/rapport_a4.h"
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QString>

namespace zolt::epargne_carte {

// What heads every period report: the company and its branch, the agent who prints, and the
// company's address and telephone of the information block.
struct EnteteRapport {
    QString entreprise, succursale, agent, adresse, telephone;
};

// The information block's pairs: those given, then the company's address, telephone and the
// time of printing; blank values are left out when printed.
rapport_a4::Paires infosRapport(const EnteteRapport& e, rapport_a4::Paires paires);

// Totals kept per currency, in the order the currencies first appear.
struct TotauxDevises {
    QStringList devises;
    QHash<QString, double> montants;
    void ajouter(const QString& devise, double montant);
    double valeur(const QString& devise) const { return montants.value(devise); }
};

// The deposits or withdrawals of a period: one numbered line per operation, then a total per
// currency (none when there is no row).
QByteArray pdfRapportOperations(const EnteteRapport& e, const QString& titre, const QString& du, const QString& au, const Lignes& operations);
// The deposits, withdrawals, fees and balance of the period, one column per currency.
QByteArray pdfSituation(const EnteteRapport& e, const QString& du, const QString& au, const Lignes& operations);
// The income (fees and card sales) against the branch's expenses, one column per currency.
// One agent's operations of the period with their stakes, then per currency the total of each
// kind, the savings held, the cards' value and the sum of the stakes, and the cards sold.
QByteArray pdfRapportAgent(const EnteteRapport& e, const QString& agent, const QString& du, const QString& au, const Lignes& operations);
QByteArray pdfProfit(const EnteteRapport& e, const QString& du, const QString& au, const Lignes& operations, const Lignes& depenses);
}
