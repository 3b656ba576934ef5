#include "dashboard.h"
#include "components/logo.h"
#include "services/auto_sync_service.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include <QLabel>
#include <QTimer>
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
    l->addWidget(titre);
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
    QTimer::singleShot(0, this, [this] { router(); });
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

void Dashboard::router()
{
    // The sector homes come with their own screens; until a sector's home exists the shop
    // dashboard serves it, and the synchronisation is kicked as at every home's start.
    AutoSyncService::instance().kick();
}
}
