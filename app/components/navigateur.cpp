#include "components/navigateur.h"
#include "components/annonce.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTextDocumentFragment>

namespace zolt {
namespace {
QPointer<Navigateur> navigateurRacine;

// The title a screen shows in its bar: the first label named "titre…" that says something.
QString titreDe(const QWidget* ecran)
{
    for (const QLabel* l : ecran->findChildren<QLabel*>()) {
        if (!l->objectName().startsWith(QLatin1String("titre")) || l->isHidden()) continue;
        const QString t = (Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text()).simplified();
        if (!t.isEmpty()) return t;
    }
    return {};
}

// The first control of the screen that the keyboard reaches.
QWidget* premierControle(QWidget* ecran)
{
    for (QWidget* w = ecran->nextInFocusChain(); w && w != ecran; w = w->nextInFocusChain())
        if (ecran->isAncestorOf(w) && w->isVisibleTo(ecran) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    return nullptr;
}

// Where the keyboard was on the screen a new one covered, to go back there when it closes.
const char* const focusGarde = "zoltFocusAvantEcran";
}

Navigateur* Navigateur::racine() { return navigateurRacine; }
void Navigateur::setRacine(Navigateur* n) { navigateurRacine = n; }

Navigateur::Navigateur(QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("Navigateur"));
    installerAnnonces();
}

QString Navigateur::nomCourant() const { return courant() ? courant()->objectName() : QString(); }

void Navigateur::retirer(QWidget* ecran)
{
    removeWidget(ecran);
    ecran->hide();
    ecran->deleteLater();
}

void Navigateur::presenter(QWidget* ecran)
{
    // A screen named after its class only says nothing to its user: its title names it.
    if (ecran->accessibleName().isEmpty() || ecran->accessibleName() == ecran->objectName()) {
        const QString titre = titreDe(ecran);
        if (!titre.isEmpty()) ecran->setAccessibleName(titre);
    }
    // Focus on the screen itself (it is no tab stop): a screen reader says its name, and the
    // first Tab reaches its first control. A screen with no name gives the focus to that control.
    QWidget* cible = ecran;
    if (ecran->accessibleName().isEmpty() || ecran->accessibleName() == ecran->objectName())
        if (QWidget* c = premierControle(ecran)) cible = c;
    cible->setFocus(Qt::OtherFocusReason);
}

void Navigateur::garderFocus()
{
    QWidget* ecran = courant();
    QWidget* fw = QApplication::focusWidget();
    if (ecran && fw && ecran->isAncestorOf(fw)) ecran->setProperty(focusGarde, QVariant::fromValue(QPointer<QWidget>(fw)));
}

void Navigateur::push(QWidget* ecran)
{
    garderFocus();
    addWidget(ecran);
    setCurrentWidget(ecran);
    presenter(ecran);
    emit routeChangee(ecran->objectName());
}

void Navigateur::replace(QWidget* ecran)
{
    QWidget* ancien = courant();
    addWidget(ecran);
    setCurrentWidget(ecran);
    presenter(ecran);
    if (ancien) retirer(ancien);
    emit routeChangee(ecran->objectName());
}

void Navigateur::replaceScreen(QWidget* ancien, QWidget* nouveau)
{
    if (!ancien || indexOf(ancien) < 0) return;
    if (ancien == courant()) {
        replace(nouveau);
        return;
    }
    insertWidget(indexOf(ancien), nouveau);
    retirer(ancien);
}

void Navigateur::pushAndRemoveAll(QWidget* ecran)
{
    QList<QWidget*> anciens;
    for (int i = 0; i < count(); ++i) anciens.append(widget(i));
    addWidget(ecran);
    setCurrentWidget(ecran);
    presenter(ecran);
    for (auto* w : anciens) retirer(w);
    emit routeChangee(ecran->objectName());
}

bool Navigateur::pop()
{
    if (count() <= 1) return false;
    QWidget* ancien = courant();
    setCurrentIndex(count() - 2);
    // Back where the keyboard was (the button that opened the closed screen), or on the screen.
    QWidget* revenu = courant();
    const QPointer<QWidget> avant = revenu->property(focusGarde).value<QPointer<QWidget>>();
    if (avant && revenu->isAncestorOf(avant) && avant->isVisible() && avant->isEnabled()) avant->setFocus(Qt::OtherFocusReason);
    else presenter(revenu);
    retirer(ancien);
    emit routeChangee(nomCourant());
    return true;
}

Navigateur* navigateurDe(QWidget* ecran)
{
    for (QWidget* w = ecran; w; w = w->parentWidget())
        if (auto* n = qobject_cast<Navigateur*>(w)) return n;
    return nullptr;
}
}
