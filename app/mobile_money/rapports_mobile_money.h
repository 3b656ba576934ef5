#pragma once
#include <QByteArray>
#include <QString>

class QAction;
class QVBoxLayout;
class QWidget;

namespace zolt {
class FeuilleBas;
}

// What the area's screens share: report files, the viewer, named menu entries, sheet panels.
namespace zolt::mobile_money {

// Writes a report into the temporary folder as <prefixe>_<milliseconds>.pdf and returns its path;
// throws with a French message when the file cannot be written.
QString ecrireRapportTemporaire(const QByteArray& pdf, const QString& prefixe);
// Copies a written report into the folder (made when missing) as <prefixe>_<yyMMdd_HHmmss>.pdf;
// a copy of the same second is replaced. Returns the copy's path; throws when it cannot copy.
QString sauvegarderRapport(const QString& temporaire, const QString& dossier, const QString& prefixe);
// Shows a PDF file in the viewer, over the screen.
void montrerRapport(QWidget* ecran, const QString& chemin);
// A menu entry named by its text, so that a keyboard user and a test find it by name.
QAction* nommerAction(QAction* action);
// A sheet's panel that scrolls when the window is short: the layout of its content.
QVBoxLayout* contenuDefilant(FeuilleBas* feuille);
// The grey handle at the top of a sheet.
void poigneeFeuille(QVBoxLayout* l, QWidget* parent);
}
