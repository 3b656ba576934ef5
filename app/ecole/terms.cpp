/*
 * Holds one sector string for the whole process and picks each screen word from a pair, the
 * school's or the university's. setSecteur and ensure write the string; the getters go through
 * selon, which compares it at the moment of the call. Nothing is cached here, so text already
 * placed on a screen keeps its old wording until the getter is asked again.
 */
#include "ecole/terms.h"
#include "services/preferences_service.h"

namespace zolt {

namespace {
QString& secteurCourant()
{
    // Starts empty, which does not equal UNIVERSITE, so the school's words come first.
    static QString s;
    return s;
}

// Each getter reads the sector when asked, so a later load changes every screen's words at once.
QString selon(const QString& ecole, const QString& universite) { return Terms::isUniversite() ? universite : ecole; }
}

QString Terms::setSecteur(const QString& secteur)
{
    // Upper-casing lets "universite" match the exact comparison in isUniversite.
    secteurCourant() = secteur.toUpper();
    return secteurCourant();
}

// A missing preference stores an empty sector, replacing one set earlier.
void Terms::ensure() { setSecteur(PreferencesService::instance().getString(QStringLiteral("secteur")).value_or(QString())); }

QString Terms::secteur() { return secteurCourant(); }
bool Terms::isUniversite() { return secteurCourant() == QLatin1String("UNIVERSITE"); }

QString Terms::etudiant() { return selon(QStringLiteral("Apprenant"), QStringLiteral("Étudiant")); }
QString Terms::etudiants() { return selon(QStringLiteral("Apprenants"), QStringLiteral("Étudiants")); }
QString Terms::etudiantMin() { return selon(QStringLiteral("apprenant"), QStringLiteral("étudiant")); }
QString Terms::etudiantsMin() { return selon(QStringLiteral("apprenants"), QStringLiteral("étudiants")); }
// Differs from etudiantMin for a school only: "élève" against "apprenant".
QString Terms::eleveMin() { return selon(QStringLiteral("élève"), QStringLiteral("étudiant")); }
QString Terms::classe() { return selon(QStringLiteral("Classe"), QStringLiteral("Promotion")); }
QString Terms::classeMin() { return selon(QStringLiteral("classe"), QStringLiteral("promotion")); }
QString Terms::classes() { return selon(QStringLiteral("Classes"), QStringLiteral("Promotions")); }
QString Terms::annee() { return selon(QStringLiteral("Année"), QStringLiteral("Année académique")); }
QString Terms::anneeScolaire() { return selon(QStringLiteral("Année scolaire"), QStringLiteral("Année académique")); }
QString Terms::carteEleve() { return selon(QStringLiteral("CARTE D'ÉLÈVE"), QStringLiteral("CARTE D'ÉTUDIANT")); }
QString Terms::carteEleveTitre() { return selon(QStringLiteral("Carte d'élève"), QStringLiteral("Carte d'étudiant")); }
}
