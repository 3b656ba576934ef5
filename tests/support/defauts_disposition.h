#pragma once
// What is wrong with the layout of a shown window, as its user would see it: a control lying
// outside the part of the screen its parent shows, a field squeezed below its own height, a text
// cut. Screens' tests call it on their window at each width they are made for.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>
#include "verif_icones.h"

namespace zolt::test::disposition {

// Parts that Qt draws inside its own compound controls (scroll bar holders, a field's buttons).
inline bool interneQt(const QWidget* w, const QWidget* racine)
{
    for (; w && w != racine; w = w->parentWidget()) {
        if (w->objectName().startsWith(QLatin1String("qt_"))) return true;
        const QWidget* p = w->parentWidget();
        if (qobject_cast<const QLineEdit*>(p) || qobject_cast<const QComboBox*>(p)) return true;
    }
    return false;
}

// The content of a scroll area may be larger than the part shown: that is what scrolling is for.
inline bool contenuDefilant(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    const auto* zone = p ? qobject_cast<const QAbstractScrollArea*>(p->parentWidget()) : nullptr;
    return zone && zone->viewport() == p;
}

inline QString nom(const QWidget* w)
{
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) n += '#' + w->objectName();
    if (auto* l = qobject_cast<const QLabel*>(w)) n += " « " + l->text().left(40) + " »";
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) n += " « " + b->text().left(40) + " »";
    return n;
}

inline QString texteRect(const QRect& r) { return QStringLiteral("(%1,%2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// What is wrong with the layout of what `racine` shows.
inline QStringList defautsDeDisposition(QWidget* racine)
{
    QStringList defauts;
    for (QWidget* w : racine->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || interneQt(w, racine)) continue;
        QWidget* p = w->parentWidget();
        if (!contenuDefilant(w) && !p->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
            defauts << nom(w) + " dépasse de " + nom(p) + " " + texteRect(w->geometry()) + " dans " + texteRect(p->rect());
        const bool controle = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w);
        if (controle && w->height() + 2 < w->minimumSizeHint().height())
            defauts << nom(w) + QStringLiteral(" écrasé à %1 px (il en faut %2)").arg(w->height()).arg(w->minimumSizeHint().height());
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && l->pixmap().isNull()) {
            if (l->wordWrap() && l->heightForWidth(l->width()) > l->height() + 2)
                defauts << nom(w) + QStringLiteral(" coupé : %1 px de haut pour %2").arg(l->height()).arg(l->heightForWidth(l->width()));
            else if (!l->wordWrap() && l->sizeHint().width() > l->width() + 2)
                defauts << nom(w) + QStringLiteral(" coupé : %1 px de large pour %2").arg(l->width()).arg(l->sizeHint().width());
        }
    }
    return defauts;
}

// Everything wrong with what a window or one of its dialogs shows: the faults above, a named
// icon that paints nothing, a form that scrolls sideways, a dialog wider than the window. The
// picture goes to ZOLT_CAPTURES as <image>.png when that variable is set.
inline QStringList defautsVus(QWidget* vu, const QWidget* fenetre, const QString& image)
{
    const QString dossier = qEnvironmentVariable("ZOLT_CAPTURES");
    if (!dossier.isEmpty()) {
        QDir().mkpath(dossier);
        vu->grab().save(dossier + '/' + image + QStringLiteral(".png"));
    }
    QStringList defauts = defautsDeDisposition(vu) + bilanIcones(vu).defauts;
    for (auto* zone : vu->findChildren<QScrollArea*>())
        if (zone->isVisible() && zone->horizontalScrollBar()->isVisible()) defauts << nom(zone) + QStringLiteral(" défile de côté");
    if (vu->isWindow() && vu != fenetre && vu->width() > fenetre->width())
        defauts << nom(vu) + QStringLiteral(" plus large que la fenêtre (%1 px pour %2)").arg(vu->width()).arg(fenetre->width());
    return defauts;
}
}
