/*
 * Builds the dark bar at the top of a screen and the controls that go with it. bandeauEcran
 * assembles the bar from left to right and returns it with two empty layouts, one on each side of
 * the logo, for the caller to fill; menuBandeau adds its button to the second. The back and menu
 * buttons both come from boutonBarre, which passes them through survolSurBarreSombre for their
 * hover and pressed colours. The widgets have Qt parents, so the struct returned owns nothing and
 * its pointers last only as long as the bar.
 */
#include "components/bandeau_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

QToolButton* boutonBarre(QWidget* parent, const QString& nom, const QString& nomIcone)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setAccessibleName(nom);
    b->setToolTip(nom);
    b->setAutoRaise(true);
    poserIcone(b, nomIcone, Qt::white);
    survolSurBarreSombre(b);
    return b;
}

void survolSurBarreSombre(QToolButton* bouton)
{
    // The rules hold for the hovered and pressed states only: at rest the style draws the button
    // and measures it as before, so the bars keep their sizes. Put first, a rule the button
    // already has (its menu's arrow hidden) keeps its effect.
    bouton->setStyleSheet(QStringLiteral("QToolButton:hover{border:none;border-radius:4px;background:rgba(255,255,255,48);}"
                                         "QToolButton:pressed,QToolButton:open{border:none;border-radius:4px;background:rgba(255,255,255,80);}") +
                          bouton->styleSheet());
}

// Each call adds another button after the logo. The menu is a child of its button and is destroyed
// with it.
QMenu* menuBandeau(const BandeauEcran& bandeau)
{
    auto* bouton = boutonBarre(bandeau.barre, QStringLiteral("Menu"), QStringLiteral("more_vert"));
    auto* menu = new QMenu(bouton);
    bouton->setMenu(menu);
    ouvrirMenuAuClic(bouton);
    bandeau.apresLogo->addWidget(bouton);
    return menu;
}

QLineEdit* champRecherche(QWidget* parent, const QString& indice)
{
    auto* c = new QLineEdit(parent);
    c->setObjectName(QStringLiteral("recherche"));
    c->setAccessibleName(indice);
    c->setPlaceholderText(indice);
    actionChamp(c, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    return c;
}

BandeauEcran bandeauEcran(QWidget* ecran, const QString& titre, const std::function<void()>& retour, const QString& sousTitre)
{
    BandeauEcran r;
    r.barre = new QWidget(ecran);
    r.barre->setObjectName(QStringLiteral("bandeauEcran"));
    // Has the style paint the background that the sheet below gives the bar.
    r.barre->setAttribute(Qt::WA_StyledBackground);
    // The background is tied to the bar's object name, so children do not take it, while the white
    // text reaches every label inside, those a caller adds later included.
    r.barre->setStyleSheet(QStringLiteral("#bandeauEcran{background:#0D47A1;} QLabel{color:white;}"));
    auto* lb = new QHBoxLayout(r.barre);
    lb->setContentsMargins(8, 8, 8, 8);
    // An empty function means no way back: no arrow is made and the title starts at the left
    // margin.
    if (retour) {
        auto* b = boutonBarre(r.barre, QStringLiteral("Retour"), QStringLiteral("arrow_back"));
        // The screen is the context of the connection, so the function is not called once the
        // screen is destroyed.
        QObject::connect(b, &QToolButton::clicked, ecran, retour);
        lb->addWidget(b);
    }
    auto* titres = new QVBoxLayout;
    titres->setSpacing(0);
    auto* t = new QLabel(titre, r.barre);
    t->setObjectName(QStringLiteral("titreEcran"));
    t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    titres->addWidget(t);
    if (!sousTitre.isEmpty()) {
        auto* s = new QLabel(sousTitre, r.barre);
        s->setStyleSheet(QStringLiteral("font-size:12px;"));
        titres->addWidget(s);
    }
    // The titles alone have a stretch, so they take the spare width and push what follows to the
    // right edge.
    lb->addLayout(titres, 1);
    r.avantLogo = new QHBoxLayout;
    lb->addLayout(r.avantLogo);
    lb->addWidget(new Logo(36, r.barre));
    r.apresLogo = new QHBoxLayout;
    lb->addLayout(r.apresLogo);
    return r;
}
}
