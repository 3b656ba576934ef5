#include "ecole/terms.h"

namespace zolt {

namespace {
QString& secteurCourant()
{
    static QString s;
    return s;
}
}

QString Terms::setSecteur(const QString& secteur)
{
    secteurCourant() = secteur.toUpper();
    return secteurCourant();
}

QString Terms::secteur() { return secteurCourant(); }
bool Terms::isUniversite() { return secteurCourant() == QLatin1String("UNIVERSITE"); }
QString Terms::classes() { return isUniversite() ? QStringLiteral("Promotions") : QStringLiteral("Classes"); }
QString Terms::etudiants() { return isUniversite() ? QStringLiteral("Étudiants") : QStringLiteral("Apprenants"); }
QString Terms::etudiant() { return isUniversite() ? QStringLiteral("Étudiant") : QStringLiteral("Apprenant"); }
QString Terms::annee() { return isUniversite() ? QStringLiteral("Année académique") : QStringLiteral("Année"); }
QString Terms::eleveMin() { return isUniversite() ? QStringLiteral("étudiant") : QStringLiteral("élève"); }
}
