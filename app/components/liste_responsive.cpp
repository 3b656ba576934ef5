/*
 * Places one child view by hand, without a layout: the constructor and each resize give it the
 * rectangle that placePour computes, and the size hints come straight from the view.
 */
#include "components/liste_responsive.h"
#include <QResizeEvent>

namespace zolt {

ListeResponsive::ListeResponsive(QWidget* vue, QWidget* parent) : QWidget(parent), _vue(vue)
{
    setObjectName(QStringLiteral("ListeResponsive"));
    _vue->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _vue->setGeometry(placePour(size()));
}

QSize ListeResponsive::sizeHint() const { return _vue->sizeHint(); }

QSize ListeResponsive::minimumSizeHint() const { return _vue->minimumSizeHint(); }

QRect ListeResponsive::placePour(const QSize& disponible)
{
    if (disponible.width() <= largeurMax) return QRect(QPoint(0, 0), disponible);
    // A width of 1000 puts the column at x = 120.
    return QRect((disponible.width() - largeurMax) / 2, 0, largeurMax, disponible.height());
}

void ListeResponsive::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _vue->setGeometry(placePour(e->size()));
}
}
