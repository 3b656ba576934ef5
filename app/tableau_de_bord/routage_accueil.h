#pragma once
#include <QHash>
#include <QString>

namespace zolt {

// The home a signed-in user belongs on, from the role, the sector as stored and the hotel's
// old-configuration setting: the class name of that home (its area declares it in the screen
// registry), or an empty text for the main dashboard itself. Reads nothing else.
QString cibleAccueil(const QString& role, const QString& secteur, const QString& hotelAncienneConfig);
// The sectors whose home replaces the main dashboard, with that home's class name. The values are
// exact: another case or a blank around the name keeps the main dashboard.
const QHash<QString, QString>& accueilsParSecteur();
}
