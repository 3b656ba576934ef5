#include "notifications/notification_bell.h"
#include "services/push_service.h"
#include <QPainter>
#include <QPainterPath>

namespace zolt {

NotificationBell::NotificationBell(const QColor& couleur, QWidget* parent) : QToolButton(parent), _couleur(couleur)
{
    setObjectName(QStringLiteral("NotificationBell"));
    setFixedSize(40, 40);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    actualiser();
}

void NotificationBell::actualiser()
{
    _nonLus = PushService::unread();
    setAccessibleName(QStringLiteral("Notifications"));
    setAccessibleDescription(QString::number(_nonLus));
    setToolTip(_nonLus > 0 ? QStringLiteral("Notifications (%1)").arg(_nonLus) : QStringLiteral("Notifications"));
    update();
}

void NotificationBell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bell: a dome over a flared rim, and its clapper.
    const QRectF r(10, 9, 20, 20);
    QPainterPath cloche;
    cloche.moveTo(r.left() + 2, r.bottom() - 4);
    cloche.cubicTo(r.left() + 5, r.bottom() - 7, r.left() + 4, r.top() + 2, r.center().x(), r.top() + 1);
    cloche.cubicTo(r.right() - 4, r.top() + 2, r.right() - 5, r.bottom() - 7, r.right() - 2, r.bottom() - 4);
    cloche.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(_couleur);
    p.drawPath(cloche);
    p.drawRoundedRect(QRectF(r.left() + 1, r.bottom() - 5, r.width() - 2, 2.5), 1, 1);
    p.drawEllipse(QPointF(r.center().x(), r.bottom() - 1), 2.5, 2.5);
    if (_nonLus <= 0) return;
    const QString t = _nonLus > 99 ? QStringLiteral("99+") : QString::number(_nonLus);
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    const qreal w = qMax<qreal>(16, QFontMetricsF(f).horizontalAdvance(t) + 8);
    const QRectF badge(width() - w - 1, 2, w, 16);
    p.setBrush(QColor(0xd3, 0x2f, 0x2f));
    p.drawRoundedRect(badge, 8, 8);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, t);
}
}
