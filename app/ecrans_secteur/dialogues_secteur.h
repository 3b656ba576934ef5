#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// A deletion's confirmation: the text, "Annuler" and a red "Supprimer"; true when confirmed.
// The dialog is named `nom`, its buttons "Annuler" and "Supprimer".
QCoro::Task<bool> confirmerSuppressionDialogue(QWidget* parent, QString nom, QString titre, QString texte);
}
