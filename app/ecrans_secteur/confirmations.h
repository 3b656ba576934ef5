#pragma once
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace zolt::confirmation {

// A question titled `titre` with the button `non` and a red button `action` that closes it, then
// runs `oui`.
QDialog* confirmer(QWidget* parent, const QString& nom, const QString& titre, const QString& texte, const QString& non, const QString& action,
                   std::function<void()> oui);
// The same question with "Annuler" and "Supprimer".
QDialog* confirmerSuppression(QWidget* parent, const QString& nom, const QString& titre, const QString& texte, std::function<void()> oui);
}
