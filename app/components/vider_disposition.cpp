/*
 * Empties a layout depth first, leaving its widgets to be deleted by the event loop.
 */
#include "components/vider_disposition.h"
#include <QLayout>
#include <QWidget>

namespace zolt {

void retirerPlusTard(QWidget* w)
{
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

void viderDisposition(QLayout* disposition)
{
    if (!disposition) return;
    while (QLayoutItem* item = disposition->takeAt(0)) {
        retirerPlusTard(item->widget());
        if (QLayout* sous = item->layout()) viderDisposition(sous);
        // Frees a nested layout too, as it is its own item; a widget outlives its item.
        delete item;
    }
}
}
