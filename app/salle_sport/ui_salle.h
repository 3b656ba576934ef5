#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QWidget;

namespace zolt::salle {
// A question answered "Annuler" or "Supprimer" (red); true for "Supprimer".
QCoro::Task<bool> confirmerSuppression(QWidget* parent, QString objet, QString titre, QString texte);
// A form's text field named (and read by screen readers) as its label.
QLineEdit* champFormulaire(QWidget* parent, const QString& nom);
}
