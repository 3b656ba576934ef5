/*
 * Draws a bell with an unread badge and keeps it in step with PushService. The count shown is a
 * copy: actualiser() reads it from the service and asks for a repaint, and paintEvent() works from
 * that copy alone. The copy is renewed at construction and whenever the service signals a change.
 */
#include "notifications/notification_bell.h"
#include "components/navigateur.h"
#include "maj/app_update_service.h"
#include "notifications/notifications_screen.h"
#include "services/push_service.h"
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace zolt {

NotificationBell::NotificationBell(const QColor& couleur, QWidget* parent) : QToolButton(parent), _couleur(couleur)
{
    setObjectName(QStringLiteral("NotificationBell"));
    setFixedSize(40, 40);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // An update announced by the inbox starts the update check, once for the process.
    static const bool majBranchee = [] {
        // The initialiser runs for the first bell only, so several bells do not each start a
        // check. The receiver is the update service, not the bell, so the connection outlives the
        // bell that made it.
        QObject::connect(&PushService::notificateur(), &NotificateurPush::majDemandee, &AppUpdateService::instance(),
                         [] { AppUpdateService::instance().surNotificationMaj(); });
        return true;
    }();
    Q_UNUSED(majBranchee);
    connect(&PushService::notificateur(), &NotificateurPush::nonLusChange, this, &NotificationBell::actualiser);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState etat) {
        if (etat != Qt::ApplicationActive) return;
        PushService::refreshUnread();
        PushService::syncInbox(false);
    });
    connect(this, &QToolButton::clicked, this, &NotificationBell::_ouvrir);
    // Comes after the connections, so a nonLusChange raised here already reaches this bell; the
    // direct actualiser() below covers the case where none is raised.
    PushService::refreshUnread();
    actualiser();
    PushService::syncInbox(false);
}

QString NotificationBell::texteBadge() const
{
    if (_nonLus <= 0) return {};
    return _nonLus > 99 ? QStringLiteral("99+") : QString::number(_nonLus);
}

void NotificationBell::_ouvrir()
{
    auto* nav = navigateurDe(this);
    if (!nav) return;
    auto* ecran = new NotificationsScreen;
    // The count is refreshed when the screen goes away. The notifier is the context because the
    // bell may be destroyed before the screen.
    connect(ecran, &QObject::destroyed, &PushService::notificateur(), [] { PushService::refreshUnread(); });
    nav->push(ecran);
}

void NotificationBell::actualiser()
{
    _nonLus = PushService::unread();
    setAccessibleName(QStringLiteral("Notifications"));
    setAccessibleDescription(QString::number(_nonLus));
    setToolTip(QStringLiteral("Notifications"));
    update();
}

// The base class is not called, so the button's own frame and hover effect are not drawn.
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
    const QString t = texteBadge();
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    // At least 16 wide, which makes a circle with the radius of 8. Longer text grows to the left
    // from a fixed right edge: a text 20 wide gives w = 28 and a left edge at 40 - 28 - 1 = 11.
    const qreal w = qMax<qreal>(16, QFontMetricsF(f).horizontalAdvance(t) + 8);
    const QRectF badge(width() - w - 1, 2, w, 16);
    p.setBrush(QColor(0xd3, 0x2f, 0x2f));
    p.setPen(QPen(Qt::white, 1));
    p.drawRoundedRect(badge, 8, 8);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, t);
}
}
