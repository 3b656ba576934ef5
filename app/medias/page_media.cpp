/*
 * Builds the common page of the picture tools and handles how such a page is left and awaited. A
 * screen calls construirePageMedia once while it is being built, then fills the two layouts it
 * gets back. With pousserEtAttendre, the page writes its answer to a shared value before it pops
 * itself, and its destruction resumes the waiting caller.
 */
#include "medias/page_media.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

PageMedia construirePageMedia(QWidget* ecran, const QString& titre)
{
    QPalette palette = ecran->palette();
    palette.setColor(QPalette::Window, Qt::black);
    ecran->setPalette(palette);
    // Without auto-fill, a plain widget would not paint the black of its palette.
    ecran->setAutoFillBackground(true);
    auto* racine = new QVBoxLayout(ecran);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new QFrame(ecran);
    barre->setObjectName(QStringLiteral("barreMedia"));
    barre->setStyleSheet(QStringLiteral("#barreMedia{background:#002060;} #barreMedia QLabel{color:white;}"));
    auto* ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(8, 6, 12, 6);
    auto* retour = new QToolButton(barre);
    retour->setObjectName(QStringLiteral("retour"));
    retour->setAccessibleName(QStringLiteral("Retour"));
    retour->setToolTip(QStringLiteral("Retour"));
    retour->setAutoRaise(true);
    retour->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;padding:4px;}"));
    retour->setIcon(icone(QStringLiteral("arrow_back"), Qt::white));
    QObject::connect(retour, &QToolButton::clicked, ecran, [ecran] {
        // Looked up at the click, since the screen is built before it is pushed.
        if (auto* nav = navigateurDe(ecran)) nav->pop();
    });
    ligne->addWidget(retour);
    auto* t = new QLabel(titre, barre);
    t->setObjectName(QStringLiteral("titre"));
    t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    ligne->addWidget(t, 1);
    auto* actions = new QHBoxLayout;
    ligne->addLayout(actions);
    racine->addWidget(barre);
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(0, 0, 0, 0);
    corps->setSpacing(0);
    racine->addLayout(corps, 1);
    return {actions, corps};
}

void quitterPage(QWidget* page)
{
    // Popping only the current page keeps a late second call from closing the screen underneath.
    if (auto* nav = navigateurDe(page); nav && nav->courant() == page) nav->pop();
}

QProgressBar* indicateurAttente(QWidget* parent, const QString& nomObjet, const QString& nomAccessible)
{
    auto* barre = new QProgressBar(parent);
    barre->setObjectName(nomObjet);
    barre->setAccessibleName(nomAccessible);
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setMaximumWidth(160);
    return barre;
}

// Takes charge of the page, which is deleted here when no navigator is found. The coroutine holds
// its own share of the result, so the answer can still be read after the page is destroyed.
QCoro::Task<std::optional<QString>> pousserEtAttendre(QWidget* depuis, QWidget* page, std::shared_ptr<std::optional<QString>> resultat)
{
    auto* nav = navigateurDe(depuis);
    if (!nav) {
        delete page;
        co_return std::nullopt;
    }
    nav->push(page);
    co_await attendreDestruction(page);
    co_return *resultat;
}
}
