#pragma once
#include <QString>

class QDialog;
class QVBoxLayout;
class QWidget;

namespace zolt {
// A dialog of the catalogue: its title in bold at the top, then a column that scrolls when
// long (*contenu, to fill); the dialog's own layout is returned for the buttons under it.
QVBoxLayout* dialogueDefilant(QDialog* d, const QString& nom, const QString& titre, QVBoxLayout** contenu);
}
