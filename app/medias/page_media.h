#pragma once
#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace zolt {

// The frame of the picture tools: a black page under a bar in the brand blue with white text
// (the back arrow, the title, then the bar's actions).
struct PageMedia {
    QHBoxLayout* actions;   // at the right of the bar
    QVBoxLayout* corps;     // the page below the bar
};
PageMedia construirePageMedia(QWidget* ecran, const QString& titre);
}
