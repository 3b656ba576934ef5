#include "components/navigateur.h"

#include <QPointer>

namespace zolt {
namespace {
QPointer<Navigateur> navigateurRacine;
}

Navigateur* Navigateur::racine() { return navigateurRacine; }
void Navigateur::setRacine(Navigateur* n) { navigateurRacine = n; }

Navigateur::Navigateur(QWidget* parent) : QStackedWidget(parent) { setObjectName(QStringLiteral("Navigateur")); }

QString Navigateur::nomCourant() const { return courant() ? courant()->objectName() : QString(); }

void Navigateur::retirer(QWidget* ecran)
{
    removeWidget(ecran);
    ecran->hide();
    ecran->deleteLater();
}

void Navigateur::push(QWidget* ecran)
{
    addWidget(ecran);
    setCurrentWidget(ecran);
    ecran->setFocus();
    emit routeChangee(ecran->objectName());
}

void Navigateur::replace(QWidget* ecran)
{
    QWidget* ancien = courant();
    addWidget(ecran);
    setCurrentWidget(ecran);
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
    for (auto* w : anciens) retirer(w);
    emit routeChangee(ecran->objectName());
}

bool Navigateur::pop()
{
    if (count() <= 1) return false;
    QWidget* ancien = courant();
    setCurrentIndex(count() - 2);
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
