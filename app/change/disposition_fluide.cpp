/*
 * Wraps items into lines through one routine, disposer, that either measures or places.
 * heightForWidth and setGeometry both go through it, so the height announced for a width matches
 * the lines then laid out. Items belong to the layout from addItem until takeAt hands them back,
 * and the destructor deletes those left.
 */
#include "change/disposition_fluide.h"
#include <QWidget>

namespace zolt {

DispositionFluide::DispositionFluide(QWidget* parent, int ecart) : QLayout(parent), _ecart(ecart) { setContentsMargins(0, 0, 0, 0); }

DispositionFluide::~DispositionFluide()
{
    while (QLayoutItem* i = takeAt(0)) delete i;
}

void DispositionFluide::addItem(QLayoutItem* item) { _elements.append(item); }

QLayoutItem* DispositionFluide::takeAt(int index)
{
    if (index < 0 || index >= _elements.size()) return nullptr;
    return _elements.takeAt(index);
}

QSize DispositionFluide::minimumSize() const
{
    QSize s;
    for (const QLayoutItem* i : _elements) s = s.expandedTo(i->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void DispositionFluide::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    disposer(rect, true);
}

int DispositionFluide::disposer(const QRect& rect, bool placer) const
{
    const QRect zone = rect.marginsRemoved(contentsMargins());
    int x = zone.x(), y = zone.y(), hauteurLigne = 0;
    for (QLayoutItem* i : _elements) {
        if (i->widget() && i->widget()->isHidden()) continue;
        const QSize t = i->sizeHint();
        // The first item of a line stays there even when too wide, so no empty line appears.
        // right() is the last pixel inside, hence the + 1: with a width of 300 and a gap of 8, two
        // items of 146 end exactly at 300 and share the line.
        if (x > zone.x() && x + t.width() > zone.right() + 1) {
            x = zone.x();
            y += hauteurLigne + _ecart;
            hauteurLigne = 0;
        }
        if (placer) i->setGeometry(QRect(QPoint(x, y), t));
        x += t.width() + _ecart;
        hauteurLigne = qMax(hauteurLigne, t.height());
    }
    return y + hauteurLigne - rect.y() + contentsMargins().bottom();
}
}
