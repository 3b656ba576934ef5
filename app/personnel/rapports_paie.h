#pragma once
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>

namespace zolt::personnel {

// The categories of the expenses ledger that pay a worker.
const QStringList& categoriesPaie();

// One line of the payroll statement, in one currency: a worker's own line in its currency, or a
// line of its payments made in another currency (salary and bonus 0 there).
struct LignePaie {
    QString nom, iu, devise;
    double salaire = 0, prime = 0, avance = 0;
    double total() const { return salaire + prime; }
    double reste() const { return total() - avance; }
};

// The workers of the merchant (of the branch when one is given) and what each was paid in the
// period from the ledger, every branch's payments counted. Never adds two currencies.
QList<LignePaie> lignesPaieLocales(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin);
// The same from the rows the server gives (`devise` absent reads as the worker's own, empty).
QList<LignePaie> lignesPaieServeur(const QVariantList& lignes);
// The staff payments of the period (of the branch when one is given).
QVariantList historiquePaieLocal(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin);

// The two A4 landscape reports; totals are given per currency, each amount with its code.
QByteArray pdfEtatPaie(const QList<LignePaie>& lignes, const QDate& debut);
QByteArray pdfHistoriquePaie(const QVariantList& depenses, const QDate& debut);
}
