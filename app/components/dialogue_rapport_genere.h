#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

enum class ChoixRapport { Aucun, Partager, Afficher, Sauvegarder };

// The dialog "Rapport généré" that follows the writing of a report: its prompt ("Choisissez une
// action" unless the report names its own), then "Partager", "Afficher" or "Sauvegarder".
// Closing it otherwise chooses nothing. titre: the dialog's own title instead of "Rapport généré".
QCoro::Task<ChoixRapport> demanderActionRapport(QWidget* ecran, QString invite = {}, QString titre = {});
}
