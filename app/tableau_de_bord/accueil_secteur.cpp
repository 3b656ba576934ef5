/*
 * Makes a sector's home out of the common module screen: the back arrow is hidden, a logout button
 * is added, and stock gaps are offered once the event loop runs.
 */
#include "tableau_de_bord/accueil_secteur.h"
#include "comptes/logout_service.h"
#include "stock/stock_ecarts_screen.h"
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace zolt {

AccueilSecteur::AccueilSecteur(const QString& nomClasse, const QString& titre, QWidget* parent)
    : EcranModule(nomClasse, titre, parent)
{
    if (auto* retour = findChild<QToolButton*>(QStringLiteral("retour"))) retour->hide();
    auto* sortie = new QPushButton(QStringLiteral("Déconnexion"));
    sortie->setObjectName(QStringLiteral("deconnexion"));
    sortie->setAccessibleName(QStringLiteral("Déconnexion"));
    sortie->setCursor(Qt::PointingHandCursor);
    sortie->setStyleSheet(QStringLiteral("QPushButton{color:white;background:transparent;border:1px solid white;border-radius:6px;padding:4px 12px;}"));
    ajouterAction(sortie);
    connect(sortie, &QPushButton::clicked, this, [this] { LogoutService::logout(this); });
    // Posted, so the constructor returns before anything is proposed. With this as context, the
    // call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { proposerEcartsStock(this); });
}
}
