#pragma once
#include <QDate>
#include <QImage>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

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
// "Format d'impression": a roll (labelled as given) or A4, starting on the current format
// ("thermique" or "a4"). A choice is handed over at once, even when the dialog is then cancelled;
// true when the user asked to print.
QCoro::Task<bool> dialogueFormatImpression(QWidget* parent, QString formatActuel, QString libelleRouleau, std::function<void(const QString&)> choisi);
// Hands a receipt's text to the share channel; a refusal is said in red on the screen.
void partagerTexte(QWidget* ecran, const QString& texte, const QString& sujet);
// Puts the transport home in the screen's place.
void remplacerParAccueil(QWidget* ecran);
}
