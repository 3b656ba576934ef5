/*
 * Builds small Qt pieces for screens: a menu button, named inputs, a scrolling column and two
 * dialogs awaited as coroutines. Both dialogs follow one path: build under the parent, open
 * without blocking, suspend until `finished`, then read the answer and schedule deletion through a
 * QPointer. The coroutines take their strings by value, so these stay valid while suspended even
 * if the caller's own are gone.
 */
#include "ecrans_secteur/outils_ecrans.h"
#include "components/bandeau_ecran.h"
#include "components/icone.h"
#include <qcoro/qcorosignal.h>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt::outils_ecrans {

QToolButton* boutonMenu(QWidget* parent, QMenu** menu)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("Menu"));
    b->setAccessibleName(QStringLiteral("Menu"));
    b->setAutoRaise(true);
    b->setPopupMode(QToolButton::InstantPopup);
    poserIcone(b, QStringLiteral("more_vert"), Qt::white);
    // Qt draws a small arrow on a tool button that has a menu; this hides it so that only the icon
    // shows.
    b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));
    survolSurBarreSombre(b);
    *menu = new QMenu(b);
    b->setMenu(*menu);
    return b;
}

QLineEdit* champNomme(QWidget* parent, const QString& nom, const QString& libelle)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    return e;
}

QComboBox* choixNomme(QWidget* parent, const QString& nom, const QString& libelle)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    return c;
}

QCoro::Task<bool> confirmer(QWidget* parent, QString objet, QString titre, QString texte, QString non, QString oui, bool rouge)
{
    auto* q = new QMessageBox(QMessageBox::Question, titre, texte, QMessageBox::NoButton, parent);
    q->setObjectName(objet);
    q->addButton(non, QMessageBox::RejectRole)->setObjectName(non);
    QPushButton* b = q->addButton(oui, QMessageBox::AcceptRole);
    b->setObjectName(oui);
    if (rouge) b->setStyleSheet(QStringLiteral("color:#E53935;"));
    q->open();
    QPointer<QMessageBox> garde(q);
    co_await qCoro(q, &QMessageBox::finished);
    // The answer is recognised by the clicked button's object name, so `oui` and `non` must
    // differ. A box already destroyed, or closed with no clicked button, counts as a refusal.
    const bool r = garde && garde->clickedButton() && garde->clickedButton()->objectName() == oui;
    if (garde) garde->deleteLater();
    co_return r;
}

QCoro::Task<QString> demanderAction(QWidget* parent, QString objet, QString titre, QString texte, QStringList actions)
{
    auto* d = new QDialog(parent);
    d->setObjectName(objet);
    d->setWindowTitle(titre);
    auto* v = new QVBoxLayout(d);
    v->addWidget(new QLabel(texte, d));
    auto* h = new QHBoxLayout;
    // Shared between the click handlers and the coroutine, so the text can still be read once the
    // dialog is gone. It stays empty unless a button is clicked.
    auto choix = std::make_shared<QString>();
    for (const QString& action : actions) {
        auto* b = new QPushButton(action, d);
        b->setObjectName(action);
        if (action == QLatin1String("Imprimer")) {
            poserIcone(b, QStringLiteral("print"), Qt::white);
            b->setStyleSheet(QStringLiteral("background:#002060;color:white;padding:6px 10px;"));
        }
        QObject::connect(b, &QPushButton::clicked, d, [d, action, choix] {
            *choix = action;
            d->accept();
        });
        h->addWidget(b);
    }
    v->addLayout(h);
    d->open();
    QPointer<QDialog> garde(d);
    co_await qCoro(d, &QDialog::finished);
    if (garde) garde->deleteLater();
    co_return *choix;
}

// The scroll area stretches `centre` to its own width, while `contenu` stops at `largeurMax` and
// is centred in what remains: with 1200 pixels available and a maximum of 800, about 200 stay free
// on each side.
QVBoxLayout* colonneDefilante(QVBoxLayout* corps, QWidget* ecran, int largeurMax)
{
    auto* defil = new QScrollArea(ecran);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* centre = new QWidget(defil);
    auto* hc = new QHBoxLayout(centre);
    auto* contenu = new QWidget(centre);
    contenu->setMaximumWidth(largeurMax);
    hc->addWidget(contenu);
    defil->setWidget(centre);
    corps->addWidget(defil, 1);
    return new QVBoxLayout(contenu);
}
}
