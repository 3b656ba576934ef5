#pragma once
#include <QDate>
#include <QPair>
#include <QString>
#include <optional>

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
// A period chosen between two calendars from 1 January 2020 to the last day allowed; nothing
// when the user cancels. The days come back in order.
std::optional<QPair<QDate, QDate>> demanderPeriode(QWidget* parent, const QString& titre, const QDate& debut, const QDate& fin, const QDate& dernier);
// Puts the transport home in the screen's place.
void remplacerParAccueil(QWidget* ecran);
}
