/*
 * Shared widget plumbing for the two previews: the redrawn body, the scrolling card list, the card
 * frame, and the ties between a bottom sheet and its screen. The sheet's visibility follows the
 * screen through Qt signals, so callers need no clean-up.
 */
#include "proforma/ui_proforma.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/navigateur.h"
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

QVBoxLayout* nouveauCorps(QVBoxLayout* corps, QWidget*& contenu, QWidget* ecran, bool vide, const QString& texteVide, const QString& nomVide)
{
    // contenu must be null or the body set by the previous call. deleteLater keeps the old widgets
    // alive until control returns to the event loop, hence the hide first.
    if (contenu) {
        corps->removeWidget(contenu);
        contenu->hide();
        contenu->deleteLater();
    }
    contenu = new QWidget(ecran);
    auto* v = new QVBoxLayout(contenu);
    v->setContentsMargins(0, 0, 0, 0);
    corps->addWidget(contenu);
    if (!vide) return v;
    auto* l = new QLabel(texteVide, contenu);
    l->setObjectName(nomVide);
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l, 1);
    return nullptr;
}

QScrollArea* listeDeCartes(QWidget* parent, QVBoxLayout** colonne)
{
    auto* defile = new QScrollArea(parent);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* liste = new QWidget(defile);
    *colonne = new QVBoxLayout(liste);
    defile->setWidget(liste);
    return defile;
}

QFrame* carteLigne(QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("carteLigne"));
    carte->setStyleSheet(QStringLiteral("QFrame#carteLigne{border:1px solid palette(mid);border-radius:8px;background:palette(base);}"));
    return carte;
}

void lierFeuille(QWidget* ecran, FeuilleBas* feuille)
{
    // With feuille as context, the connection ends if the sheet is destroyed first, so the lambda
    // never uses a dead pointer.
    QObject::connect(ecran, &QObject::destroyed, feuille, [feuille] { feuille->fermer(); });
}

void pousserSurFeuille(QWidget* ecran, FeuilleBas* feuille, QWidget* suivant)
{
    auto* n = navigateurDe(ecran);
    if (!n) {
        // Ownership of suivant was handed over, so it is freed when no navigator can take it.
        delete suivant;
        return;
    }
    if (feuille) {
        QPointer<FeuilleBas> f(feuille);
        QPointer<QWidget> e(ecran);
        f->hide();
        QObject::connect(n, &Navigateur::routeChangee, f, [e, f] {
            if (f && e && ecranCourant(e)) f->show(), f->raise();
        });
    }
    n->push(suivant);
}
}
