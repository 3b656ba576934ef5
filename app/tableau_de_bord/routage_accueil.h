#pragma once
#include <QString>

class QWidget;

namespace zolt {

// The home a signed-in user belongs on, from the role, the sector as stored and the hotel's
// old-configuration setting: the class name of that home, or an empty text for the main
// dashboard itself. Reads nothing else.
QString cibleAccueil(const QString& role, const QString& secteur, const QString& hotelAncienneConfig);

// A new home screen of that class name; nullptr for an unknown name.
QWidget* creerAccueil(const QString& nomClasse);
}
