#pragma once
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace zolt::abonnes {

// A question titled `titre` with "Annuler" and a red "Supprimer" that closes it, then runs `oui`.
QDialog* confirmerSuppression(QWidget* parent, const QString& nom, const QString& titre, const QString& texte, std::function<void()> oui);
}
