/*
 * Paints the logo tile in code, builds a two-line page footer, and tells whether a screen's window
 * is taller than wide. The three are independent and share no state.
 */
#include "components/logo.h"
#include "plateforme/horloge.h"
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zolt {

Logo::Logo(int taille, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("logo"));
    // The word is painted, not held in a label, so a screen reader needs it here.
    setAccessibleName(QStringLiteral("ZOLT"));
    setFixedSize(taille, taille);
}

void Logo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect().adjusted(2, 2, -2, -2);
    QPainterPath chemin;
    chemin.addRoundedRect(r, r.width() * 0.22, r.height() * 0.22);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x15, 0x65, 0xc0));
    g.setColorAt(1, QColor(0x00, 0x96, 0x88));
    p.fillPath(chemin, g);
    QFont f = font();
    f.setBold(true);
    // The text follows the tile's size: 100 pixels leave 96 inside the inset, and 28.8 is cut to
    // 28.
    f.setPixelSize(int(r.height() * 0.3));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("ZOLT"));
}

QWidget* creerPiedDePage(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("piedDePage"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 12);
    // The year is read once, when the footer is built.
    auto* ligne1 = new QLabel(QStringLiteral("© ZOLT, gestion commerciale multi-devises — %1").arg(Horloge::maintenant().date().year()), w);
    auto* ligne2 = new QLabel(QStringLiteral("Tous droits réservés."), w);
    for (auto* lab : {ligne1, ligne2}) {
        lab->setAlignment(Qt::AlignCenter);
        QFont f = lab->font();
        f.setPointSizeF(f.pointSizeF() * 0.8);
        lab->setFont(f);
        l->addWidget(lab);
    }
    return w;
}

bool fenetrePortrait(const QWidget* ecran)
{
    const QWidget* f = ecran ? ecran->window() : nullptr;
    // A null screen or a square window counts as not portrait.
    return f && f->height() > f->width();
}
}
