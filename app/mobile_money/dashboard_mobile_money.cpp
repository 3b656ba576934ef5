#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "mobile_money/ecrans_mobile_money.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/logo_telechargement.h"
#include "services/preferences_service.h"
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

namespace {
QPushButton* tuile(const QString& titre, const QString& icone_, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(titre, parent);
    b->setObjectName(nom);
    b->setAccessibleName(titre);
    poserIcone(b, icone_, QColor(0x00, 0x20, 0x60));
    b->setIconSize(QSize(36, 36));
    b->setMinimumHeight(96);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #E0E0E0;border-radius:12px;font-weight:bold;font-size:15px;color:#002060;}"
                                    "QPushButton:hover{background:#F5F9FF;}"));
    return b;
}
}

DashboardMobileMoney::DashboardMobileMoney(QWidget* parent)
    : AccueilSecteur(QStringLiteral("DashboardMobileMoney"), QStringLiteral("Change et Mobile Money"), parent)
{
    _loadUserData();
    QVBoxLayout* c = corps();
    while (c->count() > 0) delete c->takeAt(0);
    auto* grille = new QGridLayout;
    grille->setSpacing(16);
    auto* changes = tuile(QStringLiteral("Changes"), QStringLiteral("currency_exchange"), QStringLiteral("tuileChanges"), this);
    auto* devises = tuile(QStringLiteral("Devises"), QStringLiteral("attach_money"), QStringLiteral("tuileDevises"), this);
    grille->addWidget(changes, 0, 0);
    auto* reseaux = tuile(QStringLiteral("Réseaux"), QStringLiteral("hub"), QStringLiteral("tuileReseaux"), this);
    grille->addWidget(devises, 0, 1);
    grille->addWidget(reseaux, 0, 2);
    c->addLayout(grille);

    _carteSolde = new QFrame(this);
    _carteSolde->setObjectName(QStringLiteral("carteSoldeCaisse"));
    _carteSolde->setStyleSheet(QStringLiteral("QFrame#carteSoldeCaisse{background:#E8F5E9;border-radius:12px;}"));
    auto* h = new QHBoxLayout(_carteSolde);
    h->addWidget(etiquetteIcone(QStringLiteral("account_balance_wallet"), 36, QColor(0x2E, 0x7D, 0x32), _carteSolde));
    auto* textes = new QVBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Solde de caisse"), _carteSolde);
    QFont gras = titre->font();
    gras.setBold(true);
    titre->setFont(gras);
    textes->addWidget(titre);
    textes->addWidget(new QLabel(QStringLiteral("Soldes, dotations, restitutions, rapports"), _carteSolde));
    h->addLayout(textes, 1);
    auto* ouvrir = new QPushButton(QStringLiteral("Ouvrir"), _carteSolde);
    ouvrir->setObjectName(QStringLiteral("ouvrirSoldeCaisse"));
    ouvrir->setAccessibleName(QStringLiteral("Solde de caisse"));
    h->addWidget(ouvrir);
    _carteSolde->setVisible(prefs().texte(QStringLiteral("gestion_solde_caisse")) == QStringLiteral("oui"));
    c->addSpacing(16);
    c->addWidget(_carteSolde);
    c->addStretch(1);

    connect(changes, &QPushButton::clicked, this, [this] { ouvrirAPlace(QStringLiteral("ChangeServicesPage")); });
    connect(devises, &QPushButton::clicked, this, [this] { ouvrirAPlace(QStringLiteral("DevisesPage")); });
    connect(reseaux, &QPushButton::clicked, this, [this] { ouvrirAPlace(QStringLiteral("ReseauxPage")); });
    connect(ouvrir, &QPushButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(QStringLiteral("SoldeCaisseChangePage")));
    });
    QTimer::singleShot(0, this, [this] { checkAndDownloadLogo(); });
}

void DashboardMobileMoney::_loadUserData()
{
    if (!prefs().contient(QStringLiteral("gestion_solde_caisse"))) prefs().setString(QStringLiteral("gestion_solde_caisse"), QStringLiteral("oui"));
}

void DashboardMobileMoney::ouvrirAPlace(const QString& ecran)
{
    if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(ecran));
}

QCoro::Task<> DashboardMobileMoney::checkAndDownloadLogo()
{
    QPointer<DashboardMobileMoney> moi(this);
    const QString adresse = prefs().texte(QStringLiteral("logo"));
    if (adresse.trimmed().isEmpty()) co_return;
    const QString dossier = Dossiers::assurer(Dossiers::donnees() + QStringLiteral("/img"));
    QString erreur;
    try {
        co_await telechargerLogo(dossier, adresse, std::chrono::seconds(30));
    } catch (const ErreurLogo& e) {
        erreur = e.message();
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (erreur.isEmpty()) co_return;
    journal(QStringLiteral("Erreur checkAndDownloadLogo: ") + erreur);
}
}
