#pragma once
// Driving screens as a user does: the program's window with its root navigator, widgets found
// by name, typing, clicks, choices, menus and list rows.
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/navigateur.h"
#include "fixture.h"
#include "services/push_service.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <type_traits>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zolt::test {

// What a screen reader hears a widget called: its accessible interface's name.
inline QString nomEntendu(QWidget* w)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

// The program's one window: a navigator filling it, sized as a desktop (or portrait) window.
struct Fenetre {
    std::unique_ptr<QWidget> fenetre;
    Navigateur* nav = nullptr;

    explicit Fenetre(int largeur = 1200, int hauteur = 800)
    {
        fenetre = std::make_unique<QWidget>();
        fenetre->resize(largeur, hauteur);
        nav = new Navigateur(fenetre.get());
        nav->setGeometry(0, 0, largeur, hauteur);
        Navigateur::setRacine(nav);
        fenetre->show();
    }
    ~Fenetre()
    {
        Navigateur::setRacine(nullptr);
        fenetre.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString route() const { return nav->nomCourant(); }
    QWidget* courant() const { return nav->courant(); }
    QStringList messages() const { return BarreMessage::textesVisibles(fenetre.get()); }
    bool aAffiche(const QString& texte) const { return messages().contains(texte); }
    // The sheet or overlay of that name laid over the window, when shown.
    template <typename T = QWidget>
    T* superpose(const QString& nom) const
    {
        for (auto* w : fenetre->findChildren<T*>(nom))
            if (w->isVisible()) return w;
        return nullptr;
    }
};

template <typename T = QWidget>
T* trouver(QWidget* dans, const QString& nom)
{
    return dans ? dans->findChild<T*>(nom) : nullptr;
}

// A widget of that name that was not hidden on purpose (a new one is shown on the next turn).
template <typename T = QWidget>
T* trouverAffiche(QWidget* dans, const QString& nom)
{
    if (!dans) return nullptr;
    for (T* w : dans->findChildren<T*>(nom))
        if (!(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))) return w;
    return nullptr;
}

// What a screen draws once its data is in: a list's card or row, a label filled after a load. A
// list builds its rows as it is shown, placed and scrolled, on later turns of the event loop than
// the one that hands it its rows, so a case that reads them waits for them, never for the
// screen's data alone. Runs the event loop until a widget of that name under `dans` is drawn (shown,
// in a shown window; not hidden on purpose, in a screen built alone) and passes `rempli`; returns
// it, or nullptr when the time is up.
template <typename T = QWidget>
T* attendreDessine(QWidget* dans, const QString& nom, const std::type_identity_t<std::function<bool(T*)>>& rempli = {}, int ms = 20000)
{
    const QPointer<QWidget> zone(dans);
    T* trouve = nullptr;
    attendreEnBoucle([&] {
        trouve = nullptr;
        if (!zone) return false;
        const bool fenetreAffichee = zone->window()->isVisible();
        for (T* w : zone->findChildren<T*>(nom)) {
            const bool dessine = fenetreAffichee ? w->isVisible() : !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
            if (dessine && (!rempli || rempli(w))) {
                trouve = w;
                return true;
            }
        }
        return false;
    }, ms);
    return trouve;
}

// The first row a list of rows drew in the view it shows (a card, or a row's cells), when it has rows.
inline QWidget* attendreLigneDessinee(ListeAdaptative* liste, int ms = 20000)
{
    return attendreDessine(liste, {}, [liste](QWidget* w) {
        const bool table = liste->enTable();
        const QWidget* contenu = w->parentWidget();
        return liste->lignesConstruites(table) > 0 && contenu && contenu->objectName() == (table ? "table" : "cartes")
               && w->objectName() != QLatin1String("entete");
    }, ms);
}

// A widget anywhere among the top-level windows (dialogs included).
template <typename T = QWidget>
T* trouverPartout(const QString& nom)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == nom) {
            if (auto* t = qobject_cast<T*>(w)) return t;
        }
        if (auto* t = w->findChild<T*>(nom)) return t;
    }
    return nullptr;
}

// A dialog open now (dialogs are top-level windows).
template <typename T = QWidget>
T* dialogue(const QString& nom)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == nom && w->isVisible())
            if (auto* t = qobject_cast<T*>(w)) return t;
    return nullptr;
}

inline void saisir(QWidget* dans, const QString& nom, const QString& texte)
{
    auto* e = trouver<QLineEdit>(dans, nom);
    ASSERT_NE(e, nullptr) << nom.toStdString();
    e->clear();
    // Key simulation knows only ASCII; other text is inserted as typed text is.
    bool ascii = true;
    for (const QChar c : texte) ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(e, texte);
    else
        e->insert(texte);
}

inline void cliquer(QWidget* dans, const QString& nom)
{
    auto* b = trouver<QAbstractButton>(dans, nom);
    ASSERT_NE(b, nullptr) << nom.toStdString();
    // A widget just added to a shown screen appears on the next turn of the event loop. A button
    // of a screen that is not shown (built alone by its test) is clicked as it stands.
    if (b->window()->isVisible()) {
        for (int i = 0; i < 100 && !b->isVisible(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(b->isVisible()) << nom.toStdString();
    }
    ASSERT_TRUE(b->isEnabled()) << nom.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

inline void choisir(QWidget* dans, const QString& nom, const QString& texte)
{
    auto* c = trouver<QComboBox>(dans, nom);
    ASSERT_NE(c, nullptr) << nom.toStdString();
    const int i = c->findText(texte);
    ASSERT_GE(i, 0) << texte.toStdString();
    c->setCurrentIndex(i);
}

// The icon shown with a widget: its own (a button, an icon label) or that of the row that leads
// it with an icon; empty when it has none.
inline QString iconeDe(const QWidget* w)
{
    if (!w) return {};
    const QString propre = w->property("icone").toString();
    if (!propre.isEmpty() || !w->parentWidget()) return propre;
    const auto* symbole = w->parentWidget()->findChild<QWidget*>(QStringLiteral("icone"), Qt::FindDirectChildrenOnly);
    return symbole && symbole != w ? symbole->property("icone").toString() : QString();
}

// Triggers the entry of a tool button's menu (a menu cannot be driven by clicks offscreen).
inline void entreeMenu(QWidget* dans, const QString& bouton, const QString& action)
{
    auto* b = trouver<QToolButton>(dans, bouton);
    ASSERT_NE(b, nullptr) << bouton.toStdString();
    ASSERT_TRUE(b->isVisible()) << bouton.toStdString();
    ASSERT_NE(b->menu(), nullptr);
    QAction* a = b->menu()->findChild<QAction*>(action);
    ASSERT_NE(a, nullptr) << action.toStdString();
    a->trigger();
}

inline bool aEntreeMenu(QWidget* dans, const QString& bouton, const QString& action)
{
    auto* b = trouver<QToolButton>(dans, bouton);
    return b && b->menu() && b->menu()->findChild<QAction*>(action);
}

// Taps the row of a sheet's list whose text contains the words.
inline void toucherLigne(QListWidget* liste, const QString& mots)
{
    ASSERT_NE(liste, nullptr);
    QCoreApplication::processEvents();
    for (int i = 0; i < liste->count(); ++i) {
        if (liste->item(i)->text().contains(mots)) {
            liste->scrollToItem(liste->item(i));
            const QRect r = liste->visualItemRect(liste->item(i));
            ASSERT_FALSE(r.isEmpty()) << mots.toStdString();
            QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
    }
    FAIL() << "ligne absente : " << mots.toStdString();
}
}
