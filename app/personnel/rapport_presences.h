#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantList>

namespace zolt::personnel {

// One worker's line of the attendance summary.
struct SyntheseTravailleur {
    QString iu, nom;
    int jours = 0, retards = 0, minutesRetard = 0, departsAnticipes = 0;
};
// The summary over the rows, by worker in order of first appearance.
QList<SyntheseTravailleur> synthesePresences(const QVariantList& presences);

struct EnteteRapport {
    QString entreprise, succursale, utilisateur;
    QDate debut, fin;
};
// The period's attendance report: A4 pages, the summary then the detail.
QByteArray rapportPresences(const EnteteRapport& e, const QVariantList& presences);
}
