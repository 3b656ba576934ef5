/*
 * Builds the dark blue bar at the top of a screen, adds icon buttons to it and asks for a
 * confirmation in a window-modal dialog. The bar comes first: boutonBarre appends to the layout
 * that barre installs on the frame. Widgets are children of the bar or of the dialog, so Qt frees
 * them with their parent. confirmer is a coroutine that suspends while the event loop keeps
 * running, and its caller awaits the answer.
 */
#include "ecrans_secteur/barre_finance.h"
#include "components/bandeau_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt::barre_finance {

QFrame* barre(QWidget* ecran, const QString& titre, std::function<void()> retour)
{
    auto* b = new QFrame(ecran);
    b->setObjectName(QStringLiteral("barreCoopec"));
    b->setStyleSheet(QStringLiteral("#barreCoopec{background:#002060;} #barreCoopec QLabel{color:white;}"));
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(8, 6, 8, 6);
    auto* arriere = new QToolButton(b);
    arriere->setObjectName(QStringLiteral("retour"));
    arriere->setAccessibleName(QStringLiteral("Retour"));
    arriere->setToolTip(QStringLiteral("Retour"));
    arriere->setAutoRaise(true);
    poserIcone(arriere, QStringLiteral("arrow_back"), Qt::white);
    survolSurBarreSombre(arriere);
    // The bar is the connection's context, so `retour` is no longer called once the bar is
    // destroyed.
    QObject::connect(arriere, &QToolButton::clicked, b, std::move(retour));
    l->addWidget(arriere);
    auto* t = new QLabel(titre, b);
    t->setObjectName(QStringLiteral("titreCoopec"));
    t->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    // The stretch of 1 gives the title the spare width, which pushes the logo to the right edge.
    l->addWidget(t, 1);
    l->addWidget(new Logo(32, b));
    return b;
}

QToolButton* boutonBarre(QFrame* barre, const QString& icone, const QString& libelle, const QString& nom)
{
    auto* b = new QToolButton(barre);
    b->setObjectName(nom);
    b->setAccessibleName(libelle);
    b->setToolTip(libelle);
    b->setAutoRaise(true);
    poserIcone(b, icone, Qt::white);
    survolSurBarreSombre(b);
    // Appended at the end of the row, hence to the right of the logo, in the order of the calls.
    barre->layout()->addWidget(b);
    return b;
}

QCoro::Task<bool> confirmer(QWidget* ecran, QString titre, QString texte, QString bouton)
{
    QPointer<QDialog> d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("confirmation"));
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    auto* t = new QLabel(titre, d);
    t->setStyleSheet(QStringLiteral("font-weight:bold;"));
    l->addWidget(t);
    auto* corps = new QLabel(texte, d);
    corps->setObjectName(QStringLiteral("texteConfirmation"));
    corps->setWordWrap(true);
    l->addWidget(corps);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* non = new QPushButton(QStringLiteral("Annuler"), d);
    non->setObjectName(QStringLiteral("annulerConfirmation"));
    auto* oui = new QPushButton(bouton, d);
    oui->setObjectName(QStringLiteral("validerConfirmation"));
    oui->setStyleSheet(QStringLiteral("color:white;background:#C62828;"));
    h->addWidget(non);
    h->addWidget(oui);
    l->addLayout(h);
    QObject::connect(non, &QPushButton::clicked, d.data(), &QDialog::reject);
    QObject::connect(oui, &QPushButton::clicked, d.data(), &QDialog::accept);
    d->setWindowModality(Qt::WindowModal);
    d->open();
    // The dialog may be destroyed with `ecran` during the wait, so the QPointer is tested before
    // it is used again. Annuler, Escape and the window's close button all finish with Rejected,
    // which gives false.
    const int r = co_await qCoro(d.data(), &QDialog::finished);
    if (d) d->deleteLater();
    co_return r == QDialog::Accepted;
}
}
