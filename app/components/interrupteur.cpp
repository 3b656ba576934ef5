/*
 * Draws an on/off button by hand and animates its thumb. The checked state is held by
 * QAbstractButton, while _position holds where the thumb is drawn, so the two differ during a
 * slide. A click goes through nextCheckState, which starts the animation; its ticks write
 * _position and ask for a repaint.
 */
#include "components/interrupteur.h"
#include <QPainter>
#include <QVariantAnimation>

namespace zolt {

namespace {
const QColor pisteAllumee{0x2e, 0x7d, 0x32};
const QColor pisteEteinte{0xb0, 0xbe, 0xc5};
constexpr int largeurPiste = 40;
constexpr int hauteurPiste = 22;
}

Interrupteur::Interrupteur(QWidget* parent) : QAbstractButton(parent), _glissement(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _glissement->setDuration(120);
    connect(_glissement, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _position = v.toReal();
        update();
    });
}

QSize Interrupteur::sizeHint() const { return QSize(largeurPiste + 4, hauteurPiste + 4); }

bool Interrupteur::hitButton(const QPoint& pos) const { return rect().contains(pos); }

// A position set from the program shows at once; only the user's click slides.
void Interrupteur::checkStateSet()
{
    QAbstractButton::checkStateSet();
    // A slide still running would overwrite the position set below at its next tick.
    _glissement->stop();
    _position = isChecked() ? 1 : 0;
    update();
}

void Interrupteur::nextCheckState()
{
    // The base class flips the state first, so isChecked() below already gives the new one.
    QAbstractButton::nextCheckState();
    glisserVers(isChecked());
}

void Interrupteur::glisserVers(bool on)
{
    _glissement->stop();
    // Starting from the drawn position lets a click in mid-slide turn back without a jump.
    _glissement->setStartValue(_position);
    _glissement->setEndValue(on ? 1.0 : 0.0);
    _glissement->start();
}

void Interrupteur::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF piste(QPointF((width() - largeurPiste) / 2.0, (height() - hauteurPiste) / 2.0), QSizeF(largeurPiste, hauteurPiste));
    QColor couleur = isChecked() ? pisteAllumee : pisteEteinte;
    if (!isEnabled()) couleur.setAlpha(110);
    p.setPen(Qt::NoPen);
    p.setBrush(couleur);
    p.drawRoundedRect(piste, hauteurPiste / 2.0, hauteurPiste / 2.0);
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(piste.adjusted(-1.5, -1.5, 1.5, 1.5), hauteurPiste / 2.0 + 1.5, hauteurPiste / 2.0 + 1.5);
    }
    const qreal diametre = hauteurPiste - 6;
    // The thumb keeps 3 pixels from the track's edges: with a diameter of 16 it travels 18 pixels,
    // so its left edge goes from 3 to 21.
    const qreal x = piste.left() + 3 + _position * (largeurPiste - 6 - diametre);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(0xf5, 0xf5, 0xf5));
    p.drawEllipse(QRectF(x, piste.top() + 3, diametre, diametre));
}
}
