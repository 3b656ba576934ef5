#pragma once
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt::hopital {
class OccupationEnvois;

// Books a patient's next visit with a doctor: a row of `consultations` marked "RDV", not paid;
// true once booked. The patient's own row is left alone.
QCoro::Task<bool> rendezvous(QWidget* ecran, OccupationEnvois* occupation, QVariantMap patient);

// The edit dialog of a recorded consultation: its clinical texts, next visit, doctor, telephone
// and cost; true when a row was updated (the caller reloads).
QCoro::Task<bool> modifierConsultation(QWidget* ecran, QVariantMap consultation);

// The branch's consultations of the period (appointments left out) with their totals.
QByteArray rapportConsultations(const QDate& debut, const QDate& fin, const QDateTime& maintenant);
// One doctor's next visits falling in the period.
QByteArray rapportRendezVous(const QDate& debut, const QDate& fin, const QString& medecin, const QString& iuMedecin, const QDateTime& maintenant);

// "Sélectionnez une période": both days, or nothing when cancelled or one is missing.
QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriodeConsultations(QWidget* ecran);
struct PeriodeMedecin {
    QDate debut, fin;
    QString medecin, iuMedecin;
};
// "Sélectionnez une période et un médecin": nothing when cancelled.
QCoro::Task<std::optional<PeriodeMedecin>> choisirPeriodeRendezVous(QWidget* ecran);
}
