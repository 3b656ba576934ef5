#include "tableau_de_bord/dashboard.h"
#include "components/logo.h"
#include "impression/ticket_en_attente_rappel.h"
#include "components/navigateur.h"
#include "profil/profile_screen.h"
#include "utilisateurs/succursales_screen.h"
#include "utilisateurs/succursales_status_screen.h"
#include "services/auto_sync_service.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "plateforme/journal.h"
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

Dashboard::Dashboard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Dashboard"));
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Tableau de bord"), this);
    titre->setObjectName(QStringLiteral("titreDashboard"));
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.6);
    titre->setFont(f);
    auto* barre = new QHBoxLayout;
    barre->addWidget(titre, 1);
    // The administrator's live view of every branch.
    auto* statut = new QToolButton(this);
    statut->setObjectName(QStringLiteral("statutSuccursales"));
    statut->setText(QStringLiteral("☁"));
    statut->setAccessibleName(QStringLiteral("Statut des Succursales"));
    statut->setToolTip(QStringLiteral("Statut des Succursales"));
    QString role;
    try {
        role = prefs().texte(QStringLiteral("role"));
    } catch (...) {
    }
    statut->setVisible(role == QLatin1String("Admin"));
    connect(statut, &QToolButton::clicked, this, [this] { SuccursalesStatusModal::ouvrir(this); });
    barre->addWidget(statut);
    auto* menuBtn = new QToolButton(this);
    menuBtn->setObjectName(QStringLiteral("menuDashboard"));
    menuBtn->setText(QStringLiteral("☰"));
    menuBtn->setAccessibleName(QStringLiteral("Menu"));
    menuBtn->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuBtn);
    auto* succursales = menu->addAction(QStringLiteral("Succursales"));
    succursales->setObjectName(QStringLiteral("succursales"));
    connect(succursales, &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->replace(new SuccursalPage);
    });
    auto* profil = menu->addAction(QStringLiteral("Profil"));
    profil->setObjectName(QStringLiteral("Profil"));
    connect(profil, &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new ProfileScreen);
    });
    // Always the last entry: signs out and lands on the sign-in screen.
    auto* deconnexion = menu->addAction(QStringLiteral("Déconnexion"));
    deconnexion->setObjectName(QStringLiteral("Deconnexion"));
    connect(deconnexion, &QAction::triggered, this, [this] { _doLogout(); });
    menuBtn->setMenu(menu);
    barre->addWidget(menuBtn);
    l->addLayout(barre);
    const auto& p = PreferencesService::instance();
    Q_UNUSED(p);
    auto* succursale = new QLabel(this);
    succursale->setObjectName(QStringLiteral("nomSuccursale"));
    try {
        auto& store = PreferencesService::instance().init();
        succursale->setText(store.texte(QStringLiteral("nomsuccursale")) + QStringLiteral(" — ") + store.texte(QStringLiteral("secteur")));
    } catch (...) {
    }
    l->addWidget(succursale);
    l->addStretch();
    QTimer::singleShot(0, this, [this] { demarrer(); });
}

QString Dashboard::accueilPour(const QString& role, const QString& secteur, const QString& hotelAncienneConfig)
{
    if (role == QLatin1String("PRESENCE")) return QStringLiteral("PresenceTravailleursScreen");
    if (role == QLatin1String("PRESENCE_CARTE") && isEcoleSector(secteur)) return QStringLiteral("PresenceCarteScreen");
    static const QList<QPair<QStringList, QString>> secteurs = {
        {{QStringLiteral("EPARGNE ET CREDIT"), QStringLiteral("ONG")}, QStringLiteral("EpargneCreditHome")},
        {{QStringLiteral("TRANSPORT ET LOGISTIQUE")}, QStringLiteral("TransportHome")},
        {{QStringLiteral("CHANGE ET MOBILE MONEY")}, QStringLiteral("ChangeHome")},
        {{QStringLiteral("SERVICE ABONNEMENT")}, QStringLiteral("AbonnementHome")},
        {{QStringLiteral("LOCATION BUS AUX ENTREPRISES")}, QStringLiteral("LocationBusHome")},
        {{QStringLiteral("SALLE DE SPORT")}, QStringLiteral("SalleSportHome")},
        {{QStringLiteral("EPARGNE A LA CARTE")}, QStringLiteral("EpargneCarteHome")},
        {{QStringLiteral("COLLECTE DES TAXES / PAIEMENTS")}, QStringLiteral("TaxesHome")},
        {{QStringLiteral("PARKING")}, QStringLiteral("ParkingHome")},
        {{QStringLiteral("LUMBank")}, QStringLiteral("BanqueCooperativeHome")},
    };
    for (const auto& [noms, accueil] : secteurs)
        if (noms.contains(secteur)) return accueil;
    if (isHotelSector(secteur) && hotelAncienneConfig != QLatin1String("oui")) return QStringLiteral("HotelHome");
    return {};
}

namespace {
QHash<QString, Dashboard::FabriqueAccueil>& accueils()
{
    static QHash<QString, Dashboard::FabriqueAccueil> a;
    return a;
}
}

void Dashboard::enregistrerAccueil(const QString& nom, FabriqueAccueil fabrique)
{
    if (fabrique)
        accueils().insert(nom, std::move(fabrique));
    else
        accueils().remove(nom);
}

QCoro::Task<> Dashboard::_doLogout()
{
    // The menu has closed; the sign-out replaces this dashboard by the sign-in screen, so
    // nothing here may touch the dashboard after the wait.
    try {
        co_await LogoutService::logout(this, &prefs());
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ [Déconnexion] ") + QString::fromUtf8(e.what()));
    }
}

bool Dashboard::affiche() const
{
    auto* nav = navigateurDe(const_cast<Dashboard*>(this));
    return nav && nav->courant() == this;
}

void Dashboard::demarrer()
{
    // The start checks of every home: the synchronisation is kicked, then, while this dashboard
    // is shown, the e-mail confirmation is asked (not awaited: it answers later or never).
    AutoSyncService::instance().kick();
    bool preferences = true;
    try {
        prefs();
    } catch (...) {
        preferences = false;
    }
    if (preferences && affiche()) EmailVerificationService::check(this);
    router();
    // A receipt lost in a crash is offered again once per run, over a dashboard still shown.
    if (affiche()) proposerTicketEnAttente(this);
}

void Dashboard::router()
{
    // Role first, then sector; a sector whose home is not built yet stays on this dashboard.
    try {
        auto& p = prefs();
        _accueil = accueilPour(p.texte(QStringLiteral("role")), p.texte(QStringLiteral("secteur")),
                               p.texte(QStringLiteral("hotel_ancienne_config")));
    } catch (...) {
        _accueil.clear();
    }
    const auto fabrique = accueils().value(_accueil);
    if (_accueil.isEmpty() || !fabrique) return;
    if (affiche()) navigateurDe(this)->replace(fabrique());
}
}
