/*
 * Builds the parts that a screen shares while its rows load: the column under its bar, a stack
 * whose first two pages are the wait and the failure, and a yes/no question before a removal. The
 * stack starts on the busy page, since a QStackedWidget shows the first page added to it. A failed
 * load fills the label kept in `PagesChargement` and turns to page 1, whose button calls the
 * screen's own retry function.
 */
#include "ecrans_secteur/pages_chargement.h"
#include "components/icone.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "impression/ui_impression.h"
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt::pages_chargement {

QVBoxLayout* colonneAvecBarre(QWidget* ecran, const QString& titre, BarreEcran** barre)
{
    // Giving the screen as parent installs the layout on it, so the screen must not have a layout
    // already.
    auto* racine = new QVBoxLayout(ecran);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* b = new BarreEcran(titre, ecran);
    b->ajouterRetour(ecran);
    racine->addWidget(b);
    if (barre) *barre = b;
    return racine;
}

void afficherEchecChargement(const PagesChargement& p, const QString& erreur)
{
    p.erreur->setText(QStringLiteral("Erreur chargement: ") + erreur);
    // Index 1 holds because `creerPagesChargement` adds the failure page second; a page inserted
    // before it would break this.
    p.pages->setCurrentIndex(1);
}

QWidget* creerPageAttente(QWidget* parent)
{
    auto* attente = new QWidget(parent);
    auto* la = new QVBoxLayout(attente);
    auto* roue = new QProgressBar(attente);
    roue->setObjectName(QStringLiteral("indicateurChargement"));
    // An equal minimum and maximum of 0 puts QProgressBar in its busy state, with no percentage.
    roue->setRange(0, 0);
    roue->setMaximumWidth(220);
    roue->setTextVisible(false);
    la->addStretch(1);
    la->addWidget(roue, 0, Qt::AlignHCenter);
    la->addStretch(1);
    return attente;
}

PagesChargement creerPagesChargement(QWidget* parent, std::function<void()> reessayer)
{
    PagesChargement p;
    p.pages = new QStackedWidget(parent);

    p.pages->addWidget(creerPageAttente(p.pages));

    auto* erreur = new QWidget(p.pages);
    auto* le = new QVBoxLayout(erreur);
    p.erreur = new QLabel(erreur);
    p.erreur->setObjectName(QStringLiteral("texteErreur"));
    p.erreur->setWordWrap(true);
    p.erreur->setAlignment(Qt::AlignCenter);
    p.erreur->setStyleSheet(QStringLiteral("color:#C62828;"));
    auto* encore = bouton(QStringLiteral("Réessayer"), erreur, QStringLiteral("boutonReessayer"));
    poserIcone(encore, QStringLiteral("refresh"));
    // The stack is the connection's context, so the retry is disconnected when the stack is
    // destroyed. `reessayer` must hold a function: calling an empty std::function throws.
    QObject::connect(encore, &QPushButton::clicked, p.pages, [reessayer = std::move(reessayer)] { reessayer(); });
    le->addStretch(1);
    le->addWidget(p.erreur);
    le->addWidget(encore, 0, Qt::AlignHCenter);
    le->addStretch(1);
    p.pages->addWidget(erreur);
    return p;
}

QCoro::Task<bool> confirmerSuppression(QWidget* parent, Confirmation c)
{
    Question q{.nom = c.nomDialogue,
               .titre = c.titre,
               .nomTexte = c.nomTexte,
               .texte = c.texte,
               .non = QStringLiteral("Annuler"),
               .nomNon = c.nomAnnuler,
               .oui = c.action,
               .nomOui = c.nomAction};
    const bool oui = co_await poserQuestion(parent, std::move(q));
    co_return oui;
}
}
