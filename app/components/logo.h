#pragma once
#include <QWidget>

namespace zolt {
// The product's logo, drawn rather than loaded so that it is sharp at any size.
class Logo : public QWidget {
public:
    explicit Logo(int taille = 120, QWidget* parent = nullptr);
protected:
    void paintEvent(QPaintEvent*) override;
};

// The maker's two-line notice at the bottom of the start screens; the year is read each time
// the notice is built.
QWidget* creerPiedDePage(QWidget* parent = nullptr);

// A window taller than wide counts as portrait; square and wide windows as desktop.
bool fenetrePortrait(const QWidget* ecran);
}
