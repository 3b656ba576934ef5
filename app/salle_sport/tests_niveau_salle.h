#pragma once
#include "salle_sport/abonnes_salle_service.h"
#include <optional>

namespace zolt::salle {

// A level test's mark read leniently: a number stays, text is read as a real number, anything
// else gives 0.
double moyenneTest(const QVariant& valeur);
// The mark typed in the form, a comma or a point before at most two decimals, a minus sign
// accepted; nothing when it is not such a number (letters, « inf », exponents).
std::optional<double> lireMoyenneSaisie(QString texte);
// The mark as the server expects it: always with a decimal point ("15.0", "12.5").
QString moyenneEnvoyee(double v);

// The trend under "Évolution de la moyenne": last mark minus first, from two tests on.
struct Tendance {
    double ecart = 0;
    bool hausse = true;
    QString texte;
};
std::optional<Tendance> tendance(const QVariantList& testsDuPlusAncien);
// The chart's label under a test: the day without its year ("MM-dd") when it has its 10 characters.
QString etiquetteDate(const QString& dateTest);

// The branch's live members who follow coaching, by name without regard to case.
QCoro::Task<QVariantList> chargerAbonnesCoaching(ContexteSalle c);
// The branch's active coaches, for the test form's choice.
QCoro::Task<QVariantList> chargerCoachsActifs(ContexteSalle c);
// A member's live tests across the merchant's branches, oldest first (same day: by row number).
QCoro::Task<QVariantList> chargerTests(ContexteSalle c, QString iuAbonne);

struct NouveauTest {
    QString iuAbonne, nomAbonne, dateTest, observation, coach, iuCoach;
    double moyenne = 0;
};
// Records a test under a new key ("Échec enregistrement" when the server refuses it).
QCoro::Task<> enregistrerTest(ContexteSalle c, NouveauTest t);
}
