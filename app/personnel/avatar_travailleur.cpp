/*
 * Draws a blue disc, then covers it with the local photo or, when none can be read, with the
 * initials.
 */
#include "personnel/avatar_travailleur.h"
#include "personnel/regles_personnel.h"
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace zolt::personnel {

QPixmap avatarDepuis(const QString& cheminPhoto, const QString& nom, int diametre)
{
    QPixmap p(diametre, diametre);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath cercle;
    cercle.addEllipse(QRectF(0, 0, diametre, diametre));
    g.fillPath(cercle, QColor(0x00, 0x20, 0x60));
    QImage image;
    const QString chemin = cheminPhoto.trimmed();
    // Empty paths, the text "no" and web addresses go straight to the initials.
    if (!chemin.isEmpty() && chemin != QLatin1String("no") && !chemin.startsWith(QLatin1String("http")) && QFileInfo::exists(chemin)) {
        QImageReader lecteur(chemin);
        // Applies the orientation stored in the photo, which would otherwise appear turned.
        lecteur.setAutoTransform(true);
        image = lecteur.read();
    }
    if (!image.isNull()) {
        g.setClipPath(cercle);
        // Fills the circle and centres the excess: a 400×200 photo at diameter 100 becomes
        // 200×100, drawn from x = -50.
        const QImage carre = image.scaled(diametre, diametre, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        g.drawImage(QPointF((diametre - carre.width()) / 2.0, (diametre - carre.height()) / 2.0), carre);
        return p;
    }
    QFont f = g.font();
    f.setBold(true);
    // Diameter 40 gives 13 pixels; tiny avatars keep 6.
    f.setPixelSize(qMax(6, int(diametre * 0.34)));
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRectF(0, 0, diametre, diametre), Qt::AlignCenter, initiales(nom));
    return p;
}

QPixmap avatarTravailleur(const QVariantMap& t, int diametre)
{
    return avatarDepuis(t.value(QStringLiteral("photo")).toString(), t.value(QStringLiteral("nom")).toString(), diametre);
}
}
