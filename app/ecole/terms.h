#pragma once
#include <QString>

namespace zolt {

// The school screens' wording, which differs between a school and a university. It follows the
// sector given last to setSecteur or read by ensure (upper-cased, not trimmed); until then the
// school's words apply.
class Terms {
public:
    static QString setSecteur(const QString& secteur);
    // Reads the preference `secteur` (empty when missing) as the current sector.
    static void ensure();
    static QString secteur();
    static bool isUniversite();

    static QString etudiant();
    static QString etudiants();
    static QString etudiantMin();
    static QString etudiantsMin();
    static QString eleveMin();
    static QString classe();
    static QString classeMin();
    static QString classes();
    static QString annee();
    static QString anneeScolaire();
    static QString carteEleve();
    static QString carteEleveTitre();
};
}
