#pragma once
#include <QString>

class QWidget;

namespace zolt {

// A new module screen of that class name, as the dashboard's cards and menu open them (each is
// built without arguments); nullptr for a name the program does not know.
QWidget* creerEcranModule(const QString& nomClasse);
}
