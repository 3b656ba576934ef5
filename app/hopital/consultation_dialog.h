#pragma once
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zolt::hopital {

// What the consultation form collected.
struct Consultation {
    QString iuPatient, nom, prenom, telephone;
    QVariantMap champs;   // the medical record's columns, the doctor and the next visit, by column
    QString type = QStringLiteral("Ambulatoire");
    QString chambre, lit;
    int jours = 0;
    double cout = 0;
    double paye = 0;
    QString mode = QStringLiteral("Cash");
};

struct ResultatConsultation {
    QString cle;        // the consultation's key; empty when nothing was written
    QString recu;       // the receipt number when something was paid
    QString sejour;     // the stay opened with it, if any
    QString erreur;
};

// Records a consultation in one transaction: its row, the patient's last consultation, type,
// totals and history, and, for a hospitalised patient who has no bed yet and a free bed chosen,
// a stay opened as the admission opens it; the receipt row when something is paid.
ResultatConsultation enregistrerConsultation(const Consultation& c);

// The history line of a consultation.
QString entreeHistorique(const Consultation& c, const QDate& jour);

// A labelled line of the long hospital forms, named `nom`, with its "Choisir" button when
// `bouton` is given; its row is added to the form, its label handed back when asked.
QLineEdit* ligneFormulaire(QWidget* corps, QFormLayout* forme, const QString& libelle, const QString& nom, QPushButton** bouton = nullptr,
                           QLabel** etiquette = nullptr);
// The branch's doctors in a sheet ("Aucun médecin disponible." without one): the name as surname
// and first name, the doctor's key in `id`. Cancelling leaves both as they were.
QCoro::Task<> choisirMedecin(QWidget* f, QLineEdit* nom, QLineEdit* id);
// The hour picker opening on the current time; "HH:mm" in the field.
QCoro::Task<> choisirHeure(QWidget* f, QLineEdit* champ);

// The dialog "Consultation" of a patient of the register; true once a consultation was recorded.
QCoro::Task<bool> consulter(QWidget* ecran, QVariantMap patient);
}
