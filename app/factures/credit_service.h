#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

// The customer's credit invoices that still carry a balance, in the pivot currency.
class CreditService {
public:
    // Oldest first; each {facture, total, paye, reste, date, devise}. Empty for a blank name.
    // Errors reach the caller.
    QCoro::Task<QList<QVariantMap>> facturesNonSoldees(QString client);
    // An amount in the pivot currency at the rate (USD→FC multiplies, FC→USD divides).
    static double versPivot(double montant, const QString& devise, const QString& pivot, double taux);
};
}
