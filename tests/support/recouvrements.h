#pragma once
// The words and the controls that a floating widget (the import badge) lies over.
#include <QFontMetrics>
#include <algorithm>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>

namespace zolt::test {

inline QRect partVisibleDans(const QWidget* w, const QWidget* racine)
{
    QRect r(w->mapTo(racine, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != racine; p = p->parentWidget()) r &= QRect(p->mapTo(racine, QPoint(0, 0)), p->size());
    return r & racine->rect();
}

// The texts of the labels whose words lie under `flottant`.
inline QStringList textesRecouvertsPar(QWidget* racine, const QWidget* flottant)
{
    QStringList r;
    const QRect zone(flottant->mapTo(racine, QPoint(0, 0)), flottant->size());
    for (QWidget* w : racine->findChildren<QWidget*>()) {
        if (w == flottant || flottant->isAncestorOf(w) || !w->isVisible() || w->isWindow()) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().trimmed().isEmpty()) continue;
            QRect t = l->contentsRect();
            if (!l->wordWrap() && !Qt::mightBeRichText(l->text())) {
                const QFontMetrics fm(l->font());
                t = QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                        QSize(std::min(t.width(), fm.horizontalAdvance(l->text())), std::min(t.height(), fm.height())), t);
            }
            if ((QRect(l->mapTo(racine, t.topLeft()), t.size()) & partVisibleDans(l, racine)).intersects(zone)) r << l->text();
        }
    }
    return r;
}

// The controls (widgets that take the focus and hold no other such widget, a scroll area that only
// scrolls what it holds not counted) lying under `flottant`, by accessible name or object name.
inline QStringList controlesRecouvertsPar(QWidget* racine, const QWidget* flottant)
{
    QStringList r;
    const QRect zone(flottant->mapTo(racine, QPoint(0, 0)), flottant->size());
    for (QWidget* w : racine->findChildren<QWidget*>()) {
        if (w == flottant || flottant->isAncestorOf(w) || !w->isVisible() || w->isWindow()) continue;
        if (w->focusPolicy() == Qt::NoFocus || w->inherits("QScrollArea")) continue;
        const auto enfants = w->findChildren<QWidget*>();
        if (std::any_of(enfants.begin(), enfants.end(), [](const QWidget* e) { return e->focusPolicy() != Qt::NoFocus && e->isVisible(); })) continue;
        if (partVisibleDans(w, racine).intersects(zone)) r << (w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName());
    }
    return r;
}
}
