#pragma once
#include <QString>
#include <QStringList>

namespace zolt {

class PreferencesStore;

// The trip in progress on this device, as the opening stored it in the preferences. Every
// reader takes it afresh: nothing of it is kept by a screen between two actions.
struct CourseEnCours {
    QString numero;             // numero_course: the opening's local time, "yyyyMMddHHmmss"
    QString courseIu;           // course_iu: the trip row's key
    QString destinationIu, destinationLibelle, destinationDevise = QStringLiteral("USD");
    double destinationMontant = 0;
    QString chauffeur, chauffeurIu;
    QString kilometreDepart;    // as typed

    bool enCours() const { return !numero.isEmpty(); }

    static CourseEnCours lire(PreferencesStore& p);
    // Writes all the keys in one replacement of the preference file, the fare as a real.
    bool ecrire(PreferencesStore& p) const;
    // Removes the keys a closing removes; the driver's key stays for the next opening.
    static bool effacer(PreferencesStore& p);
    static const QStringList& clesEffacees();
};
}
