#pragma once
#include <QString>

class QVBoxLayout;
class QWidget;

namespace zolt {
// The frame of a plain screen: a bar with the back arrow (it leaves the screen) and the title,
// then the body, returned for the screen's content.
QVBoxLayout* construireEcranTitre(QWidget* ecran, const QString& titre);
}
