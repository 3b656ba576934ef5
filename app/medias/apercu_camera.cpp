/*
 * Paints the latest camera picture on black, with a dimmed layer and a clear guide square on top
 * in Couvrir mode. montrer stores the picture and requests a repaint; paintEvent then works out
 * the whole drawing from the current size, so a resize needs no extra state. The optional hint is
 * a child label that resizeEvent places.
 */
#include "medias/apercu_camera.h"
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace zolt {

ApercuCamera::ApercuCamera(Remplissage remplissage, const QString& indice, QWidget* parent) : QWidget(parent), _remplissage(remplissage)
{
    setObjectName(QStringLiteral("apercuCamera"));
    setAccessibleName(QStringLiteral("Caméra"));
    // Qt no longer erases the background, so paintEvent must fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
    if (!indice.isEmpty()) {
        _indice = new QLabel(indice, this);
        _indice->setObjectName(QStringLiteral("indiceCadre"));
        _indice->setAlignment(Qt::AlignCenter);
        _indice->setStyleSheet(QStringLiteral("color:white;font-size:15px;font-weight:500;background:transparent;"));
        auto* ombre = new QGraphicsDropShadowEffect(_indice);
        ombre->setColor(QColor(0, 0, 0, 160));
        ombre->setBlurRadius(8);
        ombre->setOffset(0, 1);
        _indice->setGraphicsEffect(ombre);
    }
}

void ApercuCamera::montrer(const QImage& image)
{
    _image = image;
    update();
}

QRect ApercuCamera::cadre() const
{
    if (_remplissage != Remplissage::Couvrir) return {};
    // In an area of 640 x 480 the square starts at (195, 115).
    return {(width() - coteCadre) / 2, (height() - coteCadre) / 2, coteCadre, coteCadre};
}

void ApercuCamera::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (!_indice) return;
    const QSize t = _indice->sizeHint();
    // 40 above the lower edge, centred.
    _indice->setGeometry((width() - t.width()) / 2, height() - 40 - t.height(), t.width(), t.height());
}

void ApercuCamera::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!_image.isNull()) {
        // A 1280 x 720 picture in a 400 x 400 area becomes 711 x 400 when covering, its sides cut
        // off, and 400 x 225 when fitted.
        QSize taille = _image.size().scaled(size(), _remplissage == Remplissage::Couvrir ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        const QRect cible(QPoint((width() - taille.width()) / 2, (height() - taille.height()) / 2), taille);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(cible, _image);
    }
    const QRect c = cadre();
    if (c.isEmpty()) return;
    // Dimmed everywhere but the square: above and below across the whole width, beside it two
    // blocks of the square's height sharing what is left of the width.
    const QColor voile(0, 0, 0, 128);
    p.fillRect(QRect(0, 0, width(), c.top()), voile);
    // QRect's bottom() and right() are the last pixel inside, hence the + 1 and - 1.
    p.fillRect(QRect(0, c.bottom() + 1, width(), height() - c.bottom() - 1), voile);
    p.fillRect(QRect(0, c.top(), c.left(), c.height()), voile);
    p.fillRect(QRect(c.right() + 1, c.top(), width() - c.right() - 1, c.height()), voile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen's width of 3, so the outline stays inside the square.
    p.drawRoundedRect(QRectF(c).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
}
}
