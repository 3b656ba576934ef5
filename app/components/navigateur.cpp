#include "components/navigateur.h"
#include "components/annonce.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocumentFragment>

namespace zolt {
namespace {
QPointer<Navigateur> navigateurRacine;

// The first control of the screen that the keyboard reaches.
QWidget* premierControle(QWidget* ecran)
{
    for (QWidget* w = ecran->nextInFocusChain(); w && w != ecran; w = w->nextInFocusChain())
        if (ecran->isAncestorOf(w) && w->isVisibleTo(ecran) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    return nullptr;
}

// Where the keyboard was on the screen a new one covered, to go back there when it closes.
const char* const focusGarde = "zoltFocusAvantEcran";
// The screen's name is the title it showed, to follow the title it shows.
const char* const nomDuTitre = "zoltNomDuTitre";
// The stacks of the screen already followed.
const char* const pagesSuivies = "zoltPagesSuivies";

bool nommeParSonTitre(const QWidget* ecran)
{
    return ecran->accessibleName().isEmpty() || ecran->accessibleName() == ecran->objectName() || ecran->property(nomDuTitre).toBool();
}

// A page change of a stack (or a tab widget) inside the screen may show another title.
void suivrePages(QWidget* ecran)
{
    const auto suivre = [ecran](auto* pages, auto signal) {
        if (pages->property(pagesSuivies).toBool()) return;
        pages->setProperty(pagesSuivies, true);
        QObject::connect(pages, signal, ecran, [ecran] { Navigateur::renommer(ecran); });
    };
    for (QStackedWidget* s : ecran->findChildren<QStackedWidget*>()) suivre(s, &QStackedWidget::currentChanged);
    for (QTabWidget* t : ecran->findChildren<QTabWidget*>()) suivre(t, &QTabWidget::currentChanged);
}
}

QString titreAffiche(const QWidget* ecran)
{
    for (const QLabel* l : ecran->findChildren<QLabel*>()) {
        if (!l->objectName().startsWith(QLatin1String("titre")) || !l->isVisibleTo(ecran)) continue;
        const QString t = (Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text()).simplified();
        if (!t.isEmpty()) return t;
    }
    return {};
}

void nommerParSonTitre(QWidget* ecran, const QString& titre)
{
    ecran->setAccessibleName(titre);
    ecran->setProperty(nomDuTitre, true);
}

void Navigateur::renommer(QWidget* ecran)
{
    if (!ecran || !nommeParSonTitre(ecran)) return;
    const QString titre = titreAffiche(ecran);
    // A title no longer shown names it no more: better nothing than a page it does not show.
    if (titre.isEmpty()) {
        if (ecran->property(nomDuTitre).toBool()) ecran->setAccessibleName(QString());
        ecran->setProperty(nomDuTitre, false);
        return;
    }
    if (ecran->accessibleName() != titre) ecran->setAccessibleName(titre);
    ecran->setProperty(nomDuTitre, true);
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
    // A screen named after its class only says nothing to its user: the title it shows names it,
    // and names it again when another page of it shows.
    renommer(ecran);
    suivrePages(ecran);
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
    // While the window is not the active one (another window over it, a window manager slow to
    // hand it over), the application has no focus widget: the window still knows which of its
    // widgets holds its keyboard, and gives it back once active again.
    QWidget* fw = QApplication::focusWidget();
    if (!fw && ecran) fw = ecran->window()->focusWidget();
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
