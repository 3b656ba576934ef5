#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QProgressBar;
class QVBoxLayout;
class QWidget;

namespace zolt {

// The frame of the picture tools: a black page under a bar in the brand blue with white text
// (the back arrow, the title, then the bar's actions).
struct PageMedia {
    QHBoxLayout* actions;   // at the right of the bar
    QVBoxLayout* corps;     // the page below the bar
};
PageMedia construirePageMedia(QWidget* ecran, const QString& titre);

// Leaves the page when it is the one shown (a second call does nothing).
void quitterPage(QWidget* page);

// A small endless progress bar, for a camera or a list that is awaited.
QProgressBar* indicateurAttente(QWidget* parent, const QString& nomObjet, const QString& nomAccessible);

// Pushes the page over the screen given and completes when the page is gone: what it left in
// `resultat`, or nothing (also when the screen is in no navigator).
QCoro::Task<std::optional<QString>> pousserEtAttendre(QWidget* depuis, QWidget* page, std::shared_ptr<std::optional<QString>> resultat);
}
