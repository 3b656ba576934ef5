/*
 * Builds the pieces that the product reference screens have in common: top bar, add button,
 * waiting covers and the reading of the session preferences. The widgets are made as children of
 * the widget passed in, so Qt destroys them with it, and the caller decides when they are filled,
 * shown or closed.
 */
#include "produits/barre_references.h"
#include "components/icone.h"
#include "components/bouton_outil.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "services/preferences_service.h"
#include "components/registre_ecrans.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

QMenu* barreReferences(QVBoxLayout* racine, QWidget* ecran, const QString& titre, QLabel** sousTitre, const QString& nomMenu,
                       std::function<void()> retour, QWidget* centre)
{
    auto* barre = new QHBoxLayout;
    auto* fleche = boutonOutil(ecran, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    // With the screen as context object, the connection ends when the screen is destroyed, so
    // `retour` cannot run after it.
    QObject::connect(fleche, &QToolButton::clicked, ecran, std::move(retour));
    barre->addWidget(fleche);
    if (centre) {
        barre->addWidget(centre, 1);
    } else {
        auto* titres = new QVBoxLayout;
        auto* t = new QLabel(titre, ecran);
        t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
        titres->addWidget(t);
        // The caller's pointer is written only on this path: when `centre` is given, `*sousTitre`
        // keeps the value it had.
        if (sousTitre) {
            *sousTitre = new QLabel(ecran);
            (*sousTitre)->setObjectName(QStringLiteral("compte"));
            (*sousTitre)->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
            titres->addWidget(*sousTitre);
        }
        barre->addLayout(titres, 1);
    }
    barre->addWidget(new Logo(28, ecran));
    auto* menuBtn = boutonOutil(ecran, nomMenu, QStringLiteral("Menu"), QStringLiteral("more_vert"));
    ouvrirMenuAuClic(menuBtn);
    auto* menu = new QMenu(menuBtn);
    menuBtn->setMenu(menu);
    barre->addWidget(menuBtn);
    racine->addLayout(barre);
    return menu;
}

std::function<void()> retourTableauDeBord(QWidget* ecran)
{
    return [ecran] {
        allerAccueil(ecran);
    };
}

QPushButton* boutonAjouter(QWidget* parent, const QString& libelle)
{
    auto* b = bouton(QStringLiteral("+"), parent, QStringLiteral("ajouter"));
    b->setAccessibleName(libelle);
    b->setToolTip(libelle);
    b->setFixedSize(48, 48);
    b->setStyleSheet(QStringLiteral("QPushButton{border-radius:24px;background:#002060;color:white;font-size:22px;}"));
    return b;
}

SessionProduits lireSessionProduits(const QString& ecran)
{
    auto& p = PreferencesService::instance().init();
    // Without a stored mode the session counts as "non", so enLigne() is false.
    SessionProduits s{p.texte(QStringLiteral("internet_only"), QStringLiteral("non")), p.texte(QStringLiteral("idm")),
                      p.texte(QStringLiteral("idsuc"))};
    journal(QStringLiteral("🌐 ") + ecran + QStringLiteral(" - internet_only = ") + s.mode);
    return s;
}

QWidget* voileProgres(QWidget* ecran, const QString& nom)
{
    auto* v = new QWidget(ecran);
    v->setObjectName(nom);
    v->setAttribute(Qt::WA_StyledBackground);
    // The selector is the object name, which keeps the dark background off the progress bar
    // inside.
    v->setStyleSheet(QLatin1Char('#') + nom + QStringLiteral("{background:rgba(0,0,0,90);}"));
    auto* pb = new QProgressBar(v);
    // An empty range makes Qt draw a busy bar with no percentage.
    pb->setRange(0, 0);
    pb->setMaximumWidth(160);
    (new QVBoxLayout(v))->addWidget(pb, 0, Qt::AlignCenter);
    // The cover belongs to no layout of the screen, so the caller has to give it the screen's size
    // and raise it when showing it.
    v->hide();
    return v;
}

QWidget* attenteModale(QWidget* ecran)
{
    auto* d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("attenteModale"));
    d->setModal(true);
    auto* pb = new QProgressBar(d);
    pb->setRange(0, 0);
    (new QVBoxLayout(d))->addWidget(pb);
    // open() returns at once, so the caller's work goes on behind the dialog and the caller has to
    // close the returned widget afterwards.
    d->open();
    return d;
}
}
