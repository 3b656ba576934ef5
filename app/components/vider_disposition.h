#pragma once

class QLayout;
class QWidget;

namespace zolt {

// Takes every item out of the layout (nested layouts too): each widget is hidden and taken out of
// its parent at once, so a search or a screen reader's next reading sees only what replaces it,
// and deleted on a later turn of the event loop, never while the accessibility layer may still be
// reading it or while its own click is being handled.
void viderDisposition(QLayout* disposition);

// The same for one widget.
void retirerPlusTard(QWidget* w);
}
