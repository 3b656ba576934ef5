/*
 * Paints an open arc that a timer turns by 30 degrees every 80 ms, the timer running only while
 * the widget is shown.
 */
#include "synchronisation/roue_attente.h"
#include <QPainter>

namespace zolt {

RoueAttente::RoueAttente(int taille, const QColor& couleur, QWidget* parent) : QWidget(parent), _couleur(couleur)
{
    setFixedSize(taille, taille);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _tour.setInterval(80);
    connect(&_tour, &QTimer::timeout, this, [this] {
        _angle = (_angle + 30) % 360;
        update();
    });
}

void RoueAttente::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal trait = std::max(1.5, width() / 8.0);
    p.setPen(QPen(_couleur, trait, Qt::SolidLine, Qt::RoundCap));
    // The stroke spreads half its width on each side of its path, so the inset keeps it inside: 40
    // px gives a pen of 5 and a box of 30.
    const QRectF r = QRectF(rect()).adjusted(trait, trait, -trait, -trait);
    // Qt counts angles in sixteenths of a degree, counter-clockwise.
    p.drawArc(r, -_angle * 16, 270 * 16);
}

void RoueAttente::showEvent(QShowEvent*) { _tour.start(); }
void RoueAttente::hideEvent(QHideEvent*) { _tour.stop(); }
}
