#pragma once
#include <QString>

class QColor;
class QHBoxLayout;
class QToolButton;
class QWidget;

namespace zolt::transport {

// The dark-blue bar of the transport screens that replace the home: a back arrow that brings
// the home back in their place, then whatever the screen adds to the returned row.
QHBoxLayout* barreRetourAccueil(QWidget* ecran, const QString& titre);
// A flat tool button with an icon, named for readers and tests.
QToolButton* boutonOutil(QWidget* parent, const QString& nom, const QString& icone, const QColor& couleur);
// A page with a busy indicator in its middle.
QWidget* pageAttente(QWidget* parent);
// Puts the transport home in the screen's place.
void remplacerParAccueil(QWidget* ecran);
}
