/*
 * Stores the open trip as nine preference keys, reads them back and removes them; a trip counts as
 * open while numero_course is not empty.
 */
#include "transport/course_en_cours.h"
#include "services/preferences_store.h"

namespace zolt {

CourseEnCours CourseEnCours::lire(PreferencesStore& p)
{
    CourseEnCours c;
    c.numero = p.texte(QStringLiteral("numero_course"));
    c.courseIu = p.texte(QStringLiteral("course_iu"));
    c.destinationIu = p.texte(QStringLiteral("destination_iu"));
    c.destinationLibelle = p.texte(QStringLiteral("destination_libelle"));
    c.destinationDevise = p.texte(QStringLiteral("destination_devise"), QStringLiteral("USD"));
    // A fare that was never stored reads as 0, so a device without a trip still gives a complete
    // value.
    c.destinationMontant = p.getDouble(QStringLiteral("destination_montant")).value_or(0);
    c.chauffeur = p.texte(QStringLiteral("chauffeur"));
    c.chauffeurIu = p.texte(QStringLiteral("chauffeur_iu"));
    c.kilometreDepart = p.texte(QStringLiteral("kilometre_depart"));
    return c;
}

// Returns false as soon as the fare cannot be stored, before the trip number is touched, so a
// failure there opens no trip.
bool CourseEnCours::ecrire(PreferencesStore& p) const
{
    // The trip number goes last among the texts, so that a trip never looks open before its
    // details are stored; the fare is a real of its own.
    if (!p.setDouble(QStringLiteral("destination_montant"), destinationMontant)) return false;
    return p.setStrings({{QStringLiteral("destination_iu"), destinationIu},
                         {QStringLiteral("destination_libelle"), destinationLibelle},
                         {QStringLiteral("destination_devise"), destinationDevise},
                         {QStringLiteral("chauffeur_iu"), chauffeurIu},
                         {QStringLiteral("chauffeur"), chauffeur},
                         {QStringLiteral("kilometre_depart"), kilometreDepart},
                         {QStringLiteral("course_iu"), courseIu},
                         {QStringLiteral("numero_course"), numero}});
}

// Eight of the nine keys, chauffeur_iu being left out. A key added to ecrire for one trip only
// must be added here too, or its value outlives the trip.
const QStringList& CourseEnCours::clesEffacees()
{
    static const QStringList cles = {"course_iu", "numero_course", "destination_iu", "destination_libelle", "destination_montant",
                                     "destination_devise", "chauffeur", "kilometre_depart"};
    return cles;
}

bool CourseEnCours::effacer(PreferencesStore& p) { return p.removeAll(clesEffacees()); }
}
