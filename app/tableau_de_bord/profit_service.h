#pragma once
#include "tableau_de_bord/dashboard_stats_service.h"
#include <QDate>
#include <QMap>

namespace zolt {

// One day of the profits: its date (yyyy-MM-dd) and its profit per currency.
struct JourProfit {
    QString date;
    QMap<QString, double> totaux;
};

// The profits of a period, per day and per currency, and the period's operating expenses.
struct DonneesProfit {
    QList<JourProfit> jours;   // most recent first
    QMap<QString, double> profit;
    QMap<QString, double> charges;
};

namespace profit {
// A currency that is missing, empty or only blanks counts as the default; others stay exact.
QString cleDevise(const QVariant& devise, const QString& defaut);
// A number, or a text that parses as one; anything else counts 0.
double nombre(const QVariant& v);
// Paid sales lines' profit per day and currency, from start (included) to the end (excluded).
Lignes requeteProfit(const ExecuteurRequete& executer, const QString& idm, const QString& idSuc, const QString& debut,
                     const QString& finExclue, const QString& deviseDefaut);
// "Charge" expenses per currency over the same bounds.
Lignes requeteCharges(const ExecuteurRequete& executer, const QString& idm, const QString& idSuc, const QString& debut,
                      const QString& finExclue, const QString& deviseDefaut);
// Rows of jour, devise, profit into days (most recent first) and the period's sums.
QList<JourProfit> agreger(const Lignes& lignes, const QString& deviseDefaut, QMap<QString, double>& periode);
// The day after the end, by the calendar (not 24 hours, which a change of time would shift).
QString finExclue(const QDate& fin);
}
}
