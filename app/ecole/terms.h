#pragma once
#include <QString>

namespace zolt {

// The school screens' wording, which differs between a school and a university. It follows the
// sector given last to setSecteur (the profile's load and the dashboard's start give it).
class Terms {
public:
    static QString setSecteur(const QString& secteur);
    static QString secteur();
    static bool isUniversite();
    static QString classes();
    static QString etudiants();
    static QString eleveMin();
    static QString etudiant();
    static QString annee();
};
}
