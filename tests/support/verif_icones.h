#pragma once
// Checks that a screen draws its icons from the icon font: no text symbol left standing for an
// icon, and every named icon painting its own shape (not nothing, not the font's empty box).
#include "components/icone.h"
#include <QAbstractButton>
#include <QAction>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTabBar>
#include <QWidget>

namespace zolt::test {

namespace detail {
// A character drawn as a picture: emoji, dingbats, arrows, geometric shapes, technical signs.
// Typography (« » — … ·) and the few signs that read as words (© ° × ≤ ≠ →) are text.
inline bool estGlyphe(char32_t c)
{
    if (c == U'©' || c == U'®' || c == U'°' || c == U'×' || c == U'≤' || c == U'≠' || c == U'→') return false;
    if (c >= 0x2190 && c <= 0x2BFF) return true;   // arrows, technical, shapes, dingbats
    if (c >= 0x1F000) return true;                 // emoji
    if (c >= 0x2100 && c <= 0x214F) return true;   // letter-like signs (ℹ)
    const QChar::Category cat = QChar::category(c);
    return c > 0x7F && (cat == QChar::Symbol_Other || cat == QChar::Symbol_Math);
}

inline bool contientGlyphe(const QString& texte)
{
    for (const char32_t c : texte.toUcs4())
        if (estGlyphe(c)) return true;
    return false;
}

inline int pixelsPeints(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 64;
    return n;
}

inline QImage rendu(const QIcon& icone, int cote)
{
    QImage img(cote, cote, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    icone.paint(&p, img.rect());
    return img;
}

// What the icon font draws for a character it lacks, at that size.
inline QImage caseVide(int cote)
{
    QImage img(cote, cote, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(cote);
    f.setStyleStrategy(QFont::NoFontMerging);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("\u4e2d"));
    return img;
}

inline QString defautIcone(const QString& nom, const QIcon& icone)
{
    if (!iconeConnue(nom)) return nom + QStringLiteral(" : inconnue");
    const QImage img = rendu(icone, 32);
    if (pixelsPeints(img) < 12) return nom + QStringLiteral(" : rien de peint");
    if (img == caseVide(32)) return nom + QStringLiteral(" : case vide");
    return {};
}
}

// The texts of the tree (labels, buttons, tabs, list rows, actions) that still hold a symbol.
inline QStringList glyphesRestants(QWidget* racine)
{
    QStringList r;
    auto verifier = [&r](const QObject* o, const QString& texte) {
        if (detail::contientGlyphe(texte)) r << o->objectName() + QStringLiteral(" : ") + texte;
    };
    QList<QWidget*> widgets = racine->findChildren<QWidget*>();
    widgets.prepend(racine);
    for (QWidget* w : widgets) {
        if (auto* l = qobject_cast<QLabel*>(w)) verifier(l, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) verifier(b, b->text());
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) verifier(t, t->tabText(i));
        if (auto* liste = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < liste->count(); ++i) verifier(liste, liste->item(i)->text());
        for (QAction* a : w->actions()) verifier(a, a->text());
    }
    return r;
}

// The named icons of the tree (buttons, icon labels, list rows) that the font does not draw;
// also how many named icons were seen, so that a check over an empty tree does not pass.
struct BilanIcones {
    int vues = 0;
    QStringList defauts;
};

inline BilanIcones bilanIcones(QWidget* racine)
{
    BilanIcones b;
    QList<QWidget*> widgets = racine->findChildren<QWidget*>();
    widgets.prepend(racine);
    for (QWidget* w : widgets) {
        const QString nom = w->property("icone").toString();
        if (!nom.isEmpty()) {
            ++b.vues;
            const QString d = detail::defautIcone(nom, icone(nom));
            if (!d.isEmpty()) b.defauts << w->objectName() + QStringLiteral(" ") + d;
            // What the widget itself holds must paint too (an icon label's picture, a button's icon).
            if (auto* l = qobject_cast<QLabel*>(w); l && detail::pixelsPeints(l->pixmap().toImage()) < 12)
                b.defauts << w->objectName() + QStringLiteral(" ") + nom + QStringLiteral(" : étiquette vide");
            if (auto* bt = qobject_cast<QAbstractButton*>(w); bt && detail::pixelsPeints(detail::rendu(bt->icon(), 32)) < 12)
                b.defauts << w->objectName() + QStringLiteral(" ") + nom + QStringLiteral(" : bouton sans icône");
        }
        if (auto* liste = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < liste->count(); ++i) {
                const QString n = liste->item(i)->data(roleIcone).toString();
                if (n.isEmpty()) continue;
                ++b.vues;
                const QString d = detail::defautIcone(n, liste->item(i)->icon());
                if (!d.isEmpty()) b.defauts << liste->objectName() + QStringLiteral(" ") + d;
            }
    }
    return b;
}
}
