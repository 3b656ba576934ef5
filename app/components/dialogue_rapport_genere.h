#pragma once
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

enum class ChoixRapport { Aucun, Partager, Afficher, Sauvegarder };

// The dialog "Rapport généré" that follows the writing of a report: "Choisissez une action",
// then "Partager", "Afficher" or "Sauvegarder". Closing it otherwise chooses nothing.
QCoro::Task<ChoixRapport> demanderActionRapport(QWidget* ecran);
}
