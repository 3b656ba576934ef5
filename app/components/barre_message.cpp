/*
 * Shows short messages stacked at the bottom of a window and takes them away after a delay. Each
 * bar is a direct child of the window, and no separate list is kept: visibles finds the bars among
 * the window's children and sorts them by rank. placer lays the stack out again from that list
 * whenever a bar appears, a bar leaves or the window is resized.
 */
#include "components/barre_message.h"
#include "components/annonce.h"
#include "plateforme/journal.h"
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace zolt {

QColor BarreMessage::vert() { return QColor(0x2e, 0x7d, 0x32); }
QColor BarreMessage::rouge() { return QColor(0xc6, 0x28, 0x28); }
QColor BarreMessage::orange() { return QColor(0xef, 0x6c, 0x00); }
QColor BarreMessage::neutre() { return QColor(0x32, 0x32, 0x32); }

namespace {
// Shared by all windows and incremented before use, so the first bar has rank 1 and a later bar
// always ranks higher.
quint64 prochainRang = 0;
}

BarreMessage::BarreMessage(QWidget* fenetre, const QString& texte, const QColor& fond)
    : QLabel(texte, fenetre), _fond(fond), _rang(++prochainRang)
{
    setObjectName(QStringLiteral("BarreMessage"));
    setAccessibleName(texte);
    // A screen reader speaks it as it shows, the keyboard staying in the field that was refused.
    rendreAnnonce(this);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setMargin(12);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("QLabel#BarreMessage{background:%1;color:white;border-radius:8px;}").arg(fond.name()));
    // The bar watches its window for resizes; see eventFilter.
    fenetre->installEventFilter(this);
}

BarreMessage* BarreMessage::afficher(QWidget* ecran, const QString& texte, const QColor& fond, int dureeMs)
{
    journal(QStringLiteral("💬 ") + texte);
    if (!ecran) return nullptr;
    QWidget* fenetre = ecran->window();
    auto* barre = new BarreMessage(fenetre, texte, fond);
    barre->show();
    barre->raise();
    // Comes after show(), because placer sees only visible bars and would leave this one out.
    placer(fenetre);
    QPointer<BarreMessage> garde(barre);
    // The bar is the timer's context: if it is destroyed first, with its window for instance, the
    // timer never fires.
    QTimer::singleShot(dureeMs, barre, [garde] {
        if (garde) retirer(garde);
    });
    return barre;
}

void BarreMessage::retirer(BarreMessage* barre)
{
    // A bar already taken away stays hidden until its deletion, so the timer firing after an early
    // call does nothing.
    if (!barre || barre->isHidden()) return;
    QWidget* f = barre->parentWidget();
    barre->hide();
    barre->deleteLater();
    // Placed on the next turn of the event loop, with the window as context so that nothing runs
    // if it is gone. The hidden bar no longer counts, and the others close the gap.
    if (f) QTimer::singleShot(0, f, [f] { placer(f); });
}

QList<BarreMessage*> BarreMessage::visibles(const QWidget* dansFenetre)
{
    QList<BarreMessage*> r;
    if (!dansFenetre) return r;
    for (auto* b : dansFenetre->window()->findChildren<BarreMessage*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->isVisible()) r.append(b);
    std::sort(r.begin(), r.end(), [](const BarreMessage* a, const BarreMessage* b) { return a->_rang < b->_rang; });
    return r;
}

QStringList BarreMessage::textesVisibles(const QWidget* dansFenetre)
{
    QStringList t;
    for (auto* b : visibles(dansFenetre)) t.append(b->text());
    return t;
}

// Works upwards from the newest bar, 16 pixels above the bottom edge, with 8 pixels between bars.
// In an 800 by 600 window the width is 560 and x is 120; a newest bar 40 high sits at y = 584 - 40
// = 544, and the next one up ends at 536.
void BarreMessage::placer(QWidget* fenetre)
{
    const int largeur = qMin(560, fenetre->width() - 32);
    int bas = fenetre->height() - 16;
    const auto barres = visibles(fenetre);
    for (auto it = barres.crbegin(); it != barres.crend(); ++it) {
        BarreMessage* b = *it;
        // The width is fixed first, since the wrapped text's height depends on it. The floor of
        // 120 keeps a very narrow window from giving a tiny or negative width.
        b->setFixedWidth(qMax(120, largeur));
        const int h = b->heightForWidth(b->width());
        b->setFixedHeight(qMax(40, h));
        b->move((fenetre->width() - b->width()) / 2, bas - b->height());
        bas -= b->height() + 8;
        b->raise();
    }
}

bool BarreMessage::eventFilter(QObject* o, QEvent* e)
{
    // With several bars, each one's filter places the whole stack again; the result is the same
    // each time. The event is then passed on, so the window still handles its own resize.
    if (o == parentWidget() && e->type() == QEvent::Resize) placer(parentWidget());
    return QLabel::eventFilter(o, e);
}
}
