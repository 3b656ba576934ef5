/*
 * Paints a bordered chip on top of a plain QLabel. The constructor reserves margins so that the
 * label's own text starts after the icon, and the painting places the icon in that reserved room.
 */
#include "salle_sport/puce_echeance.h"
#include "components/icone.h"
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace zolt::salle {

namespace {
constexpr int tailleIcone = 14;
constexpr int ecart = 3;
constexpr int bordure = 6;
}

PuceEcheance::PuceEcheance(const QString& texte, const QString& icone, const QColor& couleur, QWidget* parent)
    : QLabel(texte, parent), _icone(pixmapIcone(icone, tailleIcone, couleur)), _couleur(couleur)
{
    setObjectName(QStringLiteral("puceEcheance"));
    setProperty("icone", icone);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, couleur);
    setPalette(p);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The words start after the icon; the border's line and its rounded ends keep their room.
    setContentsMargins(1 + bordure + tailleIcone + ecart, 2, 1 + bordure, 2);
    setMinimumHeight(tailleIcone + 4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRect PuceEcheance::rectTexte() const
{
    const QSize t = fontMetrics().size(Qt::TextSingleLine, text());
    return QStyle::alignedRect(layoutDirection(), alignment(), t, contentsRect());
}

QRect PuceEcheance::rectIcone() const
{
    // The left margin is 1 + 6 + 14 + 3 = 24, so the icon starts at 24 - 3 - 14 = 7, just past the
    // border's line and its inner gap.
    const QRect c = contentsRect();
    return {c.left() - ecart - tailleIcone, c.top() + (c.height() - tailleIcone) / 2, tailleIcone, tailleIcone};
}

// The inner block ends the painter before QLabel paints the words: a widget takes only one active
// painter at a time.
void PuceEcheance::paintEvent(QPaintEvent* e)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(_couleur, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.drawPixmap(rectIcone(), _icone);
    }
    QLabel::paintEvent(e);
}
}
