/*
 * Gives module screens their common frame: a fixed bar with a back button, title and actions,
 * above a body layout for the subclass to fill. The back button goes through retour, which relies
 * on the navigator that holds the screen.
 */
#include "components/ecran_module.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace zolt {

EcranModule::EcranModule(const QString& nomClasse, const QString& titre, QWidget* parent) : QWidget(parent)
{
    setObjectName(nomClasse);
    // Tests find the screen by its object name; a screen reader names it by the title it shows
    // (a module that hides the title is named by what it shows instead).
    nommerParSonTitre(this, titre);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* barre = new QFrame(this);
    barre->setObjectName(QStringLiteral("barreModule"));
    // The background rule names the bar because a QLabel is a QFrame too, and a bare QFrame rule
    // would match the title as well.
    barre->setStyleSheet(QStringLiteral("QFrame#barreModule{background:#0D47A1;} QLabel{color:white;} QToolButton{color:white;border:none;}"));
    barre->setFixedHeight(56);
    auto* lb = _ligne = new QHBoxLayout(barre);
    lb->setContentsMargins(8, 0, 16, 0);
    auto* retourBtn = new QToolButton(barre);
    retourBtn->setObjectName(QStringLiteral("retour"));
    poserIcone(retourBtn, QStringLiteral("arrow_back"), QColor(Qt::white));
    retourBtn->setIconSize(QSize(24, 24));
    retourBtn->setAccessibleName(QStringLiteral("Retour"));
    retourBtn->setToolTip(QStringLiteral("Retour"));
    connect(retourBtn, &QToolButton::clicked, this, &EcranModule::retour);
    lb->addWidget(retourBtn);
    _titre = new QLabel(titre, barre);
    _titre->setObjectName(QStringLiteral("titreModule"));
    QFont ft = _titre->font();
    ft.setBold(true);
    ft.setPointSizeF(ft.pointSizeF() * 1.3);
    _titre->setFont(ft);
    lb->addWidget(_titre, 1);
    l->addWidget(barre);
    _corps = new QVBoxLayout;
    _corps->setContentsMargins(16, 16, 16, 16);
    l->addLayout(_corps, 1);
    // The body starts with this stretch: a widget appended later lands below it, one inserted at
    // index 0 stays at the top.
    _corps->addStretch();
}

// Reparenting to the bar makes its style sheet apply to the widget. The title takes the spare
// width, so actions line up at the right in the order they are added.
void EcranModule::ajouterAction(QWidget* w)
{
    w->setParent(_titre->parentWidget());
    _ligne->addWidget(w);
}

// Changes the displayed title only; the object name remains the class name given at construction.
void EcranModule::setTitre(const QString& texte)
{
    _titre->setText(texte);
    Navigateur::renommer(this);
}

// Pops the screen when another lies beneath it. At the bottom of the stack, a new home screen
// replaces it, so the stack is not left empty. Without a navigator or a home screen, nothing
// happens.
void EcranModule::retour()
{
    auto* nav = navigateurDe(this);
    if (!nav) return;
    if (nav->profondeur() > 1) {
        nav->pop();
        return;
    }
    if (QWidget* accueil = nouvelAccueil()) nav->replace(accueil);
}
}
