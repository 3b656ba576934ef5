#include "components/accessibilite.h"
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace zolt {

namespace {

class DefilementAccessible : public QAccessibleWidget {
public:
    explicit DefilementAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}

    int childCount() const override { return int(enfants().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QWidgetList e = enfants();
        return index >= 0 && index < e.size() ? QAccessible::queryAccessibleInterface(e.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* enfant) const override
    {
        if (!enfant || !enfant->object()) return -1;
        return int(enfants().indexOf(qobject_cast<QWidget*>(enfant->object())));
    }

private:
    QAbstractScrollArea* zone() const { return qobject_cast<QAbstractScrollArea*>(object()); }

    // What Qt lists for a scroll area: its viewport, the containers of the scroll bars shown and
    // the corner widget shown.
    QWidgetList enfants() const
    {
        QWidgetList r;
        QAbstractScrollArea* z = zone();
        if (!z) return r;
        if (QWidget* v = z->viewport()) r.append(v);
        for (QScrollBar* b : {z->horizontalScrollBar(), z->verticalScrollBar()})
            if (b && b->isVisible() && b->parentWidget()) r.append(b->parentWidget());
        if (QWidget* coin = z->cornerWidget(); coin && coin->isVisible()) r.append(coin);
        return r;
    }
};

// Asked for each class of an object from its own up to QObject: it answers only for the two
// names Qt would answer with its unchecked interface, so that a text field, a table or a list
// keeps Qt's own.
QAccessibleInterface* fabrique(const QString& classe, QObject* objet)
{
    if (classe != QLatin1String("QScrollArea") && classe != QLatin1String("QAbstractScrollArea")) return nullptr;
    auto* zone = qobject_cast<QAbstractScrollArea*>(objet);
    return zone ? new DefilementAccessible(zone) : nullptr;
}
}

void installerAccessibilite()
{
    static bool fait = false;
    if (fait) return;
    fait = true;
    QAccessible::installFactory(fabrique);
}
}
