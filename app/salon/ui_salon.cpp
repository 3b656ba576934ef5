/*
 * Builds the widgets shared by the salon's screens: the top bar, the frame of a period report, and
 * cards of text lines. A report takes its frame from cadreRapportSalon, then fills the returned
 * column, emptying it with viderColonne before each refill. The column always ends with a stretch,
 * which both functions count on.
 */
#include "salon/ui_salon.h"
#include "components/vider_disposition.h"
#include "impression/ui_impression.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt::salon {

// Hands the menu button back through `menu`, which must not be null; its menu is empty and left
// for the caller to fill.
BarreEcran* barreSalon(QWidget* ecran, const QString& titre, const QString& sousTitre, const QString& nomSousTitre,
                       std::function<void()> retour, QToolButton** menu)
{
    auto* barre = new BarreEcran(titre, ecran);
    auto* menuBouton = boutonIcone(QStringLiteral("more_vert"), QStringLiteral("Menu"), barre, QStringLiteral("boutonMenu"));
    menuBouton->setAutoRaise(true);
    menuBouton->setPopupMode(QToolButton::InstantPopup);
    menuBouton->setMenu(new QMenu(menuBouton));
    barre->ajouterAction(menuBouton);
    // Tests for a null text, not an empty one: QString() gives no second line, while "" still
    // creates the label, ready to be filled later.
    if (!sousTitre.isNull()) {
        auto* sous = new QLabel(sousTitre, barre);
        sous->setObjectName(nomSousTitre);
        sous->setStyleSheet(QStringLiteral("color:#e0e0e0;font-size:11px;"));
        auto* titres = new QVBoxLayout;
        titres->setSpacing(0);
        // The title leaves the row before joining the column of titles, as a widget belongs to one
        // layout at a time.
        barre->ligne()->removeWidget(barre->titre());
        titres->addWidget(barre->titre());
        titres->addWidget(sous);
        barre->ligne()->insertLayout(0, titres, 1);
    }
    auto* fleche = boutonIcone(QStringLiteral("arrow_back"), QStringLiteral("Retour"), barre, QStringLiteral("boutonRetour"));
    fleche->setAutoRaise(true);
    // Inserted at 0 after the titles, so the arrow ends up left of them.
    barre->ligne()->insertWidget(0, fleche);
    QObject::connect(fleche, &QToolButton::clicked, ecran, retour);
    *menu = menuBouton;
    return barre;
}

CadreRapportSalon cadreRapportSalon(QWidget* ecran, const QString& titre, std::function<void()> retour)
{
    CadreRapportSalon c;
    auto* racine = new QVBoxLayout(ecran);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    QToolButton* menuBouton = nullptr;
    racine->addWidget(barreSalon(ecran, titre, QString(), QString(), std::move(retour), &menuBouton));
    c.menu = menuBouton->menu();
    c.pages = new QStackedWidget(ecran);
    auto* progres = new QProgressBar(c.pages);
    // A range of 0 to 0 makes the bar run without showing a value.
    progres->setRange(0, 0);
    progres->setTextVisible(false);
    progres->setAccessibleName(QStringLiteral("Chargement"));
    // Added first, so page 0 is the busy one and page 1 the content; callers switch by these
    // numbers.
    c.pages->addWidget(progres);
    auto* defil = new QScrollArea(c.pages);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* centre = new QHBoxLayout(page);
    auto* colonne = new QWidget(page);
    colonne->setMaximumWidth(760);
    c.contenu = new QVBoxLayout(colonne);
    // Keeps the cards at the top; content has to be inserted before it.
    c.contenu->addStretch();
    centre->addWidget(colonne);
    defil->setWidget(page);
    c.pages->addWidget(defil);
    racine->addWidget(c.pages, 1);
    auto* bas = new QHBoxLayout;
    bas->setContentsMargins(16, 8, 16, 12);
    bas->addStretch();
    c.periode = boutonIcone(QStringLiteral("filter_list"), QStringLiteral("Changer la période"), ecran, QStringLiteral("boutonPeriode"));
    c.periode->setMinimumSize(48, 48);
    bas->addWidget(c.periode);
    racine->addLayout(bas);
    return c;
}

void viderColonne(QVBoxLayout* colonne)
{
    // Stops at the last item, the stretch. takeAt gives up the layout item but not its widget, so
    // each is disposed of separately.
    while (colonne->count() > 1) {
        QLayoutItem* i = colonne->takeAt(0);
        retirerPlusTard(i->widget());
        delete i;
    }
}

QWidget* carteLignes(QWidget* parent, const QString& titre, const QStringList& lignes, const QString& nom, const QString& couleur)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(nom);
    carte->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(carte);
    auto* t = new QLabel(titre, carte);
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    v->addWidget(t);
    int i = 0;
    for (const QString& l : lignes) {
        auto* e = new QLabel(l, carte);
        // With nom "cartePeriode", the first line is "cartePeriode0".
        e->setObjectName(nom + QString::number(i++));
        if (!couleur.isEmpty()) e->setStyleSheet(QStringLiteral("color:%1;").arg(couleur));
        v->addWidget(e);
    }
    carte->setAccessibleName(titre + QStringLiteral(" : ") + lignes.join(QStringLiteral(", ")));
    return carte;
}
}
