#include "tableau_de_bord/routage_accueil.h"
#include "banque_cooperative/ecrans_banque_cooperative.h"
#include "abonnes/ecrans_abonnes.h"
#include "ecole/ecrans_ecole.h"
#include "epargne_carte/ecrans_epargne_carte.h"
#include "epargne_credit/ecrans_epargne_credit.h"
#include "hotel/hotel_dashboard.h"
#include "mobile_money/ecrans_mobile_money.h"
#include "parking/ecrans_parking.h"
#include "personnel/ecrans_personnel.h"
#include "salle_sport/ecrans_salle_sport.h"
#include "services/sector_terms.h"
#include "taxes/ecrans_taxes.h"
#include "transport/ecrans_transport.h"
#include <QHash>
#include <functional>

namespace zolt {

QString cibleAccueil(const QString& role, const QString& secteur, const QString& hotelAncienneConfig)
{
    if (role == QLatin1String("PRESENCE")) return QStringLiteral("PresenceQrScreen");
    if (role == QLatin1String("PRESENCE_CARTE") && isEcoleSector(secteur)) return QStringLiteral("PresenceCartesScreen");
    // Exact values: another case or a blank around the name keeps the main dashboard.
    static const QHash<QString, QString> parSecteur{
        {QStringLiteral("EPARGNE ET CREDIT"), QStringLiteral("DashboardPage")},
        {QStringLiteral("ONG"), QStringLiteral("DashboardPage")},
        {QStringLiteral("TRANSPORT ET LOGISTIQUE"), QStringLiteral("TransportLogistiqueDashboard")},
        {QStringLiteral("CHANGE ET MOBILE MONEY"), QStringLiteral("DashboardMobileMoney")},
        {QStringLiteral("LUMBank"), QStringLiteral("DashboardCoopecScreen")},
        {QStringLiteral("SERVICE ABONNEMENT"), QStringLiteral("DashboardServiceAbonnement")},
        {QStringLiteral("LOCATION BUS AUX ENTREPRISES"), QStringLiteral("DashboardBusScreen")},
        {QStringLiteral("SALLE DE SPORT"), QStringLiteral("DashboardSalleSportScreen")},
        {QStringLiteral("EPARGNE A LA CARTE"), QStringLiteral("DashboardEpargneCarteScreen")},
        {QStringLiteral("COLLECTE DES TAXES / PAIEMENTS"), QStringLiteral("DashboardTaxesScreen")},
        {QStringLiteral("PARKING"), QStringLiteral("DashboardParkingScreen")},
    };
    if (const auto it = parSecteur.constFind(secteur); it != parSecteur.constEnd()) return *it;
    if (isHotelSector(secteur) && hotelAncienneConfig != QLatin1String("oui")) return QStringLiteral("HotelDashboard");
    return {};
}

QWidget* creerAccueil(const QString& nomClasse)
{
    static const QHash<QString, std::function<QWidget*()>> fabriques{
        {QStringLiteral("PresenceQrScreen"), [] { return new PresenceQrScreen; }},
        {QStringLiteral("PresenceCartesScreen"), [] { return new PresenceCartesScreen; }},
        {QStringLiteral("DashboardPage"), [] { return new DashboardPage; }},
        {QStringLiteral("TransportLogistiqueDashboard"), [] { return new TransportLogistiqueDashboard; }},
        {QStringLiteral("DashboardMobileMoney"), [] { return new DashboardMobileMoney; }},
        {QStringLiteral("DashboardCoopecScreen"), [] { return new DashboardCoopecScreen; }},
        {QStringLiteral("DashboardServiceAbonnement"), [] { return new DashboardServiceAbonnement; }},
        {QStringLiteral("DashboardBusScreen"), [] { return new DashboardBusScreen; }},
        {QStringLiteral("DashboardSalleSportScreen"), [] { return new DashboardSalleSportScreen; }},
        {QStringLiteral("DashboardEpargneCarteScreen"), [] { return new DashboardEpargneCarteScreen; }},
        {QStringLiteral("DashboardTaxesScreen"), [] { return new DashboardTaxesScreen; }},
        {QStringLiteral("DashboardParkingScreen"), [] { return new DashboardParkingScreen; }},
        {QStringLiteral("HotelDashboard"), [] { return new HotelDashboard; }},
    };
    const auto f = fabriques.value(nomClasse);
    return f ? f() : nullptr;
}
}
