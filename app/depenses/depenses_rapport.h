#pragma once
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zolt::depenses {

// The heading of an expenses report.
struct EnteteRapport {
    QString entreprise, succursale, adresse, telephone, agent, generation, periode;
};

// Sums per currency in the order the currencies are first met; a row without currency counts
// under "FC". An amount held as text counts by its value when written with a decimal point, 0
// otherwise.
QList<QPair<QString, double>> totauxParDevise(const Lignes& lignes);

// The expenses screen's report: live rows of the merchant (and branch when given) whose day lies
// in the period, with their branch's name, ordered by currency.
Lignes lignesRapportDepenses(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin);
// The same rows from the server; throws its message ("Erreur rapport" when it gives none).
QCoro::Task<Lignes> lignesRapportDistantes(QString idm, QString idSuc, QDate debut, QDate fin);
// A4 landscape; the "Succursale" column only for every branch. Throws on a date that does not read.
QByteArray rapportDepenses(const EnteteRapport& entete, const Lignes& lignes, bool toutesSuccursales);

// The withdrawal screen's report: the branch's live rows whose stored date lies in the period.
Lignes lignesRapportRetraits(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin);
// A4 portrait.
QByteArray rapportRetraits(const EnteteRapport& entete, const Lignes& lignes);

// "yyyy-MM-dd H:m:s", the time a report is generated.
QString momentGeneration();
}
