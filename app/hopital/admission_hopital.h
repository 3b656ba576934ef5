#pragma once
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QWidget;

namespace zolt {
class Transaction;
}

namespace zolt::hopital {

struct Admission {
    QString iuPatient;
    QString nomPatient;   // nom + " " + prenom
    QString chambre;      // the room's code
    QString lit;          // the bed's code
    int jours = 0;
    QDate debut;
};

// Opens a stay inside the caller's transaction: the patient's room, bed, days, start, planned
// discharge (start + days) and a new "UH" key, and the bed's occupant. Only a free bed of the
// branch in that room takes a patient who is not already in a bed; otherwise nothing is written
// and the reason comes back. Returns the stay key, or empty with `erreur` set.
QString ouvrirSejour(Transaction& t, const Admission& a, QString* erreur);

// The rooms and the free beds of the branch ("" room: every room), as the pickers list them.
QList<QVariantMap> chambresDeLaSuccursale();
QList<QVariantMap> litsLibres(const QString& chambre);

// The room choice and the free-bed choice, writing the chosen code into the field.
QCoro::Task<> choisirChambre(QWidget* ecran, QLineEdit* chambre, QLineEdit* lit);
QCoro::Task<> choisirLit(QWidget* ecran, QLineEdit* chambre, QLineEdit* lit);

// The dialog "Hospitaliser <names>"; true once the patient is in the bed.
QCoro::Task<bool> admettreAuLit(QWidget* ecran, QVariantMap patient);
}
